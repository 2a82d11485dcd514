/*
 * Ties the class names used in scene files to the functions that build an object of each class
 * during loading. One constant table holds the pairs: the accessor exposes it for reading, and the
 * registration walks it, handing each pair to NiStream before the default properties are made.
 * Both use the same table, so a class added there is listed and registered together. A new entry
 * also needs the include of its class header. The compiler checks that the factory exists, but not
 * that the string beside it names the same class.
 */
#include "engine/core/NiSceneGraphClasses.h"

#include "engine/core/NiAlphaAccumulator.h"
#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiAmbientLight.h"
#include "engine/core/NiBSPNode.h"
#include "engine/core/NiBillboardNode.h"
#include "engine/core/NiCamera.h"
#include "engine/core/NiClusterAccumulator.h"
#include "engine/core/NiCollisionSwitch.h"
#include "engine/core/NiDirectionalLight.h"
#include "engine/core/NiDitherProperty.h"
#include "engine/core/NiFltAnimationNode.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiLODNode.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiNode.h"
#include "engine/core/NiPointLight.h"
#include "engine/core/NiPropertyTable.h"
#include "engine/core/NiRendererSpecificProperty.h"
#include "engine/core/NiScreenPolygon.h"
#include "engine/core/NiShadeProperty.h"
#include "engine/core/NiSortAdjustNode.h"
#include "engine/core/NiSpotLight.h"
#include "engine/core/NiSpecularProperty.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiSwitchNode.h"
#include "engine/core/NiTextureEffect.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiWireframeProperty.h"
#include "engine/core/NiZBufferProperty.h"

namespace {

// Every concrete scene-graph class of the library with a factory; a new one is added here.
const NiStreamClass kClasses[] = {
    {"NiNode", &NiNode::CreateFromStream},
    {"NiAlphaProperty", &NiAlphaProperty::CreateFromStream},
    {"NiDitherProperty", &NiDitherProperty::CreateFromStream},
    {"NiFogProperty", &NiFogProperty::CreateFromStream},
    {"NiMaterialProperty", &NiMaterialProperty::CreateFromStream},
    {"NiRendererSpecificProperty", &NiRendererSpecificProperty::CreateFromStream},
    {"NiShadeProperty", &NiShadeProperty::CreateFromStream},
    {"NiSpecularProperty", &NiSpecularProperty::CreateFromStream},
    {"NiStencilProperty", &NiStencilProperty::CreateFromStream},
    {"NiVertexColorProperty", &NiVertexColorProperty::CreateFromStream},
    {"NiWireframeProperty", &NiWireframeProperty::CreateFromStream},
    {"NiZBufferProperty", &NiZBufferProperty::CreateFromStream},
    {"NiCamera", &NiCamera::CreateFromStream},
    {"NiScreenPolygon", &NiScreenPolygon::CreateFromStream},
    {"NiAmbientLight", &NiAmbientLight::CreateFromStream},
    {"NiDirectionalLight", &NiDirectionalLight::CreateFromStream},
    {"NiPointLight", &NiPointLight::CreateFromStream},
    {"NiSpotLight", &NiSpotLight::CreateFromStream},
    {"NiSwitchNode", &NiSwitchNode::CreateFromStream},
    {"NiFltAnimationNode", &NiFltAnimationNode::CreateFromStream},
    {"NiLODNode", &NiLODNode::CreateFromStream},
    {"NiBillboardNode", &NiBillboardNode::CreateFromStream},
    {"NiBSPNode", &NiBSPNode::CreateFromStream},
    {"NiCollisionSwitch", &NiCollisionSwitch::CreateFromStream},
    {"NiSortAdjustNode", &NiSortAdjustNode::CreateFromStream},
    {"NiClusterAccumulator", &NiClusterAccumulator::CreateFromStream},
    {"NiAlphaAccumulator", &NiAlphaAccumulator::CreateFromStream},
    {"NiTexturingProperty", &NiTexturingProperty::CreateFromStream},
    {"NiTextureEffect", &NiTextureEffect::CreateFromStream},
};

}  // namespace

// The span points into a constant table with static storage, so it stays valid for the whole run
// and callers need no copy of it.
std::span<const NiStreamClass> NiSceneGraphStreamClasses()
{
    return kClasses;
}

void NiRegisterSceneGraphClasses()
{
    for (const NiStreamClass& c : kClasses) {
        // No flag remembers an earlier call, so a repeated call hands every pair to NiStream again
        // and depends on AddClassFactory accepting a name it already has.
        NiStream::AddClassFactory(c.name, c.factory);
    }
    // Runs on every call too, after the factories. Code that relies on the default properties must
    // come after this function has returned.
    NiPropertyTable::CreateDefaults();
}
