// The records of the scene graph's collision and pick queries: the side record
// that each side of a collision query carries down the two trees, the collision
// record handed to the objects' collision callbacks, and the pick query with its
// result entries.
#pragma once

#include <cstdint>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiPtrArray.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"

// One side of a collision query. The reporting object answers for the side (its
// collision callback runs) and stays the same through the recursion; the current
// object is where the recursion has got to on this side. The last two words are
// for geometry's box trees and are carried unchanged through nodes.
struct NiCollisionSide {
    NiAVObject* reporter = nullptr;
    NiAVObject* current = nullptr;
    // Box-tree levels to descend on this side (0 stops at the top box; negative on
    // both sides goes down to the triangles).
    int32_t depthLimit = -1;
    // The parameter geometry passes to MakeCollisionTree.
    int32_t leafParameter = 1;

    // The same side, one level further down at the child.
    NiCollisionSide Descend(NiAVObject* child) const { return {reporter, child, depthLimit, leafParameter}; }
};

// A contact as the collision callbacks see it.
struct NiCollisionRecord {
    NiAVObject* reporterA = nullptr;
    NiAVObject* reporterB = nullptr;
    NiAVObject* currentA = nullptr;
    NiAVObject* currentB = nullptr;
    float time = 0.0f;  // seconds from the start of the time step
    NiVec3 point;       // world space
    NiVec3 normalA;
    NiVec3 normalB;
};

// One object that a pick ray met.
class NiPickResult {
public:
    NiPickResult() = default;
    explicit NiPickResult(NiAVObject* picked) : object(picked) {}

    NiRefPtr<NiAVObject> object;
    NiRefPtr<NiObject> secondReference;  // no pick of the engine sets it
    NiVec3 point;
    float distance = 0.0f;  // hit = origin + distance x direction
    uint16_t triangle = 0;
    uint16_t vertex0 = 0;
    uint16_t vertex1 = 0;
    uint16_t vertex2 = 0;
    NiVec2 textureCoordinate;
    NiVec3 normal;
    NiFloatRgba color{0.0f, 0.0f, 0.0f, 0.0f};
};

// A pick request and its results, owned by the caller; the entries the picks make
// belong to the query.
class NiPickQuery {
public:
    NiPickQuery() = default;
    ~NiPickQuery() { ClearResults(); }
    NiPickQuery(const NiPickQuery&) = delete;
    NiPickQuery& operator=(const NiPickQuery&) = delete;

    // Stores a new entry in the first empty slot (or at the end) and makes it the latest.
    void AddResult(NiPickResult* result)
    {
        results.PutInFirstGap(result);
        latest = result;
    }
    // Deletes every entry.
    void ClearResults()
    {
        for (uint32_t i = 0; i < results.EndIndex(); ++i) {
            delete results.At(i);
        }
        results.RemoveAll();
        latest = nullptr;
    }

    uint32_t pickKind = 1;          // 1: the picked objects themselves
    uint32_t firstHitOnly = 0;      // 1: stop at the first result
    uint32_t intersectionKind = 0;  // 0: bounds only
    uint32_t coordinateKind = 1;    // 1: results in world space, else model space
    uint8_t backFaceCull = 0;
    uint8_t skipAppCulled = 1;
    uint8_t useBoxTree = 0;
    NiPlainPtrArray<NiPickResult> results{4, 4};
    NiPickResult* latest = nullptr;
    uint8_t returnTexture = 0;
    uint8_t returnNormal = 0;
    uint8_t smoothNormal = 0;
    uint8_t returnColor = 0;
};
