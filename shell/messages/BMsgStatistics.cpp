#include "shell/messages/BMsgStatistics.h"

#include <cstring>
#include <iterator>

#include "foundation/BUtlLog.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgHandler.h"
#include "shell/messages/BMsgPool.h"

const char* const kMsgStatisticsOrder[] = {
    "BMsgGridonSetup",
    "BMsgGridonCreate",
    "BMsgGridonSetPos",
    "BMsgGridonMoveToPos",
    "BMsgGridonMoveGrpRelative",
    "BMsgGridonClear",
    "BMsgGridonDestroyAll",
    "BMsgVorlixCustomEvent",
    "BMsgGridonListPushPiece",
    "BMsgGridonListPopPiece",
    "BMsgWorldPause",
    "BMsgWorldResume",
    "BMsgWorldRestart",
    "BMsgWorldExit",
    "BMsgWorldGameOver",
    "BMsgWorldNextLevel",
    "BMsgWorldEnvironment",
    "BMsgWorldScoreboardText",
    "BMsgWorldGameEnd",
    "BMsgUserInput",
    "BMsgSound",
    "BMsgMoodMessage",
    "BMsgIntensityMessage",
    "BMsgScriptPlayMessage",
    "BMsgScriptRequestMessage",
    "BMsgGoal",
    "BMsgRank",
    "BMsgStartTimer",
    "BMsgSetTimer",
    "BMsgEndTimer",
    "BMsgNetTest",
    "BMsgNetKeepalive",
    "BMsgDebug",
};
const size_t kMsgStatisticsOrderCount = std::size(kMsgStatisticsOrder);

namespace {

bool InStatisticsOrder(const BUtlString& name)
{
    for (const char* listed : kMsgStatisticsOrder) {
        if (std::strcmp(listed, name.CStr()) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void DumpMessageStatistics()
{
    BUtlLog* log = GetLog();
    BMsgFactory* factory = GetMessageFactory();

    log->Printf("MsgHandler\n");
    BMsgHandler* handler = GetMainMessageHandler();
    if (handler != nullptr) {
        handler->DumpStatistics();
    }

    log->Printf("MsgFactory\n");
    factory->DumpStatistics();

    log->Printf("Specific Message Stats \t(used) - (created)\n");
    for (const char* name : kMsgStatisticsOrder) {
        if (!factory->DumpClassStatistics(name)) {
            BMsgLogPoolStatistics(name, 0, 0);
        }
    }
    for (const BUtlString& name : factory->GetRegisteredNames()) {
        if (!InStatisticsOrder(name)) {
            factory->DumpClassStatistics(name);
        }
    }

    if (handler != nullptr) {
        handler->DumpTree(0);
    }
}
