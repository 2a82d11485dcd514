/*
 * Keeps a sound's name and judges names by plain text tests, which look at the characters alone
 * and leave the music and voice flags for the caller to set.
 */
#include "shell/sound/BSndSound.h"

BSndSound::BSndSound(const BUtlString& name) : m_name(name) {}

BSndSound::~BSndSound() = default;

bool BSndSound::IsAcceptableName(const BUtlString& name)
{
    const std::string& text = name.Std();
    return text.size() <= kMaxNameLength && text.find('/') == std::string::npos &&
           text.find('\\') == std::string::npos && text.find("..") == std::string::npos;
}

bool BSndSound::NameIsMusic(const BUtlString& name) { return name.Std().starts_with("BGM"); }

bool BSndSound::NameIsVoice(const BUtlString& name) { return name.Std().starts_with("VO_"); }
