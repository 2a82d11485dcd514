// A free text for debugging (category 7); nothing in the game sends it.
#pragma once

#include <cstdint>

#include "foundation/BUtlString.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

class BMsgDebug : public BMsgMessage {
public:
    static constexpr uint8_t kCategory = 7;
    static constexpr uint8_t kId = 1;

    BMsgDebug();
    // Empties the text; the header stays as it is.
    void Reset() override;
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;
    void Describe(BUtlString& out) const override;
    const char* GetClassName() const override { return "BMsgDebug"; }

    const BUtlString& GetText() const { return m_text; }
    void SetText(const BUtlString& text) { m_text = text; }

private:
    BUtlString m_text;
};

BMSG_DECLARE_CLASS_REGISTRATION(BMsgDebug);
