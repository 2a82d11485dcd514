/*
 * Keeps one counted property reference per kind, filled from a process-wide set of defaults and
 * then overridden kind by kind. Tables share property objects and never clone them, so a change
 * made to a property shows in every table that holds it. The typed accessors cast without a check;
 * they rely on the storing methods putting a property only in the slot that its own PropertyType
 * names.
 */
#include "engine/core/NiPropertyTable.h"

#include "engine/core/NiAlphaProperty.h"
#include "engine/core/NiDitherProperty.h"
#include "engine/core/NiFogProperty.h"
#include "engine/core/NiMaterialProperty.h"
#include "engine/core/NiRendererSpecificProperty.h"
#include "engine/core/NiShadeProperty.h"
#include "engine/core/NiSpecularProperty.h"
#include "engine/core/NiStencilProperty.h"
#include "engine/core/NiTexturingProperty.h"
#include "engine/core/NiVertexColorProperty.h"
#include "engine/core/NiWireframeProperty.h"
#include "engine/core/NiZBufferProperty.h"

namespace {

// Guards each array access that takes a kind from a caller: 0 and 11 pass, -1 and 12 do not.
bool IsKind(int32_t kind)
{
    return kind >= 0 && kind < NiProperty::kKinds;
}

// Holds its own reference on each default, so a default outlives the tables that drop it. A new
// kind needs a line in the constructor, or its slot starts out null.
struct NiDefaultProperties {
    NiRefPtr<NiProperty> slots[NiProperty::kKinds];

    NiDefaultProperties()
    {
        slots[NiProperty::ALPHA] = new NiAlphaProperty;
        slots[NiProperty::DITHER] = new NiDitherProperty;
        slots[NiProperty::FOG] = new NiFogProperty;
        slots[NiProperty::MATERIAL] = new NiMaterialProperty;
        slots[NiProperty::RENDERER_SPECIFIC] = new NiRendererSpecificProperty;
        slots[NiProperty::SHADE] = new NiShadeProperty;
        slots[NiProperty::SPECULAR] = new NiSpecularProperty;
        slots[NiProperty::STENCIL] = new NiStencilProperty;
        slots[NiProperty::TEXTURING] = new NiTexturingProperty;
        slots[NiProperty::VERTEX_COLOR] = new NiVertexColorProperty;
        slots[NiProperty::WIREFRAME] = new NiWireframeProperty;
        slots[NiProperty::ZBUFFER] = new NiZBufferProperty;
    }
};

NiDefaultProperties& Defaults()
{
    // Built on the first call, so a table made during another file's static initialisation still
    // finds its defaults. The property constructors run inside this initialisation and must not
    // come back here, for instance through a table or SetDefaultProperty.
    static NiDefaultProperties s_kDefaults;
    return s_kDefaults;
}

template <class T>
T* SlotAs(const NiRefPtr<NiProperty>& slot)
{
    // The downcast needs the full class definitions, hence the includes above. A null slot stays
    // null.
    return static_cast<T*>(slot.Get());
}

}  // namespace

NiPropertyTable::NiPropertyTable()
{
    ResetToDefaults();
}

NiPropertyTable::NiPropertyTable(const NiPropertyTable& source) : NiRefObject(source)
{
    // Copies references, not properties: replacing a slot in one table later leaves the other as
    // it was.
    for (int32_t k = 0; k < NiProperty::kKinds; ++k) {
        m_aspProperties[k] = source.m_aspProperties[k];
    }
}

NiPropertyTable& NiPropertyTable::operator=(const NiPropertyTable& source)
{
    // Only the slots are assigned; the NiRefObject part of the target is left alone.
    for (int32_t k = 0; k < NiProperty::kKinds; ++k) {
        m_aspProperties[k] = source.m_aspProperties[k];
    }
    return *this;
}

NiPropertyTable::~NiPropertyTable() = default;

void NiPropertyTable::ResetToDefaults()
{
    const NiDefaultProperties& defaults = Defaults();
    for (int32_t k = 0; k < NiProperty::kKinds; ++k) {
        m_aspProperties[k] = defaults.slots[k];
    }
}

void NiPropertyTable::PutProperty(NiProperty* property)
{
    if (property == nullptr) {
        return;
    }
    const int32_t kind = property->PropertyType();
    if (IsKind(kind)) {
        // The property's own kind picks the slot, which keeps the typed accessors' casts valid.
        // The previous holder loses this table's reference.
        m_aspProperties[kind] = property;
    }
}

NiProperty* NiPropertyTable::Property(int32_t kind) const
{
    return IsKind(kind) ? m_aspProperties[kind].Get() : nullptr;
}

NiAlphaProperty* NiPropertyTable::Alpha() const
{
    return SlotAs<NiAlphaProperty>(m_aspProperties[NiProperty::ALPHA]);
}

NiDitherProperty* NiPropertyTable::Dither() const
{
    return SlotAs<NiDitherProperty>(m_aspProperties[NiProperty::DITHER]);
}

NiFogProperty* NiPropertyTable::Fog() const
{
    return SlotAs<NiFogProperty>(m_aspProperties[NiProperty::FOG]);
}

NiMaterialProperty* NiPropertyTable::Material() const
{
    return SlotAs<NiMaterialProperty>(m_aspProperties[NiProperty::MATERIAL]);
}

NiRendererSpecificProperty* NiPropertyTable::RendererSpecific() const
{
    return SlotAs<NiRendererSpecificProperty>(m_aspProperties[NiProperty::RENDERER_SPECIFIC]);
}

NiShadeProperty* NiPropertyTable::Shade() const
{
    return SlotAs<NiShadeProperty>(m_aspProperties[NiProperty::SHADE]);
}

NiSpecularProperty* NiPropertyTable::Specular() const
{
    return SlotAs<NiSpecularProperty>(m_aspProperties[NiProperty::SPECULAR]);
}

NiStencilProperty* NiPropertyTable::Stencil() const
{
    return SlotAs<NiStencilProperty>(m_aspProperties[NiProperty::STENCIL]);
}

NiVertexColorProperty* NiPropertyTable::VertexColor() const
{
    return SlotAs<NiVertexColorProperty>(m_aspProperties[NiProperty::VERTEX_COLOR]);
}

NiWireframeProperty* NiPropertyTable::Wireframe() const
{
    return SlotAs<NiWireframeProperty>(m_aspProperties[NiProperty::WIREFRAME]);
}

NiZBufferProperty* NiPropertyTable::ZBuffer() const
{
    return SlotAs<NiZBufferProperty>(m_aspProperties[NiProperty::ZBUFFER]);
}

NiMaterialProperty* NiPropertyTable::FetchMaterial() const
{
    NiMaterialProperty* material = Material();
    // The material is null when its default was removed and nothing has replaced it.
    if (material != nullptr && material->Changed()) {
        // The flag lives in the material, not in the table. When several tables share one, the
        // first fetch through any of them raises the revision once, and the others then find the
        // flag clear and the new revision in place.
        material->SetChanged(false);
        material->RaiseRevision();
    }
    return material;
}

NiProperty* NiPropertyTable::DefaultProperty(int32_t kind)
{
    return IsKind(kind) ? Defaults().slots[kind].Get() : nullptr;
}

void NiPropertyTable::CreateDefaults()
{
    Defaults();
}

void NiPropertyTable::SetDefaultProperty(int32_t kind, NiProperty* property)
{
    // Refusing a property of another kind protects the casts in the typed accessors.
    if (IsKind(kind) && (property == nullptr || property->PropertyType() == kind)) {
        // Existing tables keep the old default alive through their own references until they are
        // reset or the slot is replaced.
        Defaults().slots[kind] = property;
    }
}
