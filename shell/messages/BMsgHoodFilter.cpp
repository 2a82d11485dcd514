/*
 * Decides by category and id, except for the piece positions, where a flag inside the message must
 * be read as well. An empty handle never matches.
 */
#include "shell/messages/BMsgHoodFilter.h"

#include "shell/messages/BMsgGridon.h"
#include "shell/messages/BMsgMood.h"
#include "shell/messages/BMsgUserInput.h"

BMsgHoodFilter::BMsgHoodFilter(const BUtlString& name)
    : BMsgFilter(name, static_cast<int8_t>(g_msgWildcard), g_msgWildcard, g_msgWildcard)
{
}

BMsgHoodFilter::~BMsgHoodFilter() = default;

bool BMsgHoodFilter::Matches(const BMsgMessageRef& message)
{
    if (!message) {
        return false;
    }
    const uint8_t category = message->GetCategory();
    const uint8_t id = message->GetId();
    // The category alone decides here, so any further id used under it passes too.
    if (category == BMsgMoodMessage::kCategory) {
        return true;
    }
    if (category == BMsgUserInput::kCategory) {
        // Answers for the whole category: its other ids are refused here.
        return id == BMsgUserInput::kId;
    }
    if (category == BMsgGridonSetPos::kCategory && id == BMsgGridonSetPos::kId) {
        // A plain message under that key (an unregistered class) carries no flag.
        const auto* position = dynamic_cast<const BMsgGridonSetPos*>(message.Get());
        return position != nullptr && position->GetHoodFlag() != 0;
    }
    return false;
}
