#include "foundation/sceneload/BUtlLoadNif.h"

#include <cstring>

#include "engine/core/NiStream.h"
#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"

namespace {

// The first top-level object named exactly rootName; null when there is none.
NiObjectNET* FindTopLevelNamed(const NiStream& stream, const char* rootName)
{
    for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
        NiObjectNET* named = NiKindCast<NiObjectNET>(stream.TopLevelAt(i));
        if (named != nullptr && named->Name() != nullptr && std::strcmp(named->Name(), rootName) == 0) {
            return named;
        }
    }
    return nullptr;
}

// The first node named rootName below the top-level nodes, each searched in turn.
NiNode* FindNodeBelowTopLevel(const NiStream& stream, const char* rootName)
{
    for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
        NiNode* top = NiKindCast<NiNode>(stream.TopLevelAt(i));
        NiNode* found = top != nullptr ? NiKindCast<NiNode>(top->FindByName(rootName)) : nullptr;
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

BUtlErrorCode LoadNif(const BUtlDeviceManager& devices, NiRefPtr<NiNode>& outNode, const BUtlSceneAsset& asset,
                      const BUtlDevice* device, bool searchBelowTopLevel)
{
    BUtlString path;
    BUtlErrorCode code = devices.LocateFile(asset, device, path);
    if (code != VxErr::NoError) {
        return code;
    }

    NiStream stream;
    if (!stream.ReadFile(path.CStr())) {
        // The code's text only says the file was not found; the stream knows why
        // it was refused.
        GetLog()->Printf("*Unable to load scene %s: %s\n", path.CStr(), NiStream::LastErrorText());
        GetErrorReporter()->ReportFatalErrorCode(&code, __FILE__, __LINE__, VxErr::FileNotFound, path.CStr());
        return code;
    }

    const BUtlString rootName = asset.GetRootName();
    if (NiObjectNET* named = FindTopLevelNamed(stream, rootName.CStr())) {
        // The first object of the name decides, even when it is no node; that is
        // reported, so that no caller takes an empty root for a loaded scene.
        outNode = NiKindCast<NiNode>(named);
        if (!outNode) {
            GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotFindNode,
                                                    rootName.CStr());
        }
        return code;
    }
    if (searchBelowTopLevel) {
        if (NiNode* found = FindNodeBelowTopLevel(stream, rootName.CStr())) {
            outNode = found;
            return VxErr::NoError;
        }
    }
    GetErrorReporter()->ReportSoftErrorCode(&code, __FILE__, __LINE__, VxErr::CannotFindNode, rootName.CStr());
    return code;
}

NiRefPtr<NiNode> LoadNif(const BUtlSceneAsset& asset)
{
    NiRefPtr<NiNode> root;
    LoadNif(*GetDeviceManager(), root, asset);
    return root;
}
