// The working record of one moving triangle pair: whether the two triangles touch
// within a time step, and where and when they first do. Both triangles move
// linearly with their objects' world velocities; the tests are separating-axis
// tests over the motion, seen from A (B moves with the relative velocity V).
#pragma once

#include <cstdint>

#include "engine/core/NiVec3.h"

class NiTriPairRecord {
public:
    // Fills the record from A's and B's world positions and velocities.
    void Build(const NiVec3* p0, const NiVec3* p1, const NiVec3* p2, const NiVec3* velocityA, const NiVec3* q0,
               const NiVec3* q1, const NiVec3* q2, const NiVec3* velocityB);
    // Whether the two moving triangles touch during the step.
    bool Overlaps(float step);
    // The first contact: its time, point and, when asked, both unit normals.
    bool FindContact(float step, float& time, NiVec3& point, bool computeNormals, NiVec3& normalA, NiVec3& normalB);

    // The code of the axis that gave the contact time (0: overlapping at the start).
    uint32_t AxisCode() const { return m_uiAxis; }

private:
    // The projections of both triangles on an axis and B's speed along it.
    struct Projection {
        float a[3];
        float b[3];
        float speed;
    };
    Projection Project(const NiVec3& axis) const;
    // True when the axis keeps the pair apart for the whole step.
    bool Separates(const Projection& p) const;
    // The contact routine's step for one axis: false when it separates the pair;
    // else the latest entry time so far is kept with the axis and its sorted projections.
    bool EnterAxis(const NiVec3& axis, uint32_t code);
    // Runs the axis tests (the swept test, or the entry-time one); false at the first separating axis.
    bool TestAxes(bool entry);
    bool TestAxis(const NiVec3& axis, uint32_t code, bool entry);

    NiVec3 ContactPoint() const;
    NiVec3 CentroidPoint() const;
    bool EdgeOnFace(bool aHoldsEdge, const uint8_t edge[2], NiVec3& point) const;
    NiVec3 EdgeEdge(const uint8_t edgeA[2], const uint8_t edgeB[2]) const;
    NiVec3 FaceFace() const;

    const NiVec3* m_pkP[3] = {};
    const NiVec3* m_pkVelocityA = nullptr;
    const NiVec3* m_pkQ[3] = {};
    const NiVec3* m_pkVelocityB = nullptr;
    NiVec3 m_kD;
    NiVec3 m_kV;
    NiVec3 m_kStartV;  // V as the contact routine found it
    NiVec3 m_kE1, m_kE2, m_kF1, m_kF2;
    NiVec3 m_kNA, m_kNB;
    float m_fStep = 0.0f;
    float m_fNA2 = 0.0f;
    float m_fNB2 = 0.0f;

    // The contact routine's best axis.
    float m_fBest = 0.0f;
    uint32_t m_uiAxis = 0;
    bool m_bBBelow = false;  // B started on the low side of A on that axis
    float m_afSortedA[3] = {};
    float m_afSortedB[3] = {};
    uint8_t m_aucOrderA[3] = {};
    uint8_t m_aucOrderB[3] = {};
};
