// An accumulator collects the geometry objects of a camera's frame instead of
// letting them draw at once, and draws them when the camera finishes, in an order
// of its own. The renderer offers it every geometry object while it is set.
#pragma once

#include "engine/core/NiObject.h"

class NiAVObject;
class NiCamera;

class NiAccumulator : public NiObject {
    NI_DECLARE_TYPE_RECORD
public:
    NiAccumulator() = default;

    // The camera of the pass in progress; null while not accumulating.
    NiCamera* Camera() const { return m_pkCamera; }

    // False when a pass is in progress already; else the camera is kept.
    virtual bool StartAccumulating(NiCamera* camera);
    // Ends the pass: the camera is forgotten (subclasses draw what they kept first).
    virtual void FinishAccumulating();
    // Whether the accumulator takes the object (it is then drawn later); called only
    // between StartAccumulating and FinishAccumulating.
    virtual bool RegisterObject(NiAVObject* geometry) = 0;

protected:
    NiCamera* m_pkCamera = nullptr;  // raw: the camera runs the pass
};
