// A rotate-translate-scale transform with uniform scale: p' = scale (rotate p) + translate.
#pragma once

#include "engine/core/NiMat33.h"
#include "engine/core/NiVec3.h"

class NiStream;

class NiXform {
public:
    NiMat33 m_kRotate = NiMat33::IDENTITY;
    NiVec3 m_kTranslate = NiVec3::ZERO;
    float m_fScale = 1.0f;

    NiXform() = default;

    // True when any element of rotate, translate or scale is unequal.
    bool Differs(const NiXform& other) const;
    // rotate transposed, scale 1 / scale, translate -(rotate^T translate) / scale.
    void Invert(NiXform& result) const;

    // Stream form: rotate row by row, translate, scale (13 floats).
    bool ReadFromStream(NiStream& stream);
    void WriteToStream(NiStream& stream) const;
};
