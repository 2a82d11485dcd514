#include "shell/messages/BMsgTraceListener.h"

#include "foundation/BUtlLog.h"

namespace {

// The log channel that this listener keeps quiet while it writes its line.
constexpr int kQuietChannel = 7;

}  // namespace

BMsgTraceListener::BMsgTraceListener(const BUtlString& name) : BMsgListener(name) {}

BMsgTraceListener::~BMsgTraceListener() = default;

bool BMsgTraceListener::Perceive(const BMsgMessageRef& message)
{
    if (message) {
        BUtlLog* log = GetLog();
        const bool wasOn = log->IsChannelOn(kQuietChannel);
        if (wasOn) {
            log->SetChannel(kQuietChannel, BUtlLog::kOff);
        }
        BUtlString description;
        message->Describe(description);
        log->Printf("Perceive  (%s) : %s - ", GetName().CStr(), description.CStr());
        message->DumpHeader();
        log->Printf("\n");
        if (wasOn) {
            log->SetChannel(kQuietChannel, 0);
        }
    }
    return BMsgListener::Perceive(message);
}
