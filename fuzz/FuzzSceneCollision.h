// What the scene-file fuzz target does with each loaded mesh: builds its box tree,
// probes and reports it against the scene's other meshes by trees and by
// triangle pairs, and picks it along a ray through its bound by triangles and by
// tree. Whatever a file holds, none of this may read outside the mesh.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/NiCollision.h"
#include "engine/core/NiNode.h"
#include "engine/geometry/NiTriBasedGeom.h"

namespace fuzz_scene_collision {

inline void CollectMeshes(NiAVObject* object, std::vector<NiTriBasedGeom*>& meshes)
{
    // An explicit stack: a file may nest nodes deeply.
    std::vector<NiAVObject*> pending{object};
    while (!pending.empty() && meshes.size() < 64) {
        NiAVObject* o = pending.back();
        pending.pop_back();
        if (o == nullptr) {
            continue;
        }
        if (auto* mesh = NiKindCast<NiTriBasedGeom>(o)) {
            meshes.push_back(mesh);
        } else if (auto* node = NiKindCast<NiNode>(o)) {
            for (uint32_t i = 0; i < node->ChildEndIndex(); ++i) {
                pending.push_back(node->ChildAt(i));
            }
        }
    }
}

inline int32_t CountContact(NiCollisionRecord&)
{
    return 0;  // go on, so that every contact is looked for
}

}  // namespace fuzz_scene_collision

// Runs the collision and pick paths over every mesh below root (at most 64).
inline void FuzzSceneCollision(NiAVObject* root)
{
    std::vector<NiTriBasedGeom*> meshes;
    fuzz_scene_collision::CollectMeshes(root, meshes);
    if (root != nullptr) {
        root->Tick(0.0f);
    }
    for (NiTriBasedGeom* mesh : meshes) {
        mesh->SetCollideCallback(fuzz_scene_collision::CountContact);
        mesh->MakeCollisionTree(1);
    }
    for (size_t i = 0; i < meshes.size(); ++i) {
        NiTriBasedGeom* a = meshes[i];
        NiTriBasedGeom* b = meshes[(i + 1) % meshes.size()];
        // All pairs only where they stay few, so that one file cannot stall the target.
        const auto* dataA = NiKindCast<NiTriBasedGeomData>(a->ModelData());
        const auto* dataB = NiKindCast<NiTriBasedGeomData>(b->ModelData());
        const bool fewPairs =
            dataA != nullptr && dataB != nullptr && uint32_t(dataA->TriangleCount()) * dataB->TriangleCount() <= 100000u;
        for (uint16_t mode : {NiAVObject::USE_OBBS, NiAVObject::USE_TRIANGLES}) {
            if (mode == NiAVObject::USE_TRIANGLES && !fewPairs) {
                continue;
            }
            a->StoreCollideMode(mode);
            b->StoreCollideMode(mode);
            NiCollisionSide own{a, a, -1, 1};
            NiCollisionSide other{b, b, -1, 1};
            a->ProbeContact(0.5f, own, other);
            a->ReportContacts(0.5f, own, other);
        }
        const NiVec3 centre = a->WorldBound().m_kCenter;
        const NiVec3 origin = centre.Add(NiVec3(0.31f, 0.17f, 2.0f).Scale(a->WorldBound().m_fRadius + 1.0f));
        const NiVec3 direction = centre.Subtract(origin);
        for (uint8_t tree : {uint8_t(0), uint8_t(1)}) {
            NiPickQuery query;
            query.intersectionKind = 1;
            query.useBoxTree = tree;
            query.returnNormal = 1;
            query.returnTexture = 1;
            query.returnColor = 1;
            query.smoothNormal = 1;
            a->StoreCollideMode(NiAVObject::USE_OBBS);
            a->PickWithRay(origin, direction, query);
        }
    }
}
