// What the concrete controllers share: the gate of every Advance, the test of a
// scene-object target, and the base of the controllers that sample one data
// object (its link in the file, its key range, shared by copies).
#pragma once

#include <cfloat>

#include "engine/core/NiAVObject.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTimeController.h"

// Nothing happens while the controller is inactive, nor at the time of the last
// update unless the force-update flag is set.
inline bool NiAdvanceGateOpen(const NiTimeController& controller, float time)
{
    return controller.IsActive() && (controller.ForceUpdate() || time != controller.LastTime());
}

// The gate; when it is open the time is mapped (which clears the force-update
// flag) and true is returned with the key time.
inline bool NiPassAdvanceGate(NiTimeController& controller, float time, float& keyTime)
{
    if (!NiAdvanceGateOpen(controller, time)) {
        return false;
    }
    keyTime = controller.MapToKeyTime(time);
    return true;
}

inline bool NiTargetsAVObject(const NiTimeController& controller)
{
    return NiKindCast<NiAVObject>(controller.Target()) != nullptr;
}

// The controller takes the data's key range; data without keys, or none, leave
// the range alone.
template <class Data>
void NiTakeKeyRange(NiTimeController& controller, const Data* data)
{
    if (data != nullptr) {
        float lo = FLT_MAX;
        float hi = -FLT_MAX;
        data->KeyRange(lo, hi);
        controller.SetKeyRange(lo, hi);
    }
}

// A scene object a controller names without holding it (held, it could keep its
// own ancestors alive): the object while it stands in the tree of the
// controller's target (below the target's root), else null.
NiAVObject* NiObjectInTargetScene(const NiTimeController& controller, NiAVObject* object);
// The copy of such an object made along with the copy being fixed up; null when
// it was not copied.
NiAVObject* NiCopiedObject(NiAVObject* object);
// Equal by name: both none, or both named alike (a scene's own comparison
// compares the objects themselves).
bool NiSameNamedObjects(const NiAVObject* a, const NiAVObject* b);

// A controller over one data object (the keys). The data class tells its key
// range (KeyRange (lo, hi), FLT_MAX and -FLT_MAX without keys) and is shared by
// copies. In a file: the controller part, then the data's link id.
template <class Data>
class NiKeyedController : public NiTimeController {
public:
    Data* GetData() const { return m_spData.Get(); }
    // The key range becomes the data's; no data leaves the range alone. The range
    // is taken here and on linking only, so one narrowed later holds.
    void SetData(Data* data)
    {
        m_spData = data;
        NiTakeKeyRange(*this, data);
    }

    bool ReadFromStream(NiStream& stream) override { return NiTimeController::ReadFromStream(stream) && stream.ReadLinkId(); }
    void ResolveLinks(NiStream& stream) override
    {
        NiTimeController::ResolveLinks(stream);
        SetData(stream.ResolveNextLink<Data>());
    }
    bool RegisterForSave(NiStream& stream) override
    {
        if (!NiTimeController::RegisterForSave(stream)) {
            return false;
        }
        if (m_spData) {
            m_spData->RegisterForSave(stream);
        }
        return true;
    }
    void WriteToStream(NiStream& stream) override
    {
        NiTimeController::WriteToStream(stream);
        stream.WriteLinkId(m_spData.Get());
    }
    // The controller test, then both without data or with data alike.
    bool IsSameAs(const NiObject* other) const override
    {
        if (!NiTimeController::IsSameAs(other)) {
            return false;
        }
        // Same class name: the other is of this class.
        const Data* data = static_cast<const NiKeyedController*>(other)->m_spData.Get();
        return m_spData ? m_spData->IsSameAs(data) : data == nullptr;
    }

protected:
    // The controller's base members, and the same data.
    void CopyInto(NiKeyedController* copy)
    {
        NiTimeController::CopyInto(copy);
        copy->m_spData = m_spData;
    }
    // The controller lines, then the class's header and the data.
    void CollectKeyedDebugStrings(NiDebugStrings& lines, const char* className) const
    {
        NiTimeController::CollectDebugStrings(lines);
        lines.Append(MakeDebugHeader(className));
        lines.Append(MakeDebugPointer("m_spData", m_spData.Get()));
    }

    NiRefPtr<Data> m_spData;
};
