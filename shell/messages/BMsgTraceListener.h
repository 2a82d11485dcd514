// A listener that logs every message it perceives, with its description, and
// then passes it on as any listener does.
#pragma once

#include "shell/messages/BMsgListener.h"

class BMsgTraceListener : public BMsgListener {
public:
    explicit BMsgTraceListener(const BUtlString& name);
    ~BMsgTraceListener() override;

    bool Perceive(const BMsgMessageRef& message) override;
};
