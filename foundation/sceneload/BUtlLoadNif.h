// Loading a scene asset through the devices: the asset's file is found on its
// device (any case, either separator), read with the engine's stream, and the
// scene's root node is picked by the root name the asset record gives ("Scene
// Root" for every catalogued scene).
//
// The root is the first top-level object, in file order, that is a named engine
// object whose name is the root name exactly (case and whole text). With
// searchBelowTopLevel, when no top-level object has the name, each top-level node
// in turn is searched depth-first for a node of that name.
#pragma once

#include "engine/core/NiNode.h"
#include "engine/core/NiRefPtr.h"
#include "foundation/BUtlAsset.h"
#include "foundation/BUtlDevice.h"
#include "foundation/BUtlDeviceManager.h"
#include "foundation/BUtlErrorCode.h"

// Loads the asset's scene from the device (null: the asset device, with the
// fallback device's root standing in for a missing file).
//   archived asset             soft Unknown
//   no file                    soft FileNotFound with the full path
//   the file does not load     fatal FileNotFound with the full path (the
//                              stream's own reason is logged before it)
//   the root name's object     soft CannotFindNode with the root name, and
//   is no node                 outNode emptied
//   no object of that name     soft CannotFindNode with the root name
// On success (0) outNode holds the root; on the other failures it is left as it
// was. The stream, and every object of the file that the root does not hold, are
// released before the call returns (a root found below the top level leaves its
// parent).
BUtlErrorCode LoadNif(const BUtlDeviceManager& devices, NiRefPtr<NiNode>& outNode, const BUtlSceneAsset& asset,
                      const BUtlDevice* device = nullptr, bool searchBelowTopLevel = false);

// The same through the process-wide registry and the asset device, top level
// only: the root node, or null once the failure has been reported.
NiRefPtr<NiNode> LoadNif(const BUtlSceneAsset& asset);
