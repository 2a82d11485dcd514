// The stream forms of the math value types: their floats in member order, each a
// 4-byte little-endian float.
#include <initializer_list>

#include "engine/core/NiColor.h"
#include "engine/core/NiEnclosingSphere.h"
#include "engine/core/NiMat33.h"
#include "engine/core/NiQuat.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"
#include "engine/core/NiXform.h"

namespace {

// Fills the targets in list order and reports whether every read succeeded. Nothing is put back on
// failure, so after false the value may be partly overwritten.
bool ReadFloats(NiStream& stream, std::initializer_list<float*> values)
{
    bool ok = true;
    for (float* v : values) {
        // The read stands left of the && so that it is still made after an earlier one has failed.
        ok = stream.ReadFloat(*v) && ok;
    }
    return ok;
}

void WriteFloats(NiStream& stream, std::initializer_list<float> values)
{
    for (float v : values) {
        stream.WriteFloat(v);
    }
}

}  // namespace

bool NiVec2::ReadFromStream(NiStream& stream)
{
    return ReadFloats(stream, {&x, &y});
}

void NiVec2::WriteToStream(NiStream& stream) const
{
    WriteFloats(stream, {x, y});
}

bool NiVec3::ReadFromStream(NiStream& stream)
{
    return ReadFloats(stream, {&x, &y, &z});
}

void NiVec3::WriteToStream(NiStream& stream) const
{
    WriteFloats(stream, {x, y, z});
}

bool NiFloatRgb::ReadFromStream(NiStream& stream)
{
    return ReadFloats(stream, {&r, &g, &b});
}

void NiFloatRgb::WriteToStream(NiStream& stream) const
{
    WriteFloats(stream, {r, g, b});
}

bool NiFloatRgba::ReadFromStream(NiStream& stream)
{
    return ReadFloats(stream, {&r, &g, &b, &a});
}

void NiFloatRgba::WriteToStream(NiStream& stream) const
{
    WriteFloats(stream, {r, g, b, a});
}

// The scalar part w goes first, and WriteToStream must keep the same order.
bool NiQuat::ReadFromStream(NiStream& stream)
{
    return ReadFloats(stream, {&w, &x, &y, &z});
}

void NiQuat::WriteToStream(NiStream& stream) const
{
    WriteFloats(stream, {w, x, y, z});
}

// Row by row: m[0][0], m[0][1], m[0][2], then row 1 and row 2, nine floats or 36 bytes.
bool NiMat33::ReadFromStream(NiStream& stream)
{
    return ReadFloats(stream, {&m[0][0], &m[0][1], &m[0][2], &m[1][0], &m[1][1], &m[1][2], &m[2][0], &m[2][1], &m[2][2]});
}

void NiMat33::WriteToStream(NiStream& stream) const
{
    WriteFloats(stream, {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]});
}

// Rotation, translation, scale: 9 + 3 + 1 floats, 52 bytes. The parts are read in separate
// statements because chaining them with && would skip the translation after a failed rotation and
// leave the order less plain.
bool NiXform::ReadFromStream(NiStream& stream)
{
    const bool rotate = m_kRotate.ReadFromStream(stream);
    const bool translate = m_kTranslate.ReadFromStream(stream);
    return stream.ReadFloat(m_fScale) && rotate && translate;
}

void NiXform::WriteToStream(NiStream& stream) const
{
    m_kRotate.WriteToStream(stream);
    m_kTranslate.WriteToStream(stream);
    stream.WriteFloat(m_fScale);
}

// Three floats of centre, then the radius, 16 bytes. The radius is read even when the centre
// failed.
bool NiEnclosingSphere::ReadFromStream(NiStream& stream)
{
    const bool center = m_kCenter.ReadFromStream(stream);
    return stream.ReadFloat(m_fRadius) && center;
}

void NiEnclosingSphere::WriteToStream(NiStream& stream) const
{
    m_kCenter.WriteToStream(stream);
    stream.WriteFloat(m_fRadius);
}
