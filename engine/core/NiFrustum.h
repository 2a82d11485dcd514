// A camera's view volume and the part of the render target it draws into.
#pragma once

// Left/right and top/bottom are offsets along the right and up vectors at unit
// distance along the view direction; near and far are distances along it.
struct NiFrustum {
    float m_fLeft = -0.5f;
    float m_fRight = 0.5f;
    float m_fTop = 0.5f;
    float m_fBottom = -0.5f;
    float m_fNear = 1.0f;
    float m_fFar = 2.0f;

    bool operator==(const NiFrustum& o) const
    {
        return m_fLeft == o.m_fLeft && m_fRight == o.m_fRight && m_fTop == o.m_fTop && m_fBottom == o.m_fBottom &&
               m_fNear == o.m_fNear && m_fFar == o.m_fFar;
    }
};

// Fractions of the render target, origin bottom-left (bottom 0, top 1).
struct NiPort {
    float m_fLeft = 0.0f;
    float m_fRight = 1.0f;
    float m_fTop = 1.0f;
    float m_fBottom = 0.0f;

    bool operator==(const NiPort& o) const
    {
        return m_fLeft == o.m_fLeft && m_fRight == o.m_fRight && m_fTop == o.m_fTop && m_fBottom == o.m_fBottom;
    }
};
