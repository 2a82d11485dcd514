// Where the gameplay engine's messages go. The game's sink posts them to the
// Main Message Handler; tests put a recording sink in its place.
#pragma once

#include "shell/messages/BMsgMessage.h"

class EngineMessageSink {
public:
    virtual ~EngineMessageSink() = default;
    // The sink keeps whatever reference it needs; the engine drops its own at once.
    virtual void Post(BMsgMessageRef message) = 0;
};

// Posts to the Main Message Handler; without a handler the message is dropped.
class MainHandlerMessageSink : public EngineMessageSink {
public:
    void Post(BMsgMessageRef message) override;
};

// The game's sink, which every engine starts with.
EngineMessageSink& GetMainHandlerMessageSink();
