/*
 * Holds objects back during a camera's pass and draws them when it ends. StartAccumulating gives
 * the sorter the camera, RegisterObject goes through Collect to stamp each object with the current
 * port and list it, and FinishAccumulating sorts the list, draws from the sorter's iteration and
 * clears both for the next pass.
 */
#include "engine/core/NiClusterAccumulator.h"

#include "engine/core/NiAVObject.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiRenderer.h"

NI_IMPLEMENT_TYPE_RECORD(NiClusterAccumulator, NiAccumulator)
NI_IMPLEMENT_STREAM_FACTORY(NiClusterAccumulator)

NiClusterAccumulator::NiClusterAccumulator(bool pointBounds) : m_kSorter(pointBounds) {}

NiClusterAccumulator::~NiClusterAccumulator()
{
    m_kItems.RemoveAll();
}

bool NiClusterAccumulator::StartAccumulating(NiCamera* camera)
{
    if (!NiAccumulator::StartAccumulating(camera)) {
        return false;
    }
    m_kSorter.SetCamera(camera);
    return true;
}

bool NiClusterAccumulator::RegisterObject(NiAVObject* geometry)
{
    return Collect(geometry);
}

bool NiClusterAccumulator::Collect(NiAVObject* geometry)
{
    if (m_pkCamera == nullptr || geometry == nullptr) {
        return false;
    }
    const NiPort& port = m_pkCamera->Port();
    // Stored as left, right, top, bottom, the order in which FinishAccumulating reads the four
    // values back.
    geometry->SetDisplayPort(port.m_fLeft, port.m_fRight, port.m_fTop, port.m_fBottom);
    m_kItems.AddTail(geometry);
    return true;
}

void NiClusterAccumulator::FinishAccumulating()
{
    if (m_pkCamera == nullptr) {
        return;
    }
    // Held: drawing may let the application drop the camera or its renderer.
    NiRefPtr<NiCamera> camera = m_pkCamera;
    NiRefPtr<NiRenderer> renderer = camera->Renderer();
    m_kSorter.Sort(m_kItems);
    m_kSorter.StartIteration();
    while (NiAVObject* object = m_kSorter.Next()) {
        // Without a renderer the loop still runs to the end of the iteration and the cleanup below
        // still happens.
        if (!renderer) {
            continue;
        }
        // The port changes for one draw only and is put back at once, so the next object, and the
        // caller afterwards, find the camera's own port.
        const NiPort saved = camera->Port();
        const float* p = object->DisplayPort();
        NiPort port = saved;
        port.m_fLeft = p[0];
        port.m_fRight = p[1];
        port.m_fTop = p[2];
        port.m_fBottom = p[3];
        camera->SetPort(port);
        renderer->DisplayImmediately(camera.Get(), object);
        camera->SetPort(saved);
    }
    // The items hold plain object pointers, so they go back to the pool before the list they were
    // made from is emptied.
    m_kSorter.ReleaseItems();
    m_kItems.RemoveAll();
    m_kSorter.SetCamera(nullptr);
    NiAccumulator::FinishAccumulating();
}

NiObject* NiClusterAccumulator::MakeCopy()
{
    auto* copy = new NiClusterAccumulator(false);
    RecordCopyPair(this, copy);
    return copy;
}
