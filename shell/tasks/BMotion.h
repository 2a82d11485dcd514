// Motion curves: small shared function objects that the playfield combines to
// move blocks when lines clear and pieces appear. Each has an elapsed time and
// a duration, is advanced by the frame time and is evaluated at a playfield
// position (x column, y row) for a displacement and a scalar value.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiVec3.h"
#include "foundation/BUtlRefHandle.h"

class BMotion;
using BMotionRef = BUtlRefHandle<BMotion>;

class BMotion {
public:
    virtual ~BMotion() = default;

    // Adds the frame time; true while the motion runs (a duration of 0 or less
    // never ends by itself).
    virtual bool Advance(float frameTime);
    virtual NiVec3 Displacement(float x, float y) const;
    virtual float Value(float x, float y) const;

    // True until the elapsed time reaches a positive duration.
    bool IsRunning() const { return m_fDuration <= 0.0f || m_fElapsed < m_fDuration; }
    float GetElapsed() const { return m_fElapsed; }
    float GetDuration() const { return m_fDuration; }
    // Set by the creator after construction.
    void SetDuration(float duration) { m_fDuration = duration; }

protected:
    uint32_t m_uiReserved = 0;
    float m_fElapsed = 0.0f;
    float m_fDuration = -1.0f;
};

// A hump of height 2 centred on row c, falling to 0 at half-width w.
class BMotionCosine : public BMotion {
public:
    BMotionCosine(float centre, float halfWidth) : m_fCentre(centre), m_fHalfWidth(halfWidth) {}
    NiVec3 Displacement(float x, float y) const override;
    float Value(float x, float y) const override;

private:
    // Cosine term plus one within the half-width, else a negative number.
    float Hump(float y) const;
    float m_fCentre;
    float m_fHalfWidth;
};

// Moves everything down at a steady rate.
class BMotionLinear : public BMotion {
public:
    explicit BMotionLinear(float rate) : m_fRate(rate) {}
    NiVec3 Displacement(float x, float y) const override;

private:
    float m_fRate;
};

class BMotionConstant : public BMotion {
public:
    BMotionConstant(float position, float speed) : m_fPosition(position), m_fSpeed(speed) {}
    float Value(float x, float y) const override;

private:
    float m_fPosition;
    float m_fSpeed;
};

// Base of the motions that wrap one child: the wrapper advances first and, once
// it has ended, no longer advances the child.
class BMotionWrapper : public BMotion {
public:
    explicit BMotionWrapper(const BMotionRef& child) : m_spChild(child) {}
    bool Advance(float frameTime) override;
    const BMotionRef& GetChild() const { return m_spChild; }

protected:
    BMotionRef m_spChild;
};

// Evaluates its child at a position that slides at speed along (px, py).
class BMotionRemap : public BMotionWrapper {
public:
    BMotionRemap(const BMotionRef& child, float px, float py, float speed)
        : BMotionWrapper(child), m_fPx(px), m_fPy(py), m_fSpeed(speed)
    {
    }
    NiVec3 Displacement(float x, float y) const override;
    float Value(float x, float y) const override;

private:
    float m_fPx;
    float m_fPy;
    float m_fSpeed;
};

// Its child scaled by a × (sin(f × elapsed) + 1).
class BMotionScaled : public BMotionWrapper {
public:
    BMotionScaled(float amplitude, const BMotionRef& child) : BMotionWrapper(child), m_fAmplitude(amplitude) {}
    NiVec3 Displacement(float x, float y) const override;
    float Value(float x, float y) const override;
    void SetFrequency(float frequency) { m_fFrequency = frequency; }

private:
    float Scale() const;
    float m_fAmplitude;
    float m_fFrequency = 1.0f;
};

// The sum of its children; a finished child is dropped.
class BMotionList : public BMotion {
public:
    bool Advance(float frameTime) override;
    NiVec3 Displacement(float x, float y) const override;
    float Value(float x, float y) const override;
    void Add(const BMotionRef& child);
    void Clear();
    size_t GetCount() const { return m_kChildren.size(); }

private:
    std::vector<BMotionRef> m_kChildren;
};

// Its child where `Covers` holds; at its own end it lets the child go.
class BMotionChildA : public BMotionWrapper {
public:
    explicit BMotionChildA(const BMotionRef& child) : BMotionWrapper(child) {}
    bool Advance(float frameTime) override;
    NiVec3 Displacement(float x, float y) const override;
    float Value(float x, float y) const override;
    virtual bool Covers(float x, float y) const;
};

// Covers the rows strictly inside c ± w.
class BMotionChildB : public BMotionChildA {
public:
    BMotionChildB(float centre, float halfWidth, const BMotionRef& child)
        : BMotionChildA(child), m_fCentre(centre), m_fHalfWidth(halfWidth)
    {
    }
    bool Covers(float x, float y) const override;

private:
    float m_fCentre;
    float m_fHalfWidth;
};

// A list describing a height field over the playfield, with timers of its own
// for the playfield to use.
class BMotionPair : public BMotionList {
public:
    static constexpr int kTimerCount = 30;

    BMotionPair(int lastColumn, int lastRow) : m_iLastColumn(lastColumn), m_iLastRow(lastRow) {}
    bool Advance(float frameTime) override;
    // Tilt in radians of a block standing on the height field at (x, y):
    // rotation about x from the slope towards the row below, about z from the
    // slope towards the next column.
    NiVec3 Tilt(int x, int y) const;

    float GetTimer(int index) const { return m_afTimers[index]; }
    void SetTimer(int index, float value) { m_afTimers[index] = value; }

private:
    int m_iLastColumn;
    int m_iLastRow;
    float m_afTimers[kTimerCount] = {};
};
