// The pieces of a game definition. A script gives each piece's minos once, as
// rotation 0; the other three rotations are its quarter turns.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/BUtlString.h"

struct TetraminoMino {
    int8_t x = 0;
    int8_t y = 0;
    uint32_t type = 0;
};

struct TetraminoOffset {
    int8_t x = 0;
    int8_t y = 0;
};

class TetraminoDefinition {
public:
    static constexpr uint32_t kRotations = 4;

    BUtlString name;
    int32_t identifier = 0;
    int32_t bagCount = 0;
    std::vector<TetraminoMino> minos[kRotations];
    std::vector<TetraminoOffset> offsets[kRotations];  // Rot0CW .. Rot270CW
};

class TetraminoList {
public:
    // Returns the new index.
    uint32_t Create(const BUtlString& name, int32_t bagCount, int32_t identifier);
    // Adds (x, y) to rotation 0 and its quarter turns (y, -x), (-x, -y), (-y, x)
    // to rotations 1 to 3.
    void AddMino(uint32_t index, int8_t x, int8_t y, uint32_t type);
    void AddOffset(uint32_t index, uint32_t rotation, int8_t x, int8_t y);

    // The first index whose name equals the given one regardless of letter case.
    bool FindIndex(const BUtlString& name, uint32_t* index) const;
    uint32_t Count() const { return uint32_t(m_tetraminos.size()); }
    const TetraminoDefinition* Get(uint32_t index) const;

    // Reads give 0 (and false) for an index or rotation outside the list.
    int32_t GetIdentifier(uint32_t index) const;
    int32_t GetBagCount(uint32_t index) const;
    void SetBagCount(uint32_t index, int32_t count);
    uint32_t CountOffsets(uint32_t index, uint32_t rotation) const;
    bool GetOffset(uint32_t index, uint32_t rotation, uint32_t k, TetraminoOffset* offset) const;
    // Replaces the caller's list by the minos of that rotation (empty outside the list).
    void CopyMinos(uint32_t index, uint32_t rotation, std::vector<TetraminoMino>* minos) const;

private:
    std::vector<TetraminoDefinition> m_tetraminos;
};
