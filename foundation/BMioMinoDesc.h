// What a mino is made of: kind, body colour, eye style, eyes, three accessories
// and a name, plus four extras that the menus give their meaning. Shared through
// counted handles (BUtlRefHandle<BMioMinoDesc>) and kept in the player profiles;
// the worlds build minos from it.
//
// Its record, in the boid's binary form: the name (characters, NUL), extras 1
// and 2, kind, colour, eye style and eyes as one byte each, the three
// accessories as signed 32-bit integers, extra 3 as one byte and extra 4 as a
// 32-bit word. The bytes are widened back into 32-bit fields when read.
#pragma once

#include <cstdint>

#include "foundation/BUtlErrorCode.h"
#include "foundation/BUtlString.h"

class BUtlBoid;

class BMioMinoDesc {
public:
    static constexpr int kAccessorySlots = 3;  // top, left, right
    // Binary bytes of a record after its name: six bytes, three ints, a byte, a word.
    static constexpr uint32_t kBytesAfterName = 6 + 3 * 4 + 1 + 4;

    // An empty description, as a new player record gets: no name, extra 2 is 5,
    // everything else 0.
    BMioMinoDesc();

    // Writes the record. Soft NotEnoughSpace (and nothing written) when the name
    // and six more bytes do not fit below the buffer's capacity; WriteBufferBroken
    // when the boid could not take the bytes.
    static BUtlErrorCode Write(const BMioMinoDesc& desc, BUtlBoid& boid);
    // Reads a record back. Soft NotEnoughSpace, and nothing read after the name,
    // when fewer bytes than the record's rest are left: in a file, the bytes left
    // in the file (not only those buffered).
    static BUtlErrorCode Read(BMioMinoDesc& desc, BUtlBoid& boid);

    BUtlString name;
    uint32_t extra1 = 0;
    uint32_t extra2 = 5;
    uint32_t kind = 0;
    uint32_t colour = 0;
    uint32_t eyeStyle = 0;
    uint32_t eyes = 0;
    // 0 is none.
    int32_t accessories[kAccessorySlots] = {0, 0, 0};
    uint32_t extra3 = 0;
    uint32_t extra4 = 0;
};
