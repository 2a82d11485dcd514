// What the texture pipeline's tests share: a fixture that builds a pipeline
// beside a renderer made on the stand-in, with a texture source of its own.
#pragma once

#include <string>
#include <vector>

#include "engine/core/NiTexturingProperty.h"
#include "engine/render/NiDX7TexturePipeline.h"
#include "engine/render/NiSourceTexture.h"
#include "engine/render/tests/NiDX7RendererSupport.h"
#include "engine/render/tests/NiFakeTextureSource.h"

class NiDX7PipelineTest : public NiDX7RendererTest {
public:
    void SetUp() override
    {
        NiDX7RendererTest::SetUp();
        m_precache = NiSourceTexture::PrecacheOnCreate;
        NiSourceTexture::SetPrecacheOnCreate(false);
    }
    void TearDown() override
    {
        PlatSetValidatePredicate({});
        DropPipeline();
        NiSourceTexture::SetPrecacheOnCreate(m_precache);
        NiDX7RendererTest::TearDown();
    }
    // A renderer on the machine as it stands, a pipeline beside it and, when
    // asked, the full test.
    NiDX7TexturePipeline* Build(bool full = true)
    {
        if (Make(0) == nullptr) {
            return nullptr;
        }
        m_source = new NiFakeTextureSource(m_renderer);
        D3DDEVICEDESC7 caps{};
        m_renderer->Device()->GetCaps(&caps);
        m_logBefore = LogText().size();
        m_pipeline = NiDX7TexturePipeline::Create(m_renderer->Device(), caps, m_renderer->RenderState(), m_source,
                                                  m_renderer->DefaultTextureFormat(), true);
        if (m_pipeline != nullptr && m_pipeline->ClipTexture() != nullptr) {
            m_source->m_kinds[m_pipeline->ClipTexture()] = 1;
        }
        if (m_pipeline != nullptr && full) {
            m_pipeline->Reanalyse();
        }
        return m_pipeline;
    }
    void DropPipeline()
    {
        delete m_pipeline;
        m_pipeline = nullptr;
        m_textures.clear();
        if (m_source != nullptr) {
            m_source->Release();
            m_source = nullptr;
        }
    }
    // The log's lines since the pipeline was asked for, without the printer's prefix.
    std::string PipelineLog() const
    {
        std::string out;
        const std::string text = LogText().substr(m_logBefore);
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            const size_t colon = line.find(": ");
            out += (colon == std::string::npos ? line : line.substr(colon + 2)) + "\n";
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    }
    // A 2 x 2 source texture of the given kind.
    NiTexture* Texture(uint32_t kind = 1, bool mipmapped = false)
    {
        NiRefPtr<NiPixelData> pixels = new NiPixelData(2, 2, NiPixelLayout::RGB24, 1);
        NiRefPtr<NiTexture> texture = NiSourceTexture::MakeFromPixels(pixels.Get()).Get();
        m_textures.push_back(texture);
        m_source->m_kinds[texture.Get()] = kind;
        if (mipmapped) {
            m_source->m_mipmapped.insert(texture.Get());
        }
        return texture.Get();
    }
    static void SetMap(NiTexturingProperty* property, uint32_t slot, NiTexture* texture, uint32_t clamp = 3,
                       uint32_t filter = 0, uint32_t set = 0)
    {
        property->SetSlot(slot, std::make_unique<NiTexturingSlot>(texture, clamp, filter, set));
    }

    NiFakeTextureSource* m_source = nullptr;
    NiDX7TexturePipeline* m_pipeline = nullptr;
    std::vector<NiRefPtr<NiTexture>> m_textures;
    size_t m_logBefore = 0;
    bool m_precache = true;
};
