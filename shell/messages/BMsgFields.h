// The field kinds of the messages' serialised forms, over the boid's typed
// writers and readers, plus the two kinds of our own: fixed-point floats and
// count bytes in front of lists.
//
// Once the boid has failed (a write that did not fit, a read past the data)
// the remaining fields of the message are skipped: the boid has made its soft
// report, and touching an invalid boid again would be a fatal one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/BUtlString.h"

class BUtlBoid;

// The header every game message class is constructed with, (-1, 0xFF, 0xFF, 0);
// its pool then sets the category and id the class is registered under.
constexpr int8_t kMsgNoPlayer = -1;
constexpr uint8_t kMsgUnsetKey = 0xFF;

// A float travels as an int holding value x 256, truncated toward zero; a
// value outside the int's range is held at its nearest end, NaN as 0.
int32_t BMsgFloatToFixed(float value);
float BMsgFixedToFloat(int32_t fixed);

// The number of elements a list's count byte can announce: the count modulo 256.
uint8_t BMsgCountByte(size_t count);

class BMsgFieldWriter {
public:
    explicit BMsgFieldWriter(BUtlBoid& boid) : m_boid(boid) {}

    BMsgFieldWriter& Char(int8_t value);
    BMsgFieldWriter& Byte(uint8_t value);
    BMsgFieldWriter& Word(uint16_t value);
    BMsgFieldWriter& Dword(uint32_t value);
    BMsgFieldWriter& Int(int32_t value);
    BMsgFieldWriter& Bool(bool value);
    BMsgFieldWriter& String(const BUtlString& value);
    BMsgFieldWriter& Fixed(float value);
    // Writes the count byte and returns how many elements follow it.
    uint8_t Count(size_t count);

private:
    bool Failed() const;

    BUtlBoid& m_boid;
};

class BMsgFieldReader {
public:
    explicit BMsgFieldReader(BUtlBoid& boid) : m_boid(boid) {}

    BMsgFieldReader& Char(int8_t& value);
    // A char widened to 32 bits with its sign.
    BMsgFieldReader& Char(int32_t& value);
    BMsgFieldReader& Byte(uint8_t& value);
    // A byte widened to 32 bits without sign.
    BMsgFieldReader& Byte(uint32_t& value);
    BMsgFieldReader& Word(uint16_t& value);
    BMsgFieldReader& Dword(uint32_t& value);
    BMsgFieldReader& Int(int32_t& value);
    // A bool kept as 1 or 0.
    BMsgFieldReader& Bool(uint8_t& value);
    BMsgFieldReader& String(BUtlString& value);
    BMsgFieldReader& Fixed(float& value);
    // The count byte of a list (0 once the boid has failed).
    uint8_t Count();

private:
    bool Failed() const;

    BUtlBoid& m_boid;
};
