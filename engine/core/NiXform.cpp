/*
 * Compares transforms exactly and inverts them.
 */
#include "engine/core/NiXform.h"

bool NiXform::Differs(const NiXform& other) const
{
    return !m_kRotate.Equals(other.m_kRotate) || !(m_kTranslate == other.m_kTranslate) || m_fScale != other.m_fScale;
}

void NiXform::Invert(NiXform& result) const
{
    // The transpose is the inverse only for a pure rotation. Working from locals lets result be
    // this transform.
    const NiMat33 inverse = m_kRotate.Transposed();
    const float scale = 1.0f / m_fScale;
    result.m_kRotate = inverse;
    result.m_fScale = scale;
    result.m_kTranslate = inverse.MulVec(m_kTranslate).Scale(-scale);
}
