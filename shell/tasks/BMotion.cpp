/*
 * Moves and tilts blocks by evaluating motion objects at a column and row. The base class adds up
 * elapsed time and gives zero for both results, so a subclass overrides what it contributes.
 * Wrappers and lists form a tree: Advance passes down it and changes state, while Displacement and
 * Value only read the elapsed times it left. A false return from Advance reports a motion's end.
 */
#include "shell/tasks/BMotion.h"

#include <cmath>
#include <numbers>

bool BMotion::Advance(float frameTime)
{
    m_fElapsed += frameTime;
    return IsRunning();
}

NiVec3 BMotion::Displacement(float, float) const
{
    return NiVec3::ZERO;
}

float BMotion::Value(float, float) const
{
    return 0.0f;
}

float BMotionCosine::Hump(float y) const
{
    float d = std::fabs(y - m_fCentre) / m_fHalfWidth;
    // A zero half-width gives infinity or NaN here: both fail the test.
    if (!(d <= 1.0f)) {
        // Inside, the result runs from 2 at the centre through 1 halfway out to 0 at the edge, so
        // a negative number can only mean outside.
        return -1.0f;
    }
    return std::cos(std::numbers::pi_v<float> * d) + 1.0f;
}

NiVec3 BMotionCosine::Displacement(float, float y) const
{
    float h = Hump(y);
    return h < 0.0f ? NiVec3::ZERO : NiVec3(0.0f, -h, 0.0f);
}

float BMotionCosine::Value(float, float y) const
{
    float h = Hump(y);
    return h < 0.0f ? 0.0f : h;
}

NiVec3 BMotionLinear::Displacement(float, float) const
{
    return {0.0f, -m_fRate * m_fElapsed, 0.0f};
}

float BMotionConstant::Value(float x, float) const
{
    // With position 5 and speed 2, column 5 gives e = 3 at time 1 and a value of 1/3; at time 3, e
    // = -1 and the value is 100. The threshold keeps the division away from zero.
    float e = std::fabs(m_fPosition - x) - m_fSpeed * m_fElapsed + m_fPosition;
    return e >= 0.00001f ? 1.0f / e : -100.0f * e;
}

bool BMotionWrapper::Advance(float frameTime)
{
    if (!BMotion::Advance(frameTime)) {
        return false;
    }
    BMotion* child = m_spChild.Get();
    return child == nullptr || child->Advance(frameTime);
}

NiVec3 BMotionRemap::Displacement(float x, float y) const
{
    const BMotion* child = m_spChild.Get();
    if (child == nullptr) {
        return NiVec3::ZERO;
    }
    // The child's pattern appears to travel against (px, py): with py = 1 and a shift of 3, row 4
    // shows the child's row 7.
    float shift = m_fSpeed * m_fElapsed;
    return child->Displacement(x + m_fPx * shift, y + m_fPy * shift);
}

float BMotionRemap::Value(float x, float y) const
{
    const BMotion* child = m_spChild.Get();
    if (child == nullptr) {
        return 0.0f;
    }
    float shift = m_fSpeed * m_fElapsed;
    return child->Value(x + m_fPx * shift, y + m_fPy * shift);
}

float BMotionScaled::Scale() const
{
    // Swings between 0 and twice the amplitude, starting at the amplitude itself.
    return m_fAmplitude * (std::sin(m_fFrequency * m_fElapsed) + 1.0f);
}

NiVec3 BMotionScaled::Displacement(float x, float y) const
{
    const BMotion* child = m_spChild.Get();
    return child == nullptr ? NiVec3::ZERO : child->Displacement(x, y).Scale(Scale());
}

float BMotionScaled::Value(float x, float y) const
{
    const BMotion* child = m_spChild.Get();
    return child == nullptr ? 0.0f : child->Value(x, y) * Scale();
}

bool BMotionList::Advance(float frameTime)
{
    bool running = BMotion::Advance(frameTime);
    // The index moves on only past a child that stays, since erasing brings the next one into the
    // same slot.
    for (size_t i = 0; i < m_kChildren.size();) {
        BMotion* child = m_kChildren[i].Get();
        if (child != nullptr && child->Advance(frameTime)) {
            ++i;
        } else {
            m_kChildren.erase(m_kChildren.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // An emptied list reports its end even when its own duration is unlimited.
    return running && !m_kChildren.empty();
}

NiVec3 BMotionList::Displacement(float x, float y) const
{
    NiVec3 sum = NiVec3::ZERO;
    for (const BMotionRef& child : m_kChildren) {
        // Needs no null test because Add refuses empty handles.
        sum = sum.Add(child.Get()->Displacement(x, y));
    }
    return sum;
}

float BMotionList::Value(float x, float y) const
{
    float sum = 0.0f;
    for (const BMotionRef& child : m_kChildren) {
        sum += child.Get()->Value(x, y);
    }
    return sum;
}

void BMotionList::Add(const BMotionRef& child)
{
    if (child.Get() != nullptr) {
        m_kChildren.push_back(child);
    }
}

void BMotionList::Clear()
{
    m_kChildren.clear();
}

bool BMotionChildA::Advance(float frameTime)
{
    bool running = BMotionWrapper::Advance(frameTime);
    // Asked again because running is also false when just the child has ended, and then the child
    // is kept.
    if (!IsRunning()) {
        // Our own end: the child goes with it unless someone else holds it.
        m_spChild = BMotionRef();
    }
    return running;
}

NiVec3 BMotionChildA::Displacement(float x, float y) const
{
    const BMotion* child = m_spChild.Get();
    return child != nullptr && Covers(x, y) ? child->Displacement(x, y) : NiVec3::ZERO;
}

float BMotionChildA::Value(float x, float y) const
{
    const BMotion* child = m_spChild.Get();
    return child != nullptr && Covers(x, y) ? child->Value(x, y) : 0.0f;
}

bool BMotionChildA::Covers(float, float) const
{
    return true;
}

bool BMotionChildB::Covers(float, float y) const
{
    // Both ends are open: centre 5 and half-width 2 take rows 4 to 6, not 3 or 7.
    return m_fCentre - m_fHalfWidth < y && y < m_fCentre + m_fHalfWidth;
}

bool BMotionPair::Advance(float frameTime)
{
    for (float& timer : m_afTimers) {
        timer -= frameTime;
    }
    return BMotionList::Advance(frameTime);
}

NiVec3 BMotionPair::Tilt(int x, int y) const
{
    float fx = static_cast<float>(x);
    float fy = static_cast<float>(y);
    float h = Value(fx, fy);
    // Neighbours are one unit away, so the height difference is the slope: a rise of 1 gives
    // atan(1), about 0.785. At the last column the block's own height stands in, making that angle
    // zero.
    float hx = x == m_iLastColumn ? h : Value(fx + 1.0f, fy);
    float hy = y == m_iLastRow ? h : Value(fx, fy - 1.0f);
    return {std::atan(hy - h), 0.0f, std::atan(hx - h)};
}
