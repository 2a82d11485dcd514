// The network messages (category 8): no fields, and nothing in the game
// sends them.
#pragma once

#include <cstdint>

#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

class BMsgNetTest : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 8;
    static constexpr uint8_t kId = 1;

    BMsgNetTest();
    const char* GetClassName() const override { return "BMsgNetTest"; }
};

class BMsgNetKeepalive : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 8;
    static constexpr uint8_t kId = 2;

    BMsgNetKeepalive();
    const char* GetClassName() const override { return "BMsgNetKeepalive"; }
};

BMSG_DECLARE_CLASS_REGISTRATION(BMsgNetTest);
BMSG_DECLARE_CLASS_REGISTRATION(BMsgNetKeepalive);
