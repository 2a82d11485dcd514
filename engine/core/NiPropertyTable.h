// The properties in force at a scene object, one per kind (the slot of a kind is
// its number, NiProperty::PropertyType). A fresh table holds each kind's default
// instance; a subtree whose objects add no property shares one table.
//
// The default instances are made once, before the first table (or by
// CreateDefaults at start-up), and live until exit. Slot 8's default is a
// texturing property without maps; SetDefaultProperty may replace a default, and
// a slot holding no property reads as "no texturing".
#pragma once

#include <cstdint>

#include "engine/core/NiProperty.h"
#include "engine/core/NiRefObject.h"
#include "engine/core/NiRefPtr.h"

class NiAlphaProperty;
class NiDitherProperty;
class NiFogProperty;
class NiMaterialProperty;
class NiRendererSpecificProperty;
class NiShadeProperty;
class NiSpecularProperty;
class NiStencilProperty;
class NiVertexColorProperty;
class NiWireframeProperty;
class NiZBufferProperty;

class NiPropertyTable : public NiRefObject {
public:
    // Every slot holds its kind's default.
    NiPropertyTable();
    // The same properties as the source, slot by slot.
    NiPropertyTable(const NiPropertyTable& source);
    NiPropertyTable& operator=(const NiPropertyTable& source);
    ~NiPropertyTable() override;

    // Points every slot at its kind's default, releasing what it held.
    void ResetToDefaults();
    // Stores the property in the slot of its kind; null, or a kind outside 0-11,
    // changes nothing.
    void PutProperty(NiProperty* property);

    // The property of a kind (null for a kind outside 0-11, and for the texturing
    // slot while it has no default).
    NiProperty* Property(int32_t kind) const;
    NiAlphaProperty* Alpha() const;
    NiDitherProperty* Dither() const;
    NiFogProperty* Fog() const;
    NiMaterialProperty* Material() const;
    NiRendererSpecificProperty* RendererSpecific() const;
    NiShadeProperty* Shade() const;
    NiSpecularProperty* Specular() const;
    NiStencilProperty* Stencil() const;
    NiProperty* Texturing() const { return Property(NiProperty::TEXTURING); }
    NiVertexColorProperty* VertexColor() const;
    NiWireframeProperty* Wireframe() const;
    NiZBufferProperty* ZBuffer() const;

    // The material; when its changed flag is set, the flag is cleared and its
    // revision raised first, so the renderer knows to send it again.
    NiMaterialProperty* FetchMaterial() const;

    // The default of a kind (null outside 0-11).
    static NiProperty* DefaultProperty(int32_t kind);
    // Makes the defaults now (they are otherwise made with the first table).
    static void CreateDefaults();
    // Makes the property the default of the kind for every table made or reset
    // from here on (the texturing property installs its own this way). A property
    // of another kind, and a kind outside 0-11, change nothing; null leaves the
    // kind without a default.
    static void SetDefaultProperty(int32_t kind, NiProperty* property);

private:
    NiRefPtr<NiProperty> m_aspProperties[NiProperty::kKinds];
};
