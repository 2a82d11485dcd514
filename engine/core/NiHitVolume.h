// Hit volumes: bounding shapes finer than a bounding sphere that a scene object
// may carry, once in model space and once in world space. The engine knows them
// only through this interface and through process-wide tables that map a kind
// (0-5), or a pair of kinds, to its loader and its intersection routines. The
// engine registers no kind: every table starts empty and the application fills
// it before it loads or collides a scene with volumes. A routine that is missing,
// or a null volume, answers "no contact"; a loader that is missing fails the load.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiDebugStrings.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

class NiStream;

class NiHitVolume {
public:
    static constexpr int32_t kKinds = 6;

    // (stream) -> the volume read from the rest of its record, or null.
    using Loader = std::unique_ptr<NiHitVolume> (*)(NiStream& stream);
    // (time step, volume A, velocity A, volume B, velocity B): whether they meet in the step.
    using PairTest = bool (*)(float step, const NiHitVolume& a, const NiVec3& velocityA, const NiHitVolume& b,
                              const NiVec3& velocityB);
    // ... and where: contact time (seconds into the step), point and, when asked,
    // the normals at A and at B.
    using PairContact = bool (*)(float step, const NiHitVolume& a, const NiVec3& velocityA, const NiHitVolume& b,
                                 const NiVec3& velocityB, float& time, NiVec3& point, bool computeNormals,
                                 NiVec3& normalA, NiVec3& normalB);
    // (time step, volume, its velocity, triangle p0 p1 p2, the triangle's velocity).
    using TriangleTest = bool (*)(float step, const NiHitVolume& volume, const NiVec3& velocity, const NiVec3& p0,
                                  const NiVec3& p1, const NiVec3& p2, const NiVec3& triangleVelocity);
    using TriangleContact = bool (*)(float step, const NiHitVolume& volume, const NiVec3& velocity, const NiVec3& p0,
                                     const NiVec3& p1, const NiVec3& p2, const NiVec3& triangleVelocity, float& time,
                                     NiVec3& point, bool computeNormals, NiVec3& normalAtVolume,
                                     NiVec3& normalAtTriangle);
    // The application's volume for an object that has only its bounding sphere.
    using SphereHook = std::unique_ptr<NiHitVolume> (*)(float radius, const NiEnclosingSphere& sphere);
    // The application's volume fitted to a point set.
    using PointsHook = std::unique_ptr<NiHitVolume> (*)(uint16_t count, const NiVec3* points);

    virtual ~NiHitVolume();

    // 0 to 5.
    virtual int32_t KindNumber() const = 0;
    // This (world) volume becomes the model volume carried through the transform.
    virtual void FollowModel(const NiHitVolume& model, const NiXform& xform) = 0;
    // A new volume of the same kind (the world copy of a new model volume).
    virtual std::unique_ptr<NiHitVolume> MakeEmptyLike() const = 0;
    // A new volume equal to this one (an object's copy gets one).
    virtual std::unique_ptr<NiHitVolume> Duplicate() const = 0;
    // Appends a viewer line naming the kind under the label.
    virtual void AddTypeLine(const char* label, NiDebugStrings& lines) const = 0;
    // Writes the kind's own data, which its loader reads back (the kind word in
    // front of it is written by WriteWithKind).
    virtual void WriteToStream(NiStream& stream) const = 0;
    // Same kind and same shape.
    virtual bool IsSameAs(const NiHitVolume& other) const = 0;

    // The stream form: the kind as a 4-byte word, then the kind's data.
    void WriteWithKind(NiStream& stream) const;

    // ---- Dispatch -----------------------------------------------------------------

    // The entry for (kind A, kind B), else the entry for (kind B, kind A) called
    // with the sides exchanged. False when either volume is null or neither entry exists.
    static bool TestPair(float step, const NiHitVolume* a, const NiVec3& velocityA, const NiHitVolume* b,
                         const NiVec3& velocityB);
    // The same lookup; in the exchanged call each side's normal still lands in its own output.
    static bool FindPairContact(float step, const NiHitVolume* a, const NiVec3& velocityA, const NiHitVolume* b,
                                const NiVec3& velocityB, float& time, NiVec3& point, bool computeNormals,
                                NiVec3& normalA, NiVec3& normalB);
    // The entry of the volume's kind; false without one or for a null volume.
    static bool TestTriangle(float step, const NiHitVolume* volume, const NiVec3& velocity, const NiVec3& p0,
                             const NiVec3& p1, const NiVec3& p2, const NiVec3& triangleVelocity);
    static bool FindTriangleContact(float step, const NiHitVolume* volume, const NiVec3& velocity, const NiVec3& p0,
                                    const NiVec3& p1, const NiVec3& p2, const NiVec3& triangleVelocity, float& time,
                                    NiVec3& point, bool computeNormals, NiVec3& normalAtVolume,
                                    NiVec3& normalAtTriangle);
    // Reads the 4-byte kind, then lets the kind's loader read the rest. Null for a
    // kind outside 0-5 (nothing more is read), for a kind without a loader, and
    // when the loader gives none.
    static std::unique_ptr<NiHitVolume> CreateFromStream(NiStream& stream);
    // The sphere hook's volume for the sphere; null without a hook.
    static std::unique_ptr<NiHitVolume> CreateFromSphere(const NiEnclosingSphere& sphere);
    // The points hook's volume; null without a hook.
    static std::unique_ptr<NiHitVolume> CreateFromPoints(uint16_t count, const NiVec3* points);

    // ---- The application's tables (a kind outside 0-5 changes nothing) -------------

    static void SetLoader(int32_t kind, Loader loader);
    static Loader GetLoader(int32_t kind);
    static void SetPairTest(int32_t kindA, int32_t kindB, PairTest test);
    static void SetPairContact(int32_t kindA, int32_t kindB, PairContact contact);
    static void SetTriangleTest(int32_t kind, TriangleTest test);
    static void SetTriangleContact(int32_t kind, TriangleContact contact);
    static void SetSphereHook(SphereHook hook);
    static void SetPointsHook(PointsHook hook);
    // Empties every table and hook (tests start from nothing with it).
    static void ClearAll();
};
