// A polygon given directly in screen space (fades, frames, loading pictures) that a
// camera draws after its scene. No scene-graph object: only its vertices, optional
// texture coordinates and colours, and a property table of its own that sets the
// render state. The vertex convention is the renderer's (NiRenderer::DrawScreenPolygon).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/NiColor.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiRefPtr.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiVec2.h"
#include "engine/core/NiVec3.h"

class NiPropertyTable;
class NiRenderer;

class NiScreenPolygon : public NiObject {
    NI_DECLARE_TYPE_RECORD
    NI_DECLARE_STREAM_FACTORY
public:
    // No vertices (the stream fills them in).
    NiScreenPolygon();
    // Copies the arrays (texture coordinates and colours may be null); a fresh table
    // of the default properties.
    NiScreenPolygon(uint16_t vertices, const NiVec3* positions, const NiVec2* texture, const NiFloatRgba* colours);
    ~NiScreenPolygon() override;

    uint16_t VertexCount() const { return m_usVertices; }
    const NiVec3* Vertices() const { return m_pVertex.get(); }
    const NiVec2* TextureCoords() const { return m_pTexture.get(); }
    const NiFloatRgba* Colours() const { return m_pColor.get(); }
    // The application sets properties into it, one slot per kind.
    NiPropertyTable* PropertyTable() const { return m_spPropertyTable.Get(); }

    // Draws with the polygon's own table and no effects; then, when the input
    // manager's tick flag is raised, polls the input so it keeps flowing while long
    // overlay sequences draw.
    void Draw(NiRenderer* renderer);

    NiObject* MakeCopy() override;
    bool ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) override;
    // The vertices, texture coordinates and colours; the tables are not compared.
    bool IsSameAs(const NiObject* other) const override;
    void CollectDebugStrings(NiDebugStrings& lines) const override;

private:
    void CopyArrays(uint16_t vertices, const NiVec3* positions, const NiVec2* texture, const NiFloatRgba* colours);

    NiRefPtr<NiPropertyTable> m_spPropertyTable;
    uint16_t m_usVertices = 0;
    std::unique_ptr<NiVec3[]> m_pVertex;
    std::unique_ptr<NiVec2[]> m_pTexture;
    std::unique_ptr<NiFloatRgba[]> m_pColor;
};
NI_REGISTER_STREAM_CLASS(NiScreenPolygon)
