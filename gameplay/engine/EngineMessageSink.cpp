/*
 * Hands engine messages to the main message handler, looked up anew for each post, through one
 * shared sink.
 */
#include "gameplay/engine/EngineMessageSink.h"

#include "shell/messages/BMsgHandler.h"

void MainHandlerMessageSink::Post(BMsgMessageRef message)
{
    if (BMsgHandler* handler = GetMainMessageHandler()) {
        handler->Post(message);
    }
}

EngineMessageSink& GetMainHandlerMessageSink()
{
    static MainHandlerMessageSink sink;
    return sink;
}
