/*
 * Routes collision queries and loading of hit volumes to routines the application has registered.
 * The Set functions fill one process-wide set of tables; each query turns its volumes into kind
 * numbers, looks up the entry and forwards its arguments, answering false or null when there is
 * none. Registration therefore has to come before the first load or query that needs it. The kind
 * number is the only link between a volume and its routines, so a routine may count on the kinds
 * it was registered for.
 */
#include "engine/core/NiHitVolume.h"

#include "engine/core/NiStream.h"

namespace {

struct NiHitVolumeTables {
    NiHitVolume::Loader loaders[NiHitVolume::kKinds] = {};
    NiHitVolume::PairTest pairTests[NiHitVolume::kKinds * NiHitVolume::kKinds] = {};
    NiHitVolume::PairContact pairContacts[NiHitVolume::kKinds * NiHitVolume::kKinds] = {};
    NiHitVolume::TriangleTest triangleTests[NiHitVolume::kKinds] = {};
    NiHitVolume::TriangleContact triangleContacts[NiHitVolume::kKinds] = {};
    NiHitVolume::SphereHook sphereHook = nullptr;
    NiHitVolume::PointsHook pointsHook = nullptr;
};

// Its initialisers are all constants, so the tables are ready before any dynamic initialisation
// runs, and a Set call made from another file's static initialiser is not wiped afterwards.
NiHitVolumeTables g_kTables;

bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < NiHitVolume::kKinds;
}

// Row a, column b of a 6 x 6 table: (2, 3) is entry 15 and (3, 2) is entry 20. Both kinds must
// already be in range, or the index can land on another pair's entry.
int32_t PairIndex(int32_t a, int32_t b)
{
    return NiHitVolume::kKinds * a + b;
}

// The kind of a volume, or -1 for null and for a kind outside the tables.
int32_t KindOf(const NiHitVolume* volume)
{
    if (volume == nullptr) {
        return -1;
    }
    // KindNumber is virtual and answered by the application's class, so it is checked before it
    // can index a table.
    const int32_t kind = volume->KindNumber();
    return IsKind(kind) ? kind : -1;
}

}  // namespace

NiHitVolume::~NiHitVolume() = default;

void NiHitVolume::WriteWithKind(NiStream& stream) const
{
    // The kind goes first because CreateFromStream needs it to choose the loader for the data that
    // follows.
    stream.WriteS32(KindNumber());
    WriteToStream(stream);
}

bool NiHitVolume::TestPair(float step, const NiHitVolume* a, const NiVec3& velocityA, const NiHitVolume* b,
                           const NiVec3& velocityB)
{
    const int32_t ka = KindOf(a);
    const int32_t kb = KindOf(b);
    if (ka < 0 || kb < 0) {
        return false;
    }
    if (PairTest test = g_kTables.pairTests[PairIndex(ka, kb)]) {
        return test(step, *a, velocityA, *b, velocityB);
    }
    // Each velocity moves together with its volume, so the routine sees its first kind in first
    // place. One registration thus serves both orders, while a pair registered both ways uses the
    // direct entry.
    if (PairTest test = g_kTables.pairTests[PairIndex(kb, ka)]) {
        return test(step, *b, velocityB, *a, velocityA);
    }
    return false;
}

bool NiHitVolume::FindPairContact(float step, const NiHitVolume* a, const NiVec3& velocityA, const NiHitVolume* b,
                                  const NiVec3& velocityB, float& time, NiVec3& point, bool computeNormals,
                                  NiVec3& normalA, NiVec3& normalB)
{
    const int32_t ka = KindOf(a);
    const int32_t kb = KindOf(b);
    if (ka < 0 || kb < 0) {
        return false;
    }
    if (PairContact contact = g_kTables.pairContacts[PairIndex(ka, kb)]) {
        return contact(step, *a, velocityA, *b, velocityB, time, point, computeNormals, normalA, normalB);
    }
    if (PairContact contact = g_kTables.pairContacts[PairIndex(kb, ka)]) {
        // The normal outputs are exchanged along with the volumes: the routine's first normal
        // belongs to b here and must land in normalB. Time and point belong to neither side and
        // pass straight through.
        return contact(step, *b, velocityB, *a, velocityA, time, point, computeNormals, normalB, normalA);
    }
    return false;
}

bool NiHitVolume::TestTriangle(float step, const NiHitVolume* volume, const NiVec3& velocity, const NiVec3& p0,
                               const NiVec3& p1, const NiVec3& p2, const NiVec3& triangleVelocity)
{
    const int32_t kind = KindOf(volume);
    // A kind of -1 must not reach the table, so null volumes and unknown kinds become a null
    // routine, which the return below turns into false before volume is dereferenced.
    TriangleTest test = kind >= 0 ? g_kTables.triangleTests[kind] : nullptr;
    return test != nullptr && test(step, *volume, velocity, p0, p1, p2, triangleVelocity);
}

bool NiHitVolume::FindTriangleContact(float step, const NiHitVolume* volume, const NiVec3& velocity,
                                      const NiVec3& p0, const NiVec3& p1, const NiVec3& p2,
                                      const NiVec3& triangleVelocity, float& time, NiVec3& point,
                                      bool computeNormals, NiVec3& normalAtVolume, NiVec3& normalAtTriangle)
{
    const int32_t kind = KindOf(volume);
    TriangleContact contact = kind >= 0 ? g_kTables.triangleContacts[kind] : nullptr;
    return contact != nullptr && contact(step, *volume, velocity, p0, p1, p2, triangleVelocity, time, point,
                                         computeNormals, normalAtVolume, normalAtTriangle);
}

std::unique_ptr<NiHitVolume> NiHitVolume::CreateFromStream(NiStream& stream)
{
    int32_t kind = -1;
    // The order matters: the kind is tested only after a successful read, and the table is indexed
    // only with a kind in range. On failure the kind word has already been consumed from the
    // stream.
    if (!stream.ReadS32(kind) || !IsKind(kind) || g_kTables.loaders[kind] == nullptr) {
        return nullptr;
    }
    return g_kTables.loaders[kind](stream);
}

std::unique_ptr<NiHitVolume> NiHitVolume::CreateFromSphere(const NiEnclosingSphere& sphere)
{
    return g_kTables.sphereHook != nullptr ? g_kTables.sphereHook(sphere.m_fRadius, sphere) : nullptr;
}

std::unique_ptr<NiHitVolume> NiHitVolume::CreateFromPoints(uint16_t count, const NiVec3* points)
{
    return g_kTables.pointsHook != nullptr ? g_kTables.pointsHook(count, points) : nullptr;
}

void NiHitVolume::SetLoader(int32_t kind, Loader loader)
{
    if (IsKind(kind)) {
        // Replaces an earlier loader; passing null takes the kind out again, and loading it then
        // fails.
        g_kTables.loaders[kind] = loader;
    }
}

NiHitVolume::Loader NiHitVolume::GetLoader(int32_t kind)
{
    return IsKind(kind) ? g_kTables.loaders[kind] : nullptr;
}

void NiHitVolume::SetPairTest(int32_t kindA, int32_t kindB, PairTest test)
{
    if (IsKind(kindA) && IsKind(kindB)) {
        // Only this order is stored; the opposite entry is left as it was, since TestPair tries
        // both.
        g_kTables.pairTests[PairIndex(kindA, kindB)] = test;
    }
}

void NiHitVolume::SetPairContact(int32_t kindA, int32_t kindB, PairContact contact)
{
    if (IsKind(kindA) && IsKind(kindB)) {
        g_kTables.pairContacts[PairIndex(kindA, kindB)] = contact;
    }
}

void NiHitVolume::SetTriangleTest(int32_t kind, TriangleTest test)
{
    if (IsKind(kind)) {
        g_kTables.triangleTests[kind] = test;
    }
}

void NiHitVolume::SetTriangleContact(int32_t kind, TriangleContact contact)
{
    if (IsKind(kind)) {
        g_kTables.triangleContacts[kind] = contact;
    }
}

void NiHitVolume::SetSphereHook(SphereHook hook)
{
    g_kTables.sphereHook = hook;
}

void NiHitVolume::SetPointsHook(PointsHook hook)
{
    g_kTables.pointsHook = hook;
}

void NiHitVolume::ClearAll()
{
    // A fresh value has every entry null, so the hooks go together with the tables.
    g_kTables = NiHitVolumeTables{};
}
