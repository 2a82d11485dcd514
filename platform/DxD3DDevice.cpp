// Direct3D 7 devices and vertex buffers on OpenGL's fixed function. GL holds
// the state of one device at a time: a device that finds another one's state
// in the context sends all of its own again first.
//
// Render targets are framebuffers on their surface's texture, drawn upside
// down (y and winding flipped), so GL rows are memory rows and rendered
// textures sample upright. Direct3D's pixel centres sit on integer
// coordinates, GL's half a pixel further on: the projection shifts by half a
// pixel.
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/DxD3D.h"
#include "platform/DxD3DGL.h"
#include "platform/DxDrawObjects.h"
#include "platform/PlatDrawTest.h"

namespace {

// Size of the per-stage arrays and the bound of the stage checks. The caps may offer fewer stages,
// and loops over GL units also stop at maxTextureUnits.
constexpr DWORD kStages = 8;

// Holds the optional extra check that ValidateDevice runs. A function-local static is built on
// first use, so it exists however early the setter is called; the reference lets
// PlatSetValidatePredicate assign to it.
std::function<HRESULT(const PlatStageStates&)>& ValidatePredicate()
{
    static std::function<HRESULT(const PlatStageStates&)> predicate;
    return predicate;
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Views the matrix as 16 floats in row order, so element (row, column) is at row * 4 + column: _43
// is index 14. GL reads the same 16 floats by columns, which turns Direct3D's row-vector matrix
// into the equal column-vector one, so nothing here transposes.
const float* Floats(const D3DMATRIX& m) { return &m._11; }

// Row-vector product: a point goes through a first and then b, so Multiply(m_world, m_view) takes
// object space to camera space. The result is built in r, so an argument may also be the variable
// assigned to.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    const float* x = Floats(a);
    const float* y = Floats(b);
    float* out = &r._11;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) {
                s += x[i * 4 + k] * y[k * 4 + j];
            }
            out[i * 4 + j] = s;
        }
    }
    return r;
}

// Splits 0xAARRGGBB into GL's red, green, blue, alpha order, scaled to 0..1. For example
// 0x80FF4000 gives about 1.0, 0.251, 0.0, 0.502. The array must hold four floats.
void Color(D3DCOLOR c, float* out)
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// Render states carry floats as raw bits in a DWORD: 0x3F800000 comes back as 1.0. Copying the
// bytes avoids both a numeric conversion and an aliasing violation.
float AsFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Direct3D numbers its comparisons from 1 to 8, so the table is indexed directly and entry 0 only
// fills the gap. A value above 8 passes everything.
GLenum CompareFunc(DWORD f)
{
    static const GLenum table[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? table[f] : GL_ALWAYS;
}

// Indexed by Direct3D's factors 1 to 11, with entry 0 as filler. The two BOTH factors are not in
// the table; ApplyRenderState splits them into a source and a destination factor before calling
// this. Anything out of range becomes GL_ONE.
GLenum BlendFactor(DWORD b)
{
    static const GLenum table[] = {GL_ONE,
                                   GL_ZERO,
                                   GL_ONE,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE};
    return b < 12 ? table[b] : GL_ONE;
}

// Direct3D's plain INCR and DECR wrap differently from its saturating pair; the table keeps the
// two kinds apart with GL's clamping and wrapping operations. Unknown values, and the unused 0,
// leave the stencil alone.
GLenum StencilOp(DWORD op)
{
    static const GLenum table[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? table[op] : GL_KEEP;
}

// Bytes of one vertex of the format, and where its parts sit.
struct VertexLayout {
    // Stays false when Layout stops early; the other fields may then be half filled and must not
    // be used.
    bool valid = false;
    // True for XYZRHW vertices: positions are already in screen pixels, so matrices, lighting and
    // computed fog are bypassed for them.
    bool transformed = false;
    DWORD stride = 0;
    // Byte offsets from the start of a vertex. An offset means something only when its has flag is
    // set, or, for tex, when the index is below texSets.
    DWORD normal = 0;
    DWORD diffuse = 0;
    DWORD specular = 0;
    DWORD texSets = 0;
    DWORD tex[8]{};
    // Number of floats in each coordinate set, not bytes.
    DWORD texSize[8]{};
    bool hasNormal = false;
    bool hasDiffuse = false;
    bool hasSpecular = false;
};

// Walks the format in the fixed order in which Direct3D packs a vertex, adding up offsets. XYZ,
// normal, diffuse and one two-float set give 12 + 12 + 4 + 8 = 36 bytes; XYZRHW, diffuse, specular
// and one set give 16 + 4 + 4 + 8 = 32.
VertexLayout Layout(DWORD fvf)
{
    VertexLayout l;
    DWORD at = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
        at = 12;
        break;
    case D3DFVF_XYZRHW:
        at = 16;
        l.transformed = true;
        break;
    default:
        // Position kinds other than these two, such as blended ones, are refused: valid is still
        // false.
        return l;
    }
    if ((fvf & D3DFVF_NORMAL) != 0) {
        // A normal serves lighting, which pre-transformed vertices skip, so the combination is not
        // a legal format.
        if (l.transformed) {
            return l;
        }
        l.hasNormal = true;
        l.normal = at;
        at += 12;
    }
    if ((fvf & D3DFVF_DIFFUSE) != 0) {
        l.hasDiffuse = true;
        l.diffuse = at;
        at += 4;
    }
    if ((fvf & D3DFVF_SPECULAR) != 0) {
        l.hasSpecular = true;
        l.specular = at;
        at += 4;
    }
    l.texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold more than the eight entries of tex and texSize; stopping here keeps
    // the loop below inside them.
    if (l.texSets > 8) {
        return l;
    }
    for (DWORD i = 0; i < l.texSets; ++i) {
        // Each set has a two-bit size code from bit 16 upwards, and the codes are not in size
        // order: 0 means two floats, 1 three, 2 four and 3 one. A plain format with those bits
        // clear therefore has pairs.
        static const DWORD sizes[] = {2, 3, 4, 1};
        l.tex[i] = at;
        l.texSize[i] = sizes[(fvf >> (16 + 2 * i)) & 3];
        at += 4 * l.texSize[i];
    }
    l.stride = at;
    l.valid = true;
    return l;
}

// One light under the caller's index. LightEnable keeps enabled and slot in step: slot is 0 or
// more exactly while the light is on, and -1 otherwise. A disabled light keeps its values but
// takes up no GL light.
struct LightSlot {
    D3DLIGHT7 light{};
    bool enabled = false;
    int slot = -1;
};

class DxVertexBuffer;
class DxDevice;

// The device whose state the GL context holds now, or null when it holds nobody's. It is only
// compared and owns no reference, so a dying device has to clear it.
DxDevice* g_active = nullptr;

// Vertices live in ordinary memory, not in a GL buffer object. Draws point GL straight at this
// memory, so what a caller writes between Lock and Unlock needs no upload step.
class DxVertexBuffer final : public DxObject<IDirect3DVertexBuffer7> {
public:
    // The stride comes from the caller because the descriptor holds only the format;
    // CreateVertexBuffer has already checked that the format is valid. The storage starts zeroed
    // and never changes size, so the address Lock gives out stays good for the buffer's life.
    DxVertexBuffer(const D3DVERTEXBUFFERDESC& desc, DWORD stride)
        : DxObject("IDirect3DVertexBuffer7"), m_desc(desc), m_data(size_t(stride) * desc.dwNumVertices)
    {
    }
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    HRESULT Lock(DWORD flags, void** data, DWORD* size) override
    {
        return DxCall(
            "IDirect3DVertexBuffer7::Lock", [&] { return PlatFormat("0x%X", flags); },
            [&]() -> HRESULT {
                if (data == nullptr) {
                    return DDERR_INVALIDPARAMS;
                }
                // Locks do not nest: a second one is refused until Unlock, and BufferRange refuses
                // to draw from the buffer meanwhile.
                if (m_locked) {
                    return D3DERR_VERTEXBUFFERLOCKED;
                }
                m_locked = true;
                *data = m_data.data();
                // The size is optional and covers the whole buffer in bytes: 100 vertices of 36
                // bytes report 3600.
                if (size != nullptr) {
                    *size = DWORD(m_data.size());
                }
                return D3D_OK;
            });
    }
    HRESULT Unlock() override
    {
        return DxCall(
            "IDirect3DVertexBuffer7::Unlock", [] { return std::string(); },
            [&]() -> HRESULT {
                if (!m_locked) {
                    return DDERR_NOTLOCKED;
                }
                m_locked = false;
                return D3D_OK;
            });
    }
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) override
    {
        return DxCall(
            "IDirect3DVertexBuffer7::GetVertexBufferDesc", [] { return std::string(); },
            [&]() -> HRESULT {
                if (desc == nullptr) {
                    return DDERR_INVALIDPARAMS;
                }
                *desc = m_desc;
                return D3D_OK;
            });
    }

    const D3DVERTEXBUFFERDESC& Desc() const { return m_desc; }
    const uint8_t* Data() const { return m_data.data(); }
    bool Locked() const { return m_locked; }

private:
    D3DVERTEXBUFFERDESC m_desc;
    std::vector<uint8_t> m_data;
    bool m_locked = false;
};

// Keeps a full copy of Direct3D's state on the processor side and mirrors it into GL. Setters for
// transforms, lights, viewport and render states first call Activate and send at once; textures,
// stage states and the material only set a dirty flag, and Draw sends them when needed. The
// getters answer from the copy and never ask GL.
class DxDevice final : public DxObject<IDirect3DDevice7> {
public:
    DxDevice(DxDirect3D* direct3D, const PlatD3DDeviceProfile& profile, DxSurface* target);
    ~DxDevice() override;

    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    HRESULT GetCaps(D3DDEVICEDESC7* desc) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT GetDirect3D(IDirect3D7** direct3D) override;
    HRESULT SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface7** surface) override;
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT SetMaterial(D3DMATERIAL7* material) override;
    HRESULT GetMaterial(D3DMATERIAL7* material) override;
    HRESULT SetLight(DWORD index, D3DLIGHT7* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT7* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                 WORD* indices, DWORD indexCount, DWORD flags) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                            DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                   DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags) override;
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;

private:
    // Must run before a setter or draw sends a single piece of state; otherwise that piece would
    // land among the state of another device.
    void Activate();
    void ApplyAll();
    void ApplyRenderState(DWORD state);
    void ApplyProjection();
    void ApplyModelview();
    void ApplyLights();
    void ApplyMaterial();
    void ApplyStages();
    void ApplyTextureMatrix(DWORD stage, bool pair);
    void BindTarget();
    HRESULT Draw(D3DPRIMITIVETYPE type, DWORD fvf, const uint8_t* vertices, DWORD vertexCount, const WORD* indices,
                 DWORD indexCount);
    DWORD ActiveStages() const;
    bool TargetHasAlpha() const { return (m_target->Format().dwFlags & DDPF_ALPHAPIXELS) != 0; }

    // Counted references to the Direct3D object and, below, the render target: taken in the
    // constructor and given back in the destructor.
    DxDirect3D* m_direct3D;
    // The profile's capabilities, cut down in the constructor to what the GL context can do.
    D3DDEVICEDESC7 m_caps{};
    std::vector<DDPIXELFORMAT> m_textureFormats;
    DxSurface* m_target = nullptr;
    bool m_inScene = false;
    // Raw values by state number, including states that GL never hears about. Floats are kept as
    // their bits.
    DWORD m_states[D3DRENDERSTATE_COUNT]{};
    DWORD m_stage[kStages][D3DTSS_COUNT]{};
    // Each non-null entry holds a counted reference, taken in SetTexture.
    DxSurface* m_textures[kStages]{};
    D3DMATRIX m_world = Identity();
    D3DMATRIX m_view = Identity();
    D3DMATRIX m_projection = Identity();
    D3DMATRIX m_texture[kStages];
    D3DVIEWPORT7 m_viewport{};
    D3DMATERIAL7 m_material{};
    // Keyed by the caller's light index, which may be sparse. Entries are added by SetLight and
    // LightEnable and are not removed, so a disabled light keeps its settings.
    std::map<DWORD, LightSlot> m_lights;
    // One flag for each GL light this device may use; its length is dwMaxActiveLights. A set flag
    // matches exactly one light in m_lights with that slot.
    std::vector<bool> m_slotUsed;
    // Filtering and wrapping belong to a stage in Direct3D but to a texture in GL. One sampler
    // object for each stage overrides the texture's own settings, so a texture can be used on two
    // stages with different filters.
    GLuint m_samplers[kStages]{};
    GLuint m_black = 0;
    // Set when a stage state, texture, texture matrix or texture factor changes. Many changes
    // between two draws then cost one ApplyStages.
    bool m_stagesDirty = true;
    bool m_materialDirty = true;
    // Clip-space positions and, below, fog coordinates for the current draw. GL reads both through
    // client pointers during the draw call, so they must not be resized between setting the
    // pointer and drawing. As members they reuse their memory from draw to draw.
    std::vector<float> m_scratch;
    std::vector<float> m_fog;
};

// Needs a GL context already acquired by CreateDevice; the destructor releases it. The order
// matters: caps first, since they size m_slotUsed, then default states, the viewport and the GL
// objects, and ApplyAll last because it reads all of them.
DxDevice::DxDevice(DxDirect3D* direct3D, const PlatD3DDeviceProfile& profile, DxSurface* target)
    : DxObject("IDirect3DDevice7"), m_direct3D(direct3D), m_caps(profile.desc), m_target(target)
{
    m_direct3D->AddRef();
    m_target->AddRef();
    const DxGL& gl = DxGLApi();
    // What the profile offers, as far as this context goes.
    m_caps.dwMaxTextureWidth = std::min<DWORD>(m_caps.dwMaxTextureWidth, DWORD(gl.maxTextureSize));
    m_caps.dwMaxTextureHeight = std::min<DWORD>(m_caps.dwMaxTextureHeight, DWORD(gl.maxTextureSize));
    // Both stage limits take the smallest of the profile, GL's fixed-function units and the eight
    // stages stored here. With 4 GL units and a profile of 8, the device reports 4.
    const WORD units = WORD(std::min<GLint>(gl.maxTextureUnits, GLint(kStages)));
    m_caps.wMaxTextureBlendStages = std::min(m_caps.wMaxTextureBlendStages, units);
    m_caps.wMaxSimultaneousTextures = std::min(m_caps.wMaxSimultaneousTextures, units);
    // A profile value of 0 sets no limit of its own, so GL's count is used as it stands; otherwise
    // the smaller one wins.
    m_caps.dwMaxActiveLights = m_caps.dwMaxActiveLights == 0
                                   ? DWORD(gl.maxLights)
                                   : std::min<DWORD>(m_caps.dwMaxActiveLights, DWORD(gl.maxLights));
    for (D3DPRIMCAPS* caps : {&m_caps.dpcLineCaps, &m_caps.dpcTriCaps}) {
        // Table fog and w-buffers are not carried out here, so the caps must not offer them; a
        // caller that checks caps will then choose vertex fog and a z-buffer.
        caps->dwRasterCaps &= ~(D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WBUFFER | D3DPRASTERCAPS_WFOG);
    }
    for (const DDPIXELFORMAT& f : profile.textureFormats) {
        // Only formats that GL can store are listed, so a format picked through EnumTextureFormats
        // is one this device can hold.
        if (DxGLCanHold(f)) {
            m_textureFormats.push_back(f);
        }
    }
    m_slotUsed.assign(size_t(m_caps.dwMaxActiveLights), false);

    // Direct3D's defaults, including those the engine never sets.
    m_states[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    // Depth testing starts on only if the target already has a z-buffer attached at this moment.
    m_states[D3DRENDERSTATE_ZENABLE] = target->AttachedZBuffer() != nullptr ? D3DZB_TRUE : D3DZB_FALSE;
    m_states[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    m_states[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    m_states[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    m_states[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    m_states[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    m_states[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    m_states[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    m_states[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    m_states[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    // These two states are floats, so the bits of 1.0 are stored; a plain 1 would read back as a
    // tiny denormal number.
    m_states[D3DRENDERSTATE_FOGEND] = D3DFloatBits(1.0f);
    m_states[D3DRENDERSTATE_FOGDENSITY] = D3DFloatBits(1.0f);
    m_states[D3DRENDERSTATE_STENCILFAIL] = D3DSTENCILOP_KEEP;
    m_states[D3DRENDERSTATE_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    m_states[D3DRENDERSTATE_STENCILPASS] = D3DSTENCILOP_KEEP;
    m_states[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
    m_states[D3DRENDERSTATE_STENCILMASK] = 0xFFFFFFFF;
    m_states[D3DRENDERSTATE_STENCILWRITEMASK] = 0xFFFFFFFF;
    m_states[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    m_states[D3DRENDERSTATE_CLIPPING] = TRUE;
    m_states[D3DRENDERSTATE_LIGHTING] = TRUE;
    m_states[D3DRENDERSTATE_COLORVERTEX] = TRUE;
    m_states[D3DRENDERSTATE_LOCALVIEWER] = TRUE;
    m_states[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    m_states[D3DRENDERSTATE_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    m_states[D3DRENDERSTATE_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_states[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    for (DWORD s = 0; s < kStages; ++s) {
        DWORD* t = m_stage[s];
        // Stage 0 starts as texture times diffuse and the later stages start disabled, so
        // ActiveStages returns 1 for a fresh device when its caps allow a stage.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the coordinate set of its own number unless told otherwise.
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_ADDRESS] = t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        t[D3DTSS_MINFILTER] = D3DTFN_POINT;
        t[D3DTSS_MIPFILTER] = D3DTFP_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        m_texture[s] = Identity();
    }
    m_material.diffuse = {1, 1, 1, 1};
    m_viewport = D3DVIEWPORT7{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};

    gl.glGenSamplers(GLsizei(kStages), m_samplers);
    // What an empty stage reads: opaque black.
    const uint8_t black[4] = {0, 0, 0, 255};
    gl.glGenTextures(1, &m_black);
    gl.glBindTexture(GL_TEXTURE_2D, m_black);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    // The texture has a single level. Limiting it to level 0 keeps it complete even under a
    // sampler that asks for mipmaps; an incomplete texture would not be sampled as black.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    ApplyAll();
    // ApplyAll has just put this device's state in the context, so the next setter need not send
    // it all again.
    g_active = this;
}

// The GL objects go first, while the context is still held; the reference to the context itself
// goes last.
DxDevice::~DxDevice()
{
    const DxGL& gl = DxGLApi();
    gl.glDeleteSamplers(GLsizei(kStages), m_samplers);
    gl.glDeleteTextures(1, &m_black);
    // Without this, a later device allocated at the same address would be taken for the active one
    // and would skip sending its state.
    if (g_active == this) {
        g_active = nullptr;
    }
    for (DxSurface*& t : m_textures) {
        if (t != nullptr) {
            t->Release();
        }
    }
    m_target->Release();
    m_direct3D->Release();
    DxGLRelease();
}

// Cheap when the device is already current, which is the usual case with one device. After a
// switch, or after DxGLForgetState, it sends everything.
void DxDevice::Activate()
{
    if (g_active != this) {
        ApplyAll();
        g_active = this;
    }
}

// Asks for the framebuffer each time instead of keeping its name, since it belongs to the
// surface's GL copy and not to the device.
void DxDevice::BindTarget()
{
    const DxGL& gl = DxGLApi();
    DxGLSurface& copy = DxGLSurfaceOf(m_target);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, DxGLFramebuffer(m_target, copy));
}

// Sends the complete state, assuming nothing about what the context held before. Stages and
// material are only marked dirty at the end and follow with the next draw that needs them. Used at
// creation, on a switch of device and on a new render target.
void DxDevice::ApplyAll()
{
    const DxGL& gl = DxGLApi();
    BindTarget();
    // A target without alpha keeps GL's alpha at 1, so DESTALPHA reads opaque.
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, TargetHasAlpha() ? GL_TRUE : GL_FALSE);
    // GL starts with dithering on, which would alter the stored colours on low-depth targets.
    gl.glDisable(GL_DITHER);
    if (gl.glClipControl != nullptr) {
        // Direct3D clips depth to 0..w, GL by default to -w..w. With clip control GL takes
        // Direct3D's range directly; without it, ApplyProjection and Draw convert z themselves, so
        // all three must agree on this test.
        gl.glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    // Flat shading in Direct3D takes the colour of a triangle's first vertex; GL's default takes
    // the last.
    gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Direct3D adds specular light after the texture stages. With GL's default single colour it
    // would be added before them and be darkened by the texture.
    gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    // Fog always comes from a coordinate that Draw supplies with each vertex, so GL's own
    // depth-based fog is never used and range fog fits the same path.
    gl.glFogi(GL_FOG_COORD_SRC, GL_FOG_COORD);
    gl.glFogi(GL_FOG_MODE, GL_LINEAR);
    // Stays on for good: a GL clear ignores the viewport and is limited only by the scissor
    // rectangle, which ApplyProjection keeps equal to the viewport.
    gl.glEnable(GL_SCISSOR_TEST);
    for (DWORD s = 0; s < kStages && GLint(s) < gl.maxTextureUnits; ++s) {
        gl.glActiveTexture(GL_TEXTURE0 + s);
        gl.glBindSampler(s, m_samplers[s]);
        // Camera-space positions: the eye planes pick x, y, z (set under an
        // identity modelview, so they stay in eye space).
        static const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glTexGenfv(GL_S, GL_EYE_PLANE, planes[0]);
        gl.glTexGenfv(GL_T, GL_EYE_PLANE, planes[1]);
        gl.glTexGenfv(GL_R, GL_EYE_PLANE, planes[2]);
    }
    // Goes through all numbers, used or not; those without a case in ApplyRenderState fall through
    // harmlessly.
    for (DWORD state = 0; state < D3DRENDERSTATE_COUNT; ++state) {
        ApplyRenderState(state);
    }
    ApplyProjection();
    ApplyLights();
    ApplyModelview();
    m_stagesDirty = true;
    m_materialDirty = true;
}

// Sends the viewport, the scissor rectangle and the projection together, since the half-pixel
// shift depends on the viewport's size. GL multiplies each new matrix on the right, so the call
// made last acts on a vertex first: projection, depth conversion, flip, then shift.
void DxDevice::ApplyProjection()
{
    const DxGL& gl = DxGLApi();
    const D3DVIEWPORT7& v = m_viewport;
    // The y offset is passed unflipped: the image is drawn upside down, so GL's row 0 is the top
    // row of the surface.
    gl.glViewport(GLint(v.dwX), GLint(v.dwY), GLsizei(v.dwWidth), GLsizei(v.dwHeight));
    gl.glScissor(GLint(v.dwX), GLint(v.dwY), GLsizei(v.dwWidth), GLsizei(v.dwHeight));
    gl.glDepthRange(v.dvMinZ, v.dvMaxZ);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    const float w = v.dwWidth > 0 ? float(v.dwWidth) : 1.0f;
    const float h = v.dwHeight > 0 ? float(v.dwHeight) : 1.0f;
    // Clip space is 2 units wide over w pixels, so half a pixel is 1/w: for a width of 640 that is
    // 1/640. A translation here is multiplied by the vertex's w, so it is still half a pixel after
    // the perspective divide. It comes after the flip, so y also moves towards higher memory rows.
    gl.glTranslatef(1.0f / w, 1.0f / h, 0.0f);
    gl.glScalef(1.0f, -1.0f, 1.0f);
    if (gl.glClipControl == nullptr) {
        // Clip z from [0, w] to GL's [-w, w].
        gl.glTranslatef(0.0f, 0.0f, -1.0f);
        // Acts before the translation above: z becomes 2z - w. At w = 1, depth 0 goes to -1, 0.25
        // to -0.5 and 1 to 1.
        gl.glScalef(1.0f, 1.0f, 2.0f);
    }
    gl.glMultMatrixf(Floats(m_projection));
    // The matrix helpers leave modelview selected, so code that loads a matrix next does not
    // overwrite the projection.
    gl.glMatrixMode(GL_MODELVIEW);
}

// Loading the view and multiplying by the world makes GL apply the world first, as Direct3D does.
// Needed after a change of either matrix and after any code that loaded something else into
// modelview.
void DxDevice::ApplyModelview()
{
    const DxGL& gl = DxGLApi();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(Floats(m_view));
    gl.glMultMatrixf(Floats(m_world));
}

// Sends all lights that own a slot and switches off the slots that are free. GL transforms a
// position or direction by the modelview matrix at the moment it is set, so the view alone must be
// loaded meanwhile; with the world included, lights would move with the object being drawn.
void DxDevice::ApplyLights()
{
    const DxGL& gl = DxGLApi();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(Floats(m_view));
    for (auto& [index, l] : m_lights) {
        // A light without a slot is disabled; its values wait in the map.
        if (l.slot < 0) {
            continue;
        }
        const GLenum n = GLenum(GL_LIGHT0 + l.slot);
        const D3DLIGHT7& d = l.light;
        gl.glLightfv(n, GL_DIFFUSE, &d.dcvDiffuse.r);
        gl.glLightfv(n, GL_SPECULAR, &d.dcvSpecular.r);
        gl.glLightfv(n, GL_AMBIENT, &d.dcvAmbient.r);
        if (d.dltType == D3DLIGHT_DIRECTIONAL) {
            // GL names where the light comes from, Direct3D where it goes.
            const float position[4] = {-d.dvDirection.x, -d.dvDirection.y, -d.dvDirection.z, 0.0f};
            gl.glLightfv(n, GL_POSITION, position);
        } else {
            const float position[4] = {d.dvPosition.x, d.dvPosition.y, d.dvPosition.z, 1.0f};
            gl.glLightfv(n, GL_POSITION, position);
        }
        // Three zero factors would make the divisor 0. They are read as no falloff at all, which
        // is GL's 1, 0, 0.
        const bool noAttenuation = d.dvAttenuation0 == 0 && d.dvAttenuation1 == 0 && d.dvAttenuation2 == 0;
        const bool positional = d.dltType != D3DLIGHT_DIRECTIONAL;
        gl.glLightf(n, GL_CONSTANT_ATTENUATION, !positional || noAttenuation ? 1.0f : d.dvAttenuation0);
        gl.glLightf(n, GL_LINEAR_ATTENUATION, !positional || noAttenuation ? 0.0f : d.dvAttenuation1);
        gl.glLightf(n, GL_QUADRATIC_ATTENUATION, !positional || noAttenuation ? 0.0f : d.dvAttenuation2);
        if (d.dltType == D3DLIGHT_SPOT) {
            const float direction[3] = {d.dvDirection.x, d.dvDirection.y, d.dvDirection.z};
            gl.glLightfv(n, GL_SPOT_DIRECTION, direction);
            // Direct3D gives the full angle of the cone in radians, GL wants the half angle in
            // degrees. A phi of 1.0472 gives 0.5236, which is sent as 30. The limit of a quarter
            // turn is the largest spot cutoff GL takes.
            const float outer = std::clamp(d.dvPhi * 0.5f, 0.0f, 1.5707963f);
            // Kept within the outer cone, so a theta wider than phi acts as a hard edge.
            const float inner = std::clamp(d.dvTheta * 0.5f, 0.0f, outer);
            gl.glLightf(n, GL_SPOT_CUTOFF, outer * 57.2957795f);
            // Equal cones cut off hard; otherwise the falloff halves the light
            // midway between the inner and the outer cone.
            float exponent = 0.0f;
            if (inner < outer) {
                const float mid = std::cos((inner + outer) * 0.5f);
                // GL dims by the cosine raised to the exponent, so the exponent that gives half at
                // the middle angle is log(0.5) / log(cos(mid)). With cones of 20 and 30 degrees,
                // mid is 25, its cosine 0.906 and the exponent about 7. The tests keep log away
                // from 0 and from a cosine of 1, whose log would divide by zero.
                exponent = mid > 0.0f && mid < 1.0f ? std::log(0.5f) / std::log(mid) : 0.0f;
            }
            // GL refuses exponents above 128, which very narrow cones would exceed.
            gl.glLightf(n, GL_SPOT_EXPONENT, std::clamp(exponent, 0.0f, 128.0f));
        } else {
            // 180 is GL's special value for a light without a cone. It must be sent explicitly
            // because the slot may have held a spot light before.
            gl.glLightf(n, GL_SPOT_CUTOFF, 180.0f);
            gl.glLightf(n, GL_SPOT_EXPONENT, 0.0f);
        }
        gl.glEnable(n);
    }
    // Covers lights just disabled as well as lights that another device left on in these slots.
    for (size_t slot = 0; slot < m_slotUsed.size(); ++slot) {
        if (!m_slotUsed[slot]) {
            gl.glDisable(GLenum(GL_LIGHT0 + slot));
        }
    }
    // Puts the world matrix back, which the view-only matrix above had displaced.
    ApplyModelview();
}

// Called from Draw only for lit vertices while the material is dirty, so unlit draws leave the
// flag set for a later one.
void DxDevice::ApplyMaterial()
{
    const DxGL& gl = DxGLApi();
    // While colour material is on, GL ignores glMaterial for the colours it
    // tracks: a material sent after a vertex-lit draw would keep that draw's
    // colours. The draw turns it on again where its vertices feed it.
    gl.glDisable(GL_COLOR_MATERIAL);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m_material.diffuse.r);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m_material.ambient.r);
    const float none[4] = {0, 0, 0, 1};
    const bool specular = m_states[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
    // GL has no switch for specular lighting, so a black specular colour stands in for
    // SPECULARENABLE being off. That is why changing that state marks the material dirty.
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &m_material.specular.r : none);
    gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m_material.emissive.r);
    // The range GL accepts for shininess; a larger power would be refused and the old value kept.
    gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m_material.power, 0.0f, 128.0f));
    m_materialDirty = false;
}

// Sends one state from m_states, so the new value has to be stored before the call. States that GL
// sets in one call share a case and are sent as a group, whichever of them changed.
void DxDevice::ApplyRenderState(DWORD state)
{
    const DxGL& gl = DxGLApi();
    const DWORD* s = m_states;
    // Looked up on each call because the answer depends on the target, not on the state: without
    // an attached z-buffer, depth and stencil tests stay off whatever the caller set.
    const bool hasZ = m_target->AttachedZBuffer() != nullptr;
    const bool hasStencil = hasZ && m_target->AttachedZBuffer()->Format().dwStencilBitDepth > 0;
    auto enable = [&](GLenum cap, bool on) { on ? gl.glEnable(cap) : gl.glDisable(cap); };
    switch (state) {
    case D3DRENDERSTATE_ZENABLE:
        // No w-buffer is offered: USEW acts as TRUE.
        enable(GL_DEPTH_TEST, hasZ && s[state] != D3DZB_FALSE);
        break;
    case D3DRENDERSTATE_ZWRITEENABLE:
        // Also called by Clear, to undo the mask it had opened.
        gl.glDepthMask(s[state] != FALSE ? GL_TRUE : GL_FALSE);
        break;
    case D3DRENDERSTATE_ZFUNC:
        gl.glDepthFunc(CompareFunc(s[state]));
        break;
    case D3DRENDERSTATE_FILLMODE:
        gl.glPolygonMode(GL_FRONT_AND_BACK, s[state] == D3DFILL_POINT       ? GL_POINT
                                            : s[state] == D3DFILL_WIREFRAME ? GL_LINE
                                                                            : GL_FILL);
        break;
    case D3DRENDERSTATE_SHADEMODE:
        gl.glShadeModel(s[state] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        break;
    case D3DRENDERSTATE_CULLMODE:
        // Drawn upside down, a clockwise triangle on screen turns
        // counter-clockwise in GL's terms.
        enable(GL_CULL_FACE, s[state] == D3DCULL_CW || s[state] == D3DCULL_CCW);
        gl.glCullFace(GL_BACK);
        // The pixels removed are GL's back faces, so front is set to the winding to keep:
        // D3DCULL_CCW removes what is counter-clockwise on screen, which is clockwise in the
        // flipped image, and keeps counter-clockwise.
        gl.glFrontFace(s[state] == D3DCULL_CW ? GL_CW : GL_CCW);
        break;
    case D3DRENDERSTATE_ALPHATESTENABLE:
        enable(GL_ALPHA_TEST, s[state] != FALSE);
        break;
    case D3DRENDERSTATE_ALPHAFUNC:
    case D3DRENDERSTATE_ALPHAREF:
        // Only the low byte of the reference counts: 128 becomes about 0.502. GL compares alpha
        // with it in the same direction as Direct3D, the fragment on the left.
        gl.glAlphaFunc(CompareFunc(s[D3DRENDERSTATE_ALPHAFUNC]), float(s[D3DRENDERSTATE_ALPHAREF] & 0xFF) / 255.0f);
        break;
    case D3DRENDERSTATE_ALPHABLENDENABLE:
        enable(GL_BLEND, s[state] != FALSE);
        break;
    case D3DRENDERSTATE_SRCBLEND:
    case D3DRENDERSTATE_DESTBLEND: {
        DWORD source = s[D3DRENDERSTATE_SRCBLEND];
        DWORD dest = s[D3DRENDERSTATE_DESTBLEND];
        // The two BOTH values given as source set both factors and override the destination state.
        // The locals are changed, not m_states, so GetRenderState still returns what was set.
        if (source == D3DBLEND_BOTHSRCALPHA) {
            source = D3DBLEND_SRCALPHA;
            dest = D3DBLEND_INVSRCALPHA;
        } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
            source = D3DBLEND_INVSRCALPHA;
            dest = D3DBLEND_SRCALPHA;
        }
        gl.glBlendFunc(BlendFactor(source), BlendFactor(dest));
        break;
    }
    case D3DRENDERSTATE_FOGENABLE:
        enable(GL_FOG, s[state] != FALSE);
        break;
    case D3DRENDERSTATE_FOGCOLOR: {
        float c[4];
        Color(s[state], c);
        gl.glFogfv(GL_FOG_COLOR, c);
        break;
    }
    case D3DRENDERSTATE_FOGSTART:
        // Draw borrows GL's fog start and end for pre-transformed vertices and sends these two
        // states again afterwards.
        gl.glFogf(GL_FOG_START, AsFloat(s[state]));
        break;
    case D3DRENDERSTATE_FOGEND:
        gl.glFogf(GL_FOG_END, AsFloat(s[state]));
        break;
    case D3DRENDERSTATE_STENCILENABLE:
        enable(GL_STENCIL_TEST, hasStencil && s[state] != FALSE);
        break;
    case D3DRENDERSTATE_STENCILFUNC:
    case D3DRENDERSTATE_STENCILREF:
    case D3DRENDERSTATE_STENCILMASK:
        gl.glStencilFunc(CompareFunc(s[D3DRENDERSTATE_STENCILFUNC]), GLint(s[D3DRENDERSTATE_STENCILREF]),
                         s[D3DRENDERSTATE_STENCILMASK]);
        break;
    case D3DRENDERSTATE_STENCILFAIL:
    case D3DRENDERSTATE_STENCILZFAIL:
    case D3DRENDERSTATE_STENCILPASS:
        gl.glStencilOp(StencilOp(s[D3DRENDERSTATE_STENCILFAIL]), StencilOp(s[D3DRENDERSTATE_STENCILZFAIL]),
                       StencilOp(s[D3DRENDERSTATE_STENCILPASS]));
        break;
    case D3DRENDERSTATE_STENCILWRITEMASK:
        gl.glStencilMask(s[state]);
        break;
    case D3DRENDERSTATE_LIGHTING:
        // Draw switches lighting off for pre-transformed vertices and calls this case to restore
        // it.
        enable(GL_LIGHTING, s[state] != FALSE);
        break;
    case D3DRENDERSTATE_AMBIENT: {
        float c[4];
        Color(s[state], c);
        gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
        break;
    }
    case D3DRENDERSTATE_LOCALVIEWER:
        gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s[state] != FALSE ? 1 : 0);
        break;
    case D3DRENDERSTATE_NORMALIZENORMALS:
        enable(GL_NORMALIZE, s[state] != FALSE);
        break;
    case D3DRENDERSTATE_SPECULARENABLE:
        // No GL call here: the specular colour is chosen in ApplyMaterial.
        m_materialDirty = true;
        break;
    case D3DRENDERSTATE_TEXTUREFACTOR:
        // The factor is a constant colour of each GL unit, so ApplyStages sends it.
        m_stagesDirty = true;
        break;
    // The vertex colour sources, COLORVERTEX and range fog also arrive here; Draw reads them from
    // m_states when it sets up its arrays.
    default:
        // The rest (dither, stipple, anti-aliasing, colour keys, wrapping,
        // table fog) has no effect here beyond being kept.
        break;
    }
}

// Loads one stage's texture matrix, rebuilt so that GL's fixed (s, t, r, q) handling gives
// Direct3D's result. pair tells whether the coordinates entering the matrix are two floats; it
// depends on the vertex format, so Draw calls this again for stages that use a transform.
void DxDevice::ApplyTextureMatrix(DWORD s, bool pair)
{
    const DxGL& gl = DxGLApi();
    const DWORD* t = m_stage[s];
    gl.glActiveTexture(GL_TEXTURE0 + s);
    // The texture transform, in Direct3D's terms: a row vector of the
    // coordinates (u, v, 1, 0 for a pair; u, v, w, 1 or x, y, z, 1 for
    // three) times the matrix; the count keeps outputs, PROJECTED divides by
    // the last one kept.
    const DWORD flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte is the number of outputs, and the projection flag sits above it. A count of 0
    // means that no transform is wanted, whatever matrix is stored.
    const DWORD count = flags & 0xFF;
    gl.glMatrixMode(GL_TEXTURE);
    if (count == 0) {
        gl.glLoadIdentity();
    } else {
        const float* in = Floats(m_texture[s]);
        D3DMATRIX g{};
        float* out = &g._11;
        // The input component that is the constant 1.
        const int one = pair ? 2 : 3;
        for (int row = 0; row < 4; ++row) {
            out[row * 4 + 0] = in[row * 4 + 0];
            out[row * 4 + 1] = in[row * 4 + 1];
            out[row * 4 + 2] = in[row * 4 + 2];
            // GL always divides by q. With projection, q takes the column of the last output kept:
            // for a count of 3 that is column 2. Without it, q is built to be exactly 1, by taking
            // only the row of the constant input, so the division changes nothing.
            out[row * 4 + 3] = (flags & D3DTTFF_PROJECTED) != 0 ? in[row * 4 + std::min<DWORD>(count, 4) - 1]
                                                                : (row == one ? 1.0f : 0.0f);
        }
        if (pair) {
            // GL hands a pair as (u, v, 0, 1); Direct3D's is (u, v, 1, 0).
            D3DMATRIX swap{};
            // As a row vector, (u, v, 0, 1) times this matrix is (u, v, 1, 0): the last two
            // components change places. It goes on the left so that it acts before the caller's
            // matrix.
            swap._11 = swap._22 = 1.0f;
            swap._34 = 1.0f;
            swap._43 = 1.0f;
            g = Multiply(swap, g);
        }
        gl.glLoadMatrixf(Floats(g));
    }
    gl.glMatrixMode(GL_MODELVIEW);
}

// Direct3D's stages form a chain that ends at the first disabled colour operation; later stages do
// not count even if they are set. With stages 0 and 1 modulating, 2 disabled and 3 modulating, the
// result is 2. The device's own stage limit also ends the chain.
DWORD DxDevice::ActiveStages() const
{
    DWORD n = 0;
    while (n < m_caps.wMaxTextureBlendStages && n < kStages && m_stage[n][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        ++n;
    }
    return n;
}

// Translates all texture stages into GL's combiner units: texture, colour and alpha operations,
// sampler, coordinate generation and matrix. It sends everything and then clears the dirty flag.
// Draw finishes the job, because coordinate arrays and some matrices depend on the vertex format.
void DxDevice::ApplyStages()
{
    const DxGL& gl = DxGLApi();
    const DWORD active = ActiveStages();
    float factor[4];
    Color(m_states[D3DRENDERSTATE_TEXTUREFACTOR], factor);
    auto source = [](DWORD arg) -> GLint {
        switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_TEXTURE:
            return GL_TEXTURE;
        case D3DTA_DIFFUSE:
            return GL_PRIMARY_COLOR;
        case D3DTA_TFACTOR:
            return GL_CONSTANT;
        default:
            // Covers D3DTA_CURRENT. On unit 0 GL defines the previous result as the primary
            // colour, which agrees with Direct3D, where CURRENT in the first stage is the diffuse
            // colour.
            return GL_PREVIOUS;
        }
    };
    // One combiner: colour (alpha false) or alpha of a stage.
    auto combine = [&](DWORD op, DWORD arg1, DWORD arg2, bool alpha) {
        const GLenum mode = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                               GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
        const GLenum operand[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                                   GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                                   GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
        const GLint plain = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
        float scale = 1.0f;
        // The starting point is a plain product, so D3DTOP_MODULATE needs no case and an operation
        // without one is also drawn as a product.
        GLint how = GL_MODULATE;
        DWORD a = arg1;
        DWORD b = arg2;
        switch (op) {
        case D3DTOP_SELECTARG1:
            // GL_REPLACE looks only at the first argument, so selecting the second one means
            // moving it into first place.
            how = GL_REPLACE;
            break;
        case D3DTOP_SELECTARG2:
            how = GL_REPLACE;
            a = arg2;
            break;
        case D3DTOP_MODULATE2X:
            // GL multiplies the combined result by this scale and then clamps it, so 0.5 times
            // 0.75 under MODULATE2X gives 0.75.
            scale = 2.0f;
            break;
        case D3DTOP_MODULATE4X:
            scale = 4.0f;
            break;
        case D3DTOP_ADD:
            how = GL_ADD;
            break;
        case D3DTOP_BLENDTEXTUREALPHA:
            // GL computes arg0 * arg2 + arg1 * (1 - arg2). With the texture's alpha as the third
            // argument this is Direct3D's blend: at alpha 0.25 the result is a quarter of the
            // first argument and three quarters of the second.
            how = GL_INTERPOLATE;
            break;
        // Only the alpha half reaches this case: a disabled colour operation ends the chain in
        // ActiveStages, and the stage is not combined at all.
        case D3DTOP_DISABLE:
            // Alpha without an operation of its own passes on what came in.
            how = GL_REPLACE;
            a = D3DTA_CURRENT;
            break;
        default:
            break;
        }
        // Argument modifiers: the complement, or (for colour) the alpha in
        // every channel.
        auto modified = [&](DWORD arg) -> GLint {
            const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
            // GL's alpha combiner accepts only alpha operands, so alpha takes this branch with or
            // without the replicate flag.
            if (alpha || (arg & D3DTA_ALPHAREPLICATE) != 0) {
                return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
            }
            return complement ? GL_ONE_MINUS_SRC_COLOR : plain;
        };
        gl.glTexEnvi(GL_TEXTURE_ENV, mode, how);
        gl.glTexEnvi(GL_TEXTURE_ENV, src[0], source(a));
        gl.glTexEnvi(GL_TEXTURE_ENV, src[1], source(b));
        gl.glTexEnvi(GL_TEXTURE_ENV, operand[0], modified(a));
        gl.glTexEnvi(GL_TEXTURE_ENV, operand[1], modified(b));
        // The third argument is read only by GL_INTERPOLATE. Setting it each time is harmless and
        // spares a special case.
        gl.glTexEnvi(GL_TEXTURE_ENV, src[2], GL_TEXTURE);
        gl.glTexEnvi(GL_TEXTURE_ENV, operand[2], GL_SRC_ALPHA);
        // Sent even when it is 1, so that a 2x or 4x from an earlier setup does not linger on the
        // unit.
        gl.glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    };
    for (DWORD s = 0; s < kStages && GLint(s) < gl.maxTextureUnits; ++s) {
        gl.glActiveTexture(GL_TEXTURE0 + s);
        if (s >= active) {
            // An enabled unit would go on altering the colour, and generated coordinates would
            // stay on for the next use, so both are switched off beyond the end of the chain.
            gl.glDisable(GL_TEXTURE_2D);
            gl.glDisable(GL_TEXTURE_GEN_S);
            gl.glDisable(GL_TEXTURE_GEN_T);
            gl.glDisable(GL_TEXTURE_GEN_R);
            continue;
        }
        const DWORD* t = m_stage[s];
        gl.glEnable(GL_TEXTURE_2D);
        DxSurface* texture = m_textures[s];
        if (texture != nullptr) {
            DxGLSurface& copy = DxGLSurfaceOf(texture);
            // The upload comes before the bind, so whatever it binds on this unit, the stage's own
            // texture is what stays there.
            DxGLUpload(texture, copy);
            gl.glBindTexture(GL_TEXTURE_2D, copy.texture);
        } else {
            gl.glBindTexture(GL_TEXTURE_2D, m_black);
        }
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        combine(t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], false);
        combine(t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], true);

        const GLuint sampler = m_samplers[s];
        auto address = [](DWORD a) -> GLint {
            switch (a) {
            case D3DTADDRESS_MIRROR:
                return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP:
                return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER:
                return GL_CLAMP_TO_BORDER;
            default:
                // Wrapping is the default of a stage and also the answer for unknown address
                // modes.
                return GL_REPEAT;
            }
        };
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(t[D3DTSS_ADDRESSU]));
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(t[D3DTSS_ADDRESSV]));
        float border[4];
        Color(t[D3DTSS_BORDERCOLOR], border);
        gl.glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        // Anything but POINT counts as linear, so an anisotropic setting filters at least
        // linearly.
        const bool linearMin = t[D3DTSS_MINFILTER] != D3DTFN_POINT;
        // GL packs both choices into one value: the filter within a level and the step between
        // levels. Linear minification with point mip filtering becomes GL_LINEAR_MIPMAP_NEAREST;
        // with mip filtering off the plain filter is used and only the base level is read.
        GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (t[D3DTSS_MIPFILTER] == D3DTFP_POINT) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        } else if (t[D3DTSS_MIPFILTER] == D3DTFP_LINEAR) {
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        }
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                               t[D3DTSS_MAGFILTER] == D3DTFG_POINT ? GL_NEAREST : GL_LINEAR);

        // Coordinates: a vertex set, or generated in camera space.
        const DWORD generate = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
        const bool generated = generate == D3DTSS_TCI_CAMERASPACEPOSITION ||
                               generate == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ||
                               generate == D3DTSS_TCI_CAMERASPACENORMAL;
        // If nothing is generated this yields the reflection mode, which has no effect because the
        // three enables below are off.
        const GLint texgen = generate == D3DTSS_TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                             : generate == D3DTSS_TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP
                                                                        : GL_REFLECTION_MAP;
        for (GLenum coord : {GL_S, GL_T, GL_R}) {
            gl.glTexGeni(coord, GL_TEXTURE_GEN_MODE, texgen);
        }
        for (GLenum cap : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) {
            generated ? gl.glEnable(cap) : gl.glDisable(cap);
        }
        // The vertex format is not known yet, so a pair is assumed. For a stage with a transform,
        // Draw corrects this for each draw.
        ApplyTextureMatrix(s, true);
    }
    m_stagesDirty = false;
}

HRESULT DxDevice::GetCaps(D3DDEVICEDESC7* desc)
{
    return DxCall(
        "IDirect3DDevice7::GetCaps", [] { return std::string(); },
        [&]() -> HRESULT {
            if (desc == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *desc = m_caps;
            return D3D_OK;
        });
}

HRESULT DxDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context)
{
    return DxCall(
        "IDirect3DDevice7::EnumTextureFormats", [] { return std::string(); },
        [&]() -> HRESULT {
            if (callback == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            // The callback receives a copy, so it cannot change the device's list. A cancel only
            // ends the listing; the call still succeeds.
            for (const DDPIXELFORMAT& f : m_textureFormats) {
                DDPIXELFORMAT copy = f;
                if (callback(&copy, context) == D3DENUMRET_CANCEL) {
                    break;
                }
            }
            return D3D_OK;
        });
}

// The scene is only a flag here: Draw refuses to work outside one, while Clear and the setters do
// not ask. Scenes do not nest.
HRESULT DxDevice::BeginScene()
{
    return DxCall(
        "IDirect3DDevice7::BeginScene", [] { return std::string(); },
        [&]() -> HRESULT {
            if (m_inScene) {
                return D3DERR_SCENE_IN_SCENE;
            }
            m_inScene = true;
            return D3D_OK;
        });
}

HRESULT DxDevice::EndScene()
{
    return DxCall(
        "IDirect3DDevice7::EndScene", [] { return std::string(); },
        [&]() -> HRESULT {
            if (!m_inScene) {
                return D3DERR_SCENE_NOT_IN_SCENE;
            }
            m_inScene = false;
            // Hands the queued commands to the driver without waiting for them to finish.
            DxGLApi().glFlush();
            return D3D_OK;
        });
}

// The caller receives a reference of its own and has to release it; GetRenderTarget and GetTexture
// work the same way.
HRESULT DxDevice::GetDirect3D(IDirect3D7** direct3D)
{
    return DxCall(
        "IDirect3DDevice7::GetDirect3D", [] { return std::string(); },
        [&]() -> HRESULT {
            if (direct3D == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            m_direct3D->AddRef();
            *direct3D = m_direct3D;
            return D3D_OK;
        });
}

HRESULT DxDevice::SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags)
{
    return DxCall(
        "IDirect3DDevice7::SetRenderTarget", [&] { return PlatFormat("%s, 0x%X", surface ? "surface" : "null", flags); },
        [&]() -> HRESULT {
            DxSurface* target = DxSurface::From(surface);
            // The surface must have been created for 3D drawing. A null surface is refused too, so
            // the device always has a target.
            if (target == nullptr || (target->Caps() & DDSCAPS_3DDEVICE) == 0) {
                return DDERR_INVALIDPARAMS;
            }
            Activate();
            // The new reference is taken before the old one is dropped. When the caller sets the
            // present target again, the other order could delete it in between.
            target->AddRef();
            m_target->Release();
            m_target = target;
            // The viewport follows the new target, as Direct3D sets it.
            m_viewport = D3DVIEWPORT7{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
            // Not just the framebuffer changes: the alpha mask, the depth and stencil switches and
            // the projection all depend on the target.
            ApplyAll();
            return D3D_OK;
        });
}

HRESULT DxDevice::GetRenderTarget(IDirectDrawSurface7** surface)
{
    return DxCall(
        "IDirect3DDevice7::GetRenderTarget", [] { return std::string(); },
        [&]() -> HRESULT {
            if (surface == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            m_target->AddRef();
            *surface = m_target;
            return D3D_OK;
        });
}

// Clears the given rectangles, or the whole viewport when count is 0. GL's clear obeys the write
// masks and the scissor rectangle, so the masks are opened first, the scissor set for each
// rectangle, and both put back afterwards.
HRESULT DxDevice::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil)
{
    return DxCall(
        "IDirect3DDevice7::Clear",
        [&] { return PlatFormat("%u, 0x%X, 0x%08X, %g, %u", count, flags, color, double(z), stencil); },
        [&]() -> HRESULT {
            if (count > 0 && rects == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            Activate();
            const DxGL& gl = DxGLApi();
            DxSurface* zSurface = m_target->AttachedZBuffer();
            // What the target lacks is left out; the rest is cleared.
            if (zSurface == nullptr) {
                flags &= ~(D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
            } else if (zSurface->Format().dwStencilBitDepth == 0) {
                flags &= ~D3DCLEAR_STENCIL;
            }
            GLbitfield mask = 0;
            if ((flags & D3DCLEAR_TARGET) != 0) {
                float c[4];
                Color(color, c);
                // A target without alpha reads as opaque to blending.
                if ((m_target->Format().dwFlags & DDPF_ALPHAPIXELS) == 0) {
                    c[3] = 1.0f;
                }
                gl.glClearColor(c[0], c[1], c[2], c[3]);
                // Alpha is opened as well, so that the 1 chosen above reaches a target whose alpha
                // is masked off during drawing.
                gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                mask |= GL_COLOR_BUFFER_BIT;
            }
            if ((flags & D3DCLEAR_ZBUFFER) != 0) {
                // GL writes the depth as given, so it is limited to the range that a depth buffer
                // holds.
                gl.glClearDepth(std::clamp(z, 0.0f, 1.0f));
                gl.glDepthMask(GL_TRUE);
                mask |= GL_DEPTH_BUFFER_BIT;
            }
            if ((flags & D3DCLEAR_STENCIL) != 0) {
                gl.glClearStencil(GLint(stencil));
                gl.glStencilMask(0xFFFFFFFF);
                mask |= GL_STENCIL_BUFFER_BIT;
            }
            // If the target lacks everything that was asked for, there is nothing to do and the
            // call still succeeds.
            if (mask != 0) {
                const D3DVIEWPORT7& v = m_viewport;
                const D3DRECT whole{LONG(v.dwX), LONG(v.dwY), LONG(v.dwX + v.dwWidth), LONG(v.dwY + v.dwHeight)};
                const DWORD n = count == 0 ? 1 : count;
                for (DWORD i = 0; i < n; ++i) {
                    const D3DRECT r = count == 0 ? whole : rects[i];
                    // Rectangles are cut to the viewport. In a 640 by 480 viewport at the origin,
                    // one from (600, 400) to (700, 500) becomes (600, 400) to (640, 480), a
                    // scissor box of 40 by 80.
                    const LONG x1 = std::max(r.x1, whole.x1);
                    const LONG y1 = std::max(r.y1, whole.y1);
                    const LONG x2 = std::min(r.x2, whole.x2);
                    const LONG y2 = std::min(r.y2, whole.y2);
                    // A rectangle outside the viewport, or an inverted one, would give GL a size
                    // of zero or less; a negative size is an error there.
                    if (x2 <= x1 || y2 <= y1) {
                        continue;
                    }
                    gl.glScissor(x1, y1, x2 - x1, y2 - y1);
                    gl.glClear(mask);
                }
                gl.glScissor(GLint(v.dwX), GLint(v.dwY), GLsizei(v.dwWidth), GLsizei(v.dwHeight));
                gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, TargetHasAlpha() ? GL_TRUE : GL_FALSE);
                // These two read the masks back from m_states, so the caller's settings survive
                // the clear.
                ApplyRenderState(D3DRENDERSTATE_ZWRITEENABLE);
                ApplyRenderState(D3DRENDERSTATE_STENCILWRITEMASK);
                // GL has now written the target and the surface's own memory has not followed.
                // Draw sets the same flag.
                DxGLSurfaceOf(m_target).gpuNewer = true;
            }
            return D3D_OK;
        });
}

// World, view and projection go to GL at once. Texture matrices wait for the next draw because
// their GL form depends on the stage flags and the vertex format.
HRESULT DxDevice::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    return DxCall(
        "IDirect3DDevice7::SetTransform", [&] { return PlatFormat("%u", unsigned(state)); },
        [&]() -> HRESULT {
            if (matrix == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            Activate();
            switch (state) {
            case D3DTRANSFORMSTATE_WORLD:
                m_world = *matrix;
                ApplyModelview();
                break;
            case D3DTRANSFORMSTATE_VIEW:
                m_view = *matrix;
                // Lights are given in world space: they go again under the new view.
                ApplyLights();
                break;
            case D3DTRANSFORMSTATE_PROJECTION:
                m_projection = *matrix;
                ApplyProjection();
                break;
            default:
                // The eight texture matrices have consecutive numbers, so the difference from the
                // first is the stage.
                if (state < D3DTRANSFORMSTATE_TEXTURE0 || state > D3DTRANSFORMSTATE_TEXTURE7) {
                    return DDERR_INVALIDPARAMS;
                }
                m_texture[state - D3DTRANSFORMSTATE_TEXTURE0] = *matrix;
                m_stagesDirty = true;
                break;
            }
            return D3D_OK;
        });
}

// Answers from the stored copies and so needs no Activate; a query does not make the device
// current.
HRESULT DxDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    return DxCall(
        "IDirect3DDevice7::GetTransform", [&] { return PlatFormat("%u", unsigned(state)); },
        [&]() -> HRESULT {
            if (matrix == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            switch (state) {
            case D3DTRANSFORMSTATE_WORLD:
                *matrix = m_world;
                return D3D_OK;
            case D3DTRANSFORMSTATE_VIEW:
                *matrix = m_view;
                return D3D_OK;
            case D3DTRANSFORMSTATE_PROJECTION:
                *matrix = m_projection;
                return D3D_OK;
            default:
                if (state < D3DTRANSFORMSTATE_TEXTURE0 || state > D3DTRANSFORMSTATE_TEXTURE7) {
                    return DDERR_INVALIDPARAMS;
                }
                *matrix = m_texture[state - D3DTRANSFORMSTATE_TEXTURE0];
                return D3D_OK;
            }
        });
}

HRESULT DxDevice::SetViewport(D3DVIEWPORT7* viewport)
{
    return DxCall(
        "IDirect3DDevice7::SetViewport",
        [&] {
            return viewport == nullptr ? std::string("null")
                                       : PlatFormat("%u, %u, %u, %u, %g, %g", viewport->dwX, viewport->dwY,
                                                    viewport->dwWidth, viewport->dwHeight,
                                                    double(viewport->dvMinZ), double(viewport->dvMaxZ));
        },
        [&]() -> HRESULT {
            // The sums are made in 64 bits, since an x near the 32-bit limit plus a width would
            // wrap to a small number and pass. The depth test is written as a negated condition so
            // that a NaN, for which all comparisons fail, is refused.
            if (viewport == nullptr || viewport->dwWidth == 0 || viewport->dwHeight == 0 ||
                uint64_t(viewport->dwX) + viewport->dwWidth > m_target->Width() ||
                uint64_t(viewport->dwY) + viewport->dwHeight > m_target->Height() ||
                !(viewport->dvMinZ >= 0.0f && viewport->dvMaxZ <= 1.0f && viewport->dvMinZ <= viewport->dvMaxZ)) {
                return DDERR_INVALIDPARAMS;
            }
            Activate();
            m_viewport = *viewport;
            ApplyProjection();
            return D3D_OK;
        });
}

HRESULT DxDevice::GetViewport(D3DVIEWPORT7* viewport)
{
    return DxCall(
        "IDirect3DDevice7::GetViewport", [] { return std::string(); },
        [&]() -> HRESULT {
            if (viewport == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *viewport = m_viewport;
            return D3D_OK;
        });
}

HRESULT DxDevice::SetMaterial(D3DMATERIAL7* material)
{
    return DxCall(
        "IDirect3DDevice7::SetMaterial", [] { return std::string(); },
        [&]() -> HRESULT {
            if (material == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            // Nothing is sent, so Activate is not needed. The colours reach GL with the next lit
            // draw, and setting several materials between draws costs nothing extra.
            m_material = *material;
            m_materialDirty = true;
            return D3D_OK;
        });
}

HRESULT DxDevice::GetMaterial(D3DMATERIAL7* material)
{
    return DxCall(
        "IDirect3DDevice7::GetMaterial", [] { return std::string(); },
        [&]() -> HRESULT {
            if (material == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *material = m_material;
            return D3D_OK;
        });
}

HRESULT DxDevice::SetLight(DWORD index, D3DLIGHT7* light)
{
    return DxCall(
        "IDirect3DDevice7::SetLight",
        [&] { return PlatFormat("%u, %u", index, light != nullptr ? unsigned(light->dltType) : 0u); },
        [&]() -> HRESULT {
            if (light == nullptr || light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL) {
                return DDERR_INVALIDPARAMS;
            }
            Activate();
            // Creates the entry if the index is new, disabled and without a slot, so a light can
            // be described before it is switched on. For a known index the enabled flag and the
            // slot are kept.
            m_lights[index].light = *light;
            ApplyLights();
            return D3D_OK;
        });
}

HRESULT DxDevice::GetLight(DWORD index, D3DLIGHT7* light)
{
    return DxCall(
        "IDirect3DDevice7::GetLight", [&] { return PlatFormat("%u", index); },
        [&]() -> HRESULT {
            // An index never passed to SetLight or LightEnable has no entry and is an error. find
            // is used because operator[] would create one.
            auto it = m_lights.find(index);
            if (light == nullptr || it == m_lights.end()) {
                return DDERR_INVALIDPARAMS;
            }
            *light = it->second.light;
            return D3D_OK;
        });
}

// Enabling gives the light a free GL slot and disabling returns it. Enabling a light that is
// already on, or disabling one that is off, changes no slot.
HRESULT DxDevice::LightEnable(DWORD index, BOOL enable)
{
    return DxCall(
        "IDirect3DDevice7::LightEnable", [&] { return PlatFormat("%u, %d", index, enable); },
        [&]() -> HRESULT {
            Activate();
            // try_emplace leaves an existing light untouched and reports whether a new one was
            // made.
            auto [it, made] = m_lights.try_emplace(index);
            LightSlot& l = it->second;
            if (made) {
                // A light never set is Direct3D's default: white, straight ahead.
                l.light.dltType = D3DLIGHT_DIRECTIONAL;
                l.light.dcvDiffuse = {1, 1, 1, 0};
                l.light.dvDirection = {0, 0, 1};
            }
            l.enabled = enable != FALSE;
            if (l.enabled && l.slot < 0) {
                // Sparse light indices share GL's few slots.
                for (size_t slot = 0; slot < m_slotUsed.size(); ++slot) {
                    // The lowest free slot is taken. On a fresh device, enabling lights 3, 40 and
                    // 1000 in that order gives them slots 0, 1 and 2.
                    if (!m_slotUsed[slot]) {
                        m_slotUsed[slot] = true;
                        l.slot = int(slot);
                        break;
                    }
                }
                // With all slots taken the light stays off and the call fails, which keeps enabled
                // and slot in step. Nothing changed for GL, so nothing is sent.
                if (l.slot < 0) {
                    l.enabled = false;
                    return DDERR_INVALIDPARAMS;
                }
            } else if (!l.enabled && l.slot >= 0) {
                m_slotUsed[size_t(l.slot)] = false;
                l.slot = -1;
            }
            ApplyLights();
            return D3D_OK;
        });
}

HRESULT DxDevice::GetLightEnable(DWORD index, BOOL* enable)
{
    return DxCall(
        "IDirect3DDevice7::GetLightEnable", [&] { return PlatFormat("%u", index); },
        [&]() -> HRESULT {
            auto it = m_lights.find(index);
            if (enable == nullptr || it == m_lights.end()) {
                return DDERR_INVALIDPARAMS;
            }
            *enable = it->second.enabled ? TRUE : FALSE;
            return D3D_OK;
        });
}

HRESULT DxDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    return DxCall(
        "IDirect3DDevice7::SetRenderState", [&] { return PlatFormat("%u, 0x%X", unsigned(state), value); },
        [&]() -> HRESULT {
            // The number is used directly as an index into m_states, so this check protects the
            // memory behind the array.
            if (state >= D3DRENDERSTATE_COUNT) {
                return DDERR_INVALIDPARAMS;
            }
            Activate();
            m_states[state] = value;
            // The value has been stored just before, as ApplyRenderState reads it from m_states
            // and not from an argument.
            ApplyRenderState(state);
            return D3D_OK;
        });
}

HRESULT DxDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    return DxCall(
        "IDirect3DDevice7::GetRenderState", [&] { return PlatFormat("%u", unsigned(state)); },
        [&]() -> HRESULT {
            if (state >= D3DRENDERSTATE_COUNT || value == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *value = m_states[state];
            return D3D_OK;
        });
}

HRESULT DxDevice::GetTexture(DWORD stage, IDirectDrawSurface7** texture)
{
    return DxCall(
        "IDirect3DDevice7::GetTexture", [&] { return PlatFormat("%u", stage); },
        [&]() -> HRESULT {
            if (stage >= kStages || texture == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *texture = m_textures[stage];
            // An empty stage is not an error: the caller gets null, and no reference is taken.
            if (m_textures[stage] != nullptr) {
                m_textures[stage]->AddRef();
            }
            return D3D_OK;
        });
}

// A null texture empties the stage. A stage in use without a texture samples opaque black, see
// ApplyStages.
HRESULT DxDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture)
{
    return DxCall(
        "IDirect3DDevice7::SetTexture", [&] { return PlatFormat("%u, %s", stage, texture ? "surface" : "null"); },
        [&]() -> HRESULT {
            DxSurface* surface = DxSurface::From(texture);
            // Tells a deliberate null apart from a surface for which DxSurface::From finds no
            // object; only the latter is refused.
            if (stage >= kStages || (texture != nullptr && surface == nullptr)) {
                return DDERR_INVALIDPARAMS;
            }
            if (surface != nullptr && (surface->Caps() & DDSCAPS_TEXTURE) == 0) {
                return DDERR_INVALIDPARAMS;
            }
            if (surface != nullptr) {
                // Taken before the old reference is released, so setting the same texture twice
                // cannot delete it.
                surface->AddRef();
            }
            if (m_textures[stage] != nullptr) {
                m_textures[stage]->Release();
            }
            m_textures[stage] = surface;
            m_stagesDirty = true;
            return D3D_OK;
        });
}

HRESULT DxDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value)
{
    return DxCall(
        "IDirect3DDevice7::GetTextureStageState", [&] { return PlatFormat("%u, %u", stage, unsigned(state)); },
        [&]() -> HRESULT {
            if (stage >= kStages || state >= D3DTSS_COUNT || value == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *value = m_stage[stage][state];
            return D3D_OK;
        });
}

HRESULT DxDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return DxCall(
        "IDirect3DDevice7::SetTextureStageState",
        [&] { return PlatFormat("%u, %u, 0x%X", stage, unsigned(state), value); },
        [&]() -> HRESULT {
            if (stage >= kStages || state >= D3DTSS_COUNT) {
                return DDERR_INVALIDPARAMS;
            }
            m_stage[stage][state] = value;
            // The older single address state stands for both directions, and ApplyStages reads
            // only U and V. A later U or V setting still overrides its own direction.
            if (state == D3DTSS_ADDRESS) {
                m_stage[stage][D3DTSS_ADDRESSU] = m_stage[stage][D3DTSS_ADDRESSV] = value;
            }
            m_stagesDirty = true;
            return D3D_OK;
        });
}

// Checks the current stages without drawing. The number of passes stays 0 on each failure and
// becomes 1 only when the caps allow the setup and the optional predicate does not object.
HRESULT DxDevice::ValidateDevice(DWORD* passes)
{
    return DxCall(
        "IDirect3DDevice7::ValidateDevice", [] { return std::string(); },
        [&]() -> HRESULT {
            if (passes == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *passes = 0;
            // Counted against the profile, not against GL's own units.
            DWORD stages = 0;
            DWORD textures = 0;
            // Goes on past the device's stage limit, unlike ActiveStages, so that a chain which is
            // too long can be reported and is not cut short.
            while (stages < kStages && m_stage[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
                const DWORD* t = m_stage[stages];
                // An argument counts only if the operation reads it: SELECTARG1 ignores the second
                // and SELECTARG2 the first. Blending by texture alpha always needs the texture,
                // even when neither argument names it.
                auto usesTexture = [](DWORD op, DWORD a1, DWORD a2) {
                    return op == D3DTOP_BLENDTEXTUREALPHA ||
                           (op != D3DTOP_SELECTARG2 && (a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
                           (op != D3DTOP_SELECTARG1 && (a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE);
                };
                if (usesTexture(t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]) ||
                    usesTexture(t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2])) {
                    ++textures;
                }
                if (t[D3DTSS_COLOROP] > 32 || (m_caps.dwTextureOpCaps & (1u << (t[D3DTSS_COLOROP] - 1))) == 0) {
                    return D3DERR_UNSUPPORTEDCOLOROPERATION;
                }
                // Operation n is offered by bit n - 1 of the caps: MODULATE is 4, so its bit is 8.
                // The range test comes first because a shift by 32 or more bits is undefined, and
                // so is the shift that 0 would give.
                if (t[D3DTSS_ALPHAOP] == 0 || t[D3DTSS_ALPHAOP] > 32 ||
                    (m_caps.dwTextureOpCaps & (1u << (t[D3DTSS_ALPHAOP] - 1))) == 0) {
                    return D3DERR_UNSUPPORTEDALPHAOPERATION;
                }
                ++stages;
            }
            if (stages > m_caps.wMaxTextureBlendStages || textures > m_caps.wMaxSimultaneousTextures) {
                return D3DERR_TOOMANYOPERATIONS;
            }
            if (ValidatePredicate()) {
                PlatStageStates s{};
                // The amount copied is the size of the receiving array, so its stage and state
                // dimensions have to match m_stage.
                std::memcpy(s.states, m_stage, sizeof s.states);
                for (DWORD i = 0; i < kStages; ++i) {
                    // Borrowed pointers: no reference is taken, so the predicate must not keep
                    // them after it returns.
                    s.textures[i] = m_textures[i];
                }
                s.activeStages = stages;
                // The predicate's own error code is handed to the caller unchanged.
                if (const HRESULT r = ValidatePredicate()(s); FAILED(r)) {
                    return r;
                }
            }
            *passes = 1;
            return D3D_OK;
        });
}

// The one path behind all four draw calls. It checks everything before touching GL, brings stages,
// textures and material up to date, points GL's arrays at the caller's vertices, draws, and
// restores what pre-transformed vertices displaced. Null indices mean vertices in order.
HRESULT DxDevice::Draw(D3DPRIMITIVETYPE type, DWORD fvf, const uint8_t* vertices, DWORD vertexCount,
                       const WORD* indices, DWORD indexCount)
{
    if (!m_inScene) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    const VertexLayout layout = Layout(fvf);
    if (!layout.valid) {
        return D3DERR_INVALIDVERTEXTYPE;
    }
    GLenum mode = 0;
    switch (type) {
    case D3DPT_POINTLIST:
        mode = GL_POINTS;
        break;
    case D3DPT_LINELIST:
        mode = GL_LINES;
        break;
    case D3DPT_LINESTRIP:
        mode = GL_LINE_STRIP;
        break;
    case D3DPT_TRIANGLELIST:
        mode = GL_TRIANGLES;
        break;
    case D3DPT_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    case D3DPT_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        break;
    default:
        return D3DERR_INVALIDPRIMITIVETYPE;
    }
    if (vertices == nullptr || (indices == nullptr && indexCount > 0)) {
        return DDERR_INVALIDPARAMS;
    }
    // An index past the vertices fails the whole draw: nothing is drawn.
    for (DWORD i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount) {
            return DDERR_INVALIDPARAMS;
        }
    }
    const DWORD drawn = indices != nullptr ? indexCount : vertexCount;
    // Drawing nothing succeeds, but only after the arguments have passed the checks.
    if (drawn == 0) {
        return D3D_OK;
    }
    // Comes after the checks, so a refused draw leaves the context as it was.
    Activate();
    const DxGL& gl = DxGLApi();
    if (m_stagesDirty) {
        ApplyStages();
    } else {
        // Textures whose memory changed since go up again.
        for (DWORD s = 0; s < ActiveStages(); ++s) {
            if (m_textures[s] != nullptr) {
                // The stage's own unit is selected first, so anything the upload binds affects
                // this unit and not a neighbour.
                gl.glActiveTexture(GL_TEXTURE0 + s);
                DxGLUpload(m_textures[s], DxGLSurfaceOf(m_textures[s]));
            }
        }
    }
    // Pre-transformed vertices arrive with finished colours and are never lit, even with LIGHTING
    // on.
    const bool lighting = m_states[D3DRENDERSTATE_LIGHTING] != FALSE && !layout.transformed;
    if (lighting && m_materialDirty) {
        ApplyMaterial();
    }
    // Follows the texture uploads, so the target is what is bound when the vertices are drawn.
    BindTarget();
    const GLsizei stride = GLsizei(layout.stride);

    // Positions: pre-transformed vertices go to clip space here, w = 1/rhw.
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    if (layout.transformed) {
        const D3DVIEWPORT7& v = m_viewport;
        const float w = float(v.dwWidth);
        const float h = float(v.dwHeight);
        m_scratch.resize(size_t(vertexCount) * 4);
        // Screen pixels are turned back into clip coordinates. In a 640 wide viewport at 0, x =
        // 319.5 gives (320 / 640) * 2 - 1 = 0, the centre. The 0.5 is the same pixel shift that
        // ApplyProjection makes, and y needs no flip because rows already count downwards in
        // memory.
        for (DWORD i = 0; i < vertexCount; ++i) {
            float p[4];
            std::memcpy(p, vertices + size_t(i) * layout.stride, sizeof p);
            // Everything is multiplied by w, and GL divides by it again: the position stays put,
            // but colours and textures are interpolated in perspective. An rhw of 0.5 gives w = 2.
            // An rhw of 0 would divide by zero and is read as w = 1.
            const float cw = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float* out = &m_scratch[size_t(i) * 4];
            out[0] = ((p[0] + 0.5f - float(v.dwX)) / w * 2.0f - 1.0f) * cw;
            out[1] = ((p[1] + 0.5f - float(v.dwY)) / h * 2.0f - 1.0f) * cw;
            // Without clip control GL expects depth from -1 to 1, so 0.25 becomes -0.5.
            out[2] = (gl.glClipControl != nullptr ? p[2] : p[2] * 2.0f - 1.0f) * cw;
            out[3] = cw;
        }
        gl.glVertexPointer(4, GL_FLOAT, 0, m_scratch.data());
        gl.glMatrixMode(GL_PROJECTION);
        // The positions are in clip space already, so both matrices must leave them unchanged.
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        // The z of these vertices is the final depth; the viewport's depth range must not be
        // applied on top.
        gl.glDepthRange(0.0, 1.0);
        gl.glDisable(GL_LIGHTING);
    } else {
        // GL reads directly from the caller's memory during the draw call below, so no copy is
        // made and the pointer is not needed afterwards.
        gl.glVertexPointer(3, GL_FLOAT, stride, vertices);
    }
    if (layout.hasNormal) {
        gl.glEnableClientState(GL_NORMAL_ARRAY);
        gl.glNormalPointer(GL_FLOAT, stride, vertices + layout.normal);
    } else {
        gl.glDisableClientState(GL_NORMAL_ARRAY);
        // A zero normal makes the product with each light's direction 0, so only ambient and
        // emissive light remain. Otherwise the current normal of some earlier draw would be used.
        gl.glNormal3f(0.0f, 0.0f, 0.0f);
    }
    // The vertex colour feeds the material where the sources say COLOR1;
    // colourless vertices keep the material.
    bool colourMaterial = false;
    if (layout.hasDiffuse) {
        gl.glEnableClientState(GL_COLOR_ARRAY);
        // A D3DCOLOR is 0xAARRGGBB, which lies in little-endian memory as blue, green, red, alpha;
        // GL_BGRA reads exactly that order.
        gl.glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + layout.diffuse);
        if (lighting && m_states[D3DRENDERSTATE_COLORVERTEX] != FALSE) {
            const bool diffuse = m_states[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
            const bool ambient = m_states[D3DRENDERSTATE_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
            const bool emissive = m_states[D3DRENDERSTATE_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
            if (diffuse || ambient || emissive) {
                // GL's colour material follows one choice at a time: both diffuse and ambient, or
                // one of them, or emission when neither takes the vertex colour.
                gl.glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                                                      : diffuse          ? GL_DIFFUSE
                                                      : ambient          ? GL_AMBIENT
                                                                         : GL_EMISSION);
                colourMaterial = true;
            }
        }
    } else {
        gl.glDisableClientState(GL_COLOR_ARRAY);
        // Vertices without a colour are drawn white, so that an unlit texture keeps its own
        // colours. It must be set each time because the current colour is undefined after a draw
        // with a colour array.
        gl.glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Enabled only after glColorMaterial has chosen the target: enabling copies the current colour
    // into the tracked material at once, and with the old choice it would overwrite the wrong one.
    colourMaterial ? gl.glEnable(GL_COLOR_MATERIAL) : gl.glDisable(GL_COLOR_MATERIAL);
    // Unlit vertices add their specular colour where specular is on.
    const bool addSpecular = !lighting && layout.hasSpecular && m_states[D3DRENDERSTATE_SPECULARENABLE] != FALSE;
    if (addSpecular) {
        gl.glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        gl.glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, vertices + layout.specular);
        gl.glEnable(GL_COLOR_SUM);
    } else {
        gl.glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        gl.glDisable(GL_COLOR_SUM);
    }
    const DWORD active = ActiveStages();
    for (DWORD s = 0; s < kStages && GLint(s) < gl.maxTextureUnits; ++s) {
        gl.glClientActiveTexture(GL_TEXTURE0 + s);
        const DWORD set = m_stage[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        const bool generated = (m_stage[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u) != 0;
        // The array is used only if the stage is active, takes its coordinates from the vertex,
        // and the vertex has that set. A leftover array from an earlier draw would point to memory
        // that may be gone, so it is switched off in all other cases.
        if (s < active && !generated && set < layout.texSets) {
            gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.glTexCoordPointer(GLint(layout.texSize[set]), GL_FLOAT, stride, vertices + layout.tex[set]);
        } else {
            gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (s < active && m_stage[s][D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE) {
            // Generated coordinates and sets of three or more floats have their constant 1 in the
            // fourth place; one or two floats count as a pair. The test against texSets comes
            // first and keeps texSize from being read for a set the vertex does not have.
            ApplyTextureMatrix(s, !generated && (set >= layout.texSets || layout.texSize[set] <= 2));
        }
    }
    // Fog: linear on eye depth, or on the distance when range fog is on;
    // pre-transformed vertices carry their fog factor in the specular alpha.
    const bool fogOn = m_states[D3DRENDERSTATE_FOGENABLE] != FALSE;
    const bool fog = fogOn && !layout.transformed;
    if (fogOn && layout.transformed && layout.hasSpecular) {
        m_fog.resize(vertexCount);
        for (DWORD i = 0; i < vertexCount; ++i) {
            D3DCOLOR specular;
            std::memcpy(&specular, vertices + size_t(i) * layout.stride + layout.specular, sizeof specular);
            // With start 0 and end 1 GL's fog factor is 1 - coordinate, which gives the alpha
            // back: alpha 64 yields a coordinate of 0.749 and a factor of 0.251. At alpha 255
            // there is no fog.
            m_fog[i] = 1.0f - float(specular >> 24) / 255.0f;
        }
        gl.glFogf(GL_FOG_START, 0.0f);
        gl.glFogf(GL_FOG_END, 1.0f);
        gl.glEnableClientState(GL_FOG_COORD_ARRAY);
        gl.glFogCoordPointer(GL_FLOAT, 0, m_fog.data());
    } else if (fog) {
        // GL takes the fog coordinate as given and does not transform it, so each position is
        // taken to camera space here, on the processor.
        const D3DMATRIX worldView = Multiply(m_world, m_view);
        const bool range = m_states[D3DRENDERSTATE_RANGEFOGENABLE] != FALSE;
        m_fog.resize(vertexCount);
        for (DWORD i = 0; i < vertexCount; ++i) {
            float p[3];
            std::memcpy(p, vertices + size_t(i) * layout.stride, sizeof p);
            const float* m = Floats(worldView);
            const float x = p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12];
            const float y = p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13];
            const float z = p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14];
            // For a point at (3, 0, 4) in camera space, range fog uses the distance 5 and plain
            // fog the depth 4. The absolute value keeps the coordinate positive for cameras that
            // look along either direction of z.
            m_fog[i] = range ? std::sqrt(x * x + y * y + z * z) : std::fabs(z);
        }
        gl.glEnableClientState(GL_FOG_COORD_ARRAY);
        gl.glFogCoordPointer(GL_FLOAT, 0, m_fog.data());
    } else {
        gl.glDisableClientState(GL_FOG_COORD_ARRAY);
        if (layout.transformed) {
            // Pre-transformed vertices without a specular colour carry no fog factor, so they are
            // drawn without fog; the state is restored after the draw.
            gl.glDisable(GL_FOG);
        }
    }

    if (indices != nullptr) {
        // The index type matches the 16-bit WORD. This is the moment GL reads the client arrays,
        // so vertices, m_scratch, m_fog and indices must all still be in place.
        gl.glDrawElements(mode, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    } else {
        gl.glDrawArrays(mode, 0, GLsizei(vertexCount));
    }
    // Undoes the changes made for screen-space vertices: both matrices, the depth range, lighting,
    // and the fog switch with its start and end. A later draw relies on GL matching m_states
    // again.
    if (layout.transformed) {
        ApplyProjection();
        ApplyModelview();
        ApplyRenderState(D3DRENDERSTATE_LIGHTING);
        ApplyRenderState(D3DRENDERSTATE_FOGENABLE);
        ApplyRenderState(D3DRENDERSTATE_FOGSTART);
        ApplyRenderState(D3DRENDERSTATE_FOGEND);
    }
    if (colourMaterial) {
        // Colour material wrote into the material: send it again next time.
        m_materialDirty = true;
    }
    DxGLSurfaceOf(m_target).gpuNewer = true;
    return D3D_OK;
}

HRESULT DxDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD flags)
{
    return DxCall(
        "IDirect3DDevice7::DrawPrimitive",
        [&] { return PlatFormat("%u, 0x%X, %u, 0x%X", unsigned(type), fvf, count, flags); },
        [&]() -> HRESULT { return Draw(type, fvf, static_cast<const uint8_t*>(vertices), count, nullptr, 0); });
}

HRESULT DxDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                       WORD* indices, DWORD indexCount, DWORD flags)
{
    return DxCall(
        "IDirect3DDevice7::DrawIndexedPrimitive",
        [&] { return PlatFormat("%u, 0x%X, %u, %u, 0x%X", unsigned(type), fvf, vertexCount, indexCount, flags); },
        [&]() -> HRESULT {
            // Refused here because Draw takes null indices to mean vertices in order and would
            // draw them that way.
            if (indices == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            return Draw(type, fvf, static_cast<const uint8_t*>(vertices), vertexCount, indices, indexCount);
        });
}

// The vertices [start, start + count) of a buffer, or an error.
HRESULT BufferRange(IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count, const uint8_t** first, DWORD* fvf)
{
    // The cast takes the object to be one made by CreateVertexBuffer; there is no check of its
    // real type.
    auto* vb = static_cast<DxVertexBuffer*>(buffer);
    if (vb == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // A locked buffer may be half written, so it cannot be drawn from until Unlock.
    if (vb->Locked()) {
        return D3DERR_VERTEXBUFFERLOCKED;
    }
    // Summed in 64 bits, so a huge start plus a count cannot wrap round and appear to fit.
    if (uint64_t(start) + count > vb->Desc().dwNumVertices) {
        return DDERR_INVALIDPARAMS;
    }
    *fvf = vb->Desc().dwFVF;
    *first = vb->Data() + size_t(start) * Layout(*fvf).stride;
    return D3D_OK;
}

HRESULT DxDevice::DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                                  DWORD flags)
{
    return DxCall(
        "IDirect3DDevice7::DrawPrimitiveVB",
        [&] { return PlatFormat("%u, %u, %u, 0x%X", unsigned(type), start, count, flags); },
        [&]() -> HRESULT {
            const uint8_t* first = nullptr;
            DWORD fvf = 0;
            if (const HRESULT r = BufferRange(buffer, start, count, &first, &fvf); r != D3D_OK) {
                return r;
            }
            return Draw(type, fvf, first, count, nullptr, 0);
        });
}

// Indices count from start, not from the beginning of the buffer: the pointer handed to Draw is
// already moved, so with a start of 100 index 0 is vertex 100. Draw checks them against
// vertexCount.
HRESULT DxDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                         DWORD vertexCount, WORD* indices, DWORD indexCount, DWORD flags)
{
    return DxCall(
        "IDirect3DDevice7::DrawIndexedPrimitiveVB",
        [&] {
            return PlatFormat("%u, %u, %u, %u, 0x%X", unsigned(type), start, vertexCount, indexCount, flags);
        },
        [&]() -> HRESULT {
            const uint8_t* first = nullptr;
            DWORD fvf = 0;
            if (indices == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            if (const HRESULT r = BufferRange(buffer, start, vertexCount, &first, &fvf); r != D3D_OK) {
                return r;
            }
            return Draw(type, fvf, first, vertexCount, indices, indexCount);
        });
}


// A device that keeps what it is told and draws nothing, so a benchmark can
// measure the engine's side of a frame without the rasteriser. No GL, no call
// recording, no faults.
class DxNullDevice final : public DxObject<IDirect3DDevice7> {
public:
    DxNullDevice(DxDirect3D* direct3D, const PlatD3DDeviceProfile& profile, DxSurface* target)
        : DxObject("IDirect3DDevice7"), m_direct3D(direct3D), m_caps(profile.desc),
          m_textureFormats(profile.textureFormats), m_target(target)
    {
        m_direct3D->AddRef();
        m_target->AddRef();
        // A profile without a limit would otherwise be reported as 0 lights; there is no GL here
        // to supply a number.
        if (m_caps.dwMaxActiveLights == 0) {
            m_caps.dwMaxActiveLights = 8;
        }
        m_viewport = D3DVIEWPORT7{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
    }
    // Gives back the references taken in the constructor and in SetTexture. No GL context was
    // acquired for this device, so none is released.
    ~DxNullDevice() override
    {
        for (IDirectDrawSurface7*& t : m_textures) {
            if (t != nullptr) {
                t->Release();
            }
        }
        m_target->Release();
        m_direct3D->Release();
    }

    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object != nullptr) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    HRESULT GetCaps(D3DDEVICEDESC7* desc) override { return Out(desc, m_caps); }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override
    {
        if (callback == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        // Each format is copied into the loop variable, so a callback that writes to it leaves the
        // list intact.
        for (DDPIXELFORMAT f : m_textureFormats) {
            if (callback(&f, context) == D3DENUMRET_CANCEL) {
                break;
            }
        }
        return D3D_OK;
    }
    // Scenes are not tracked, so begin and end succeed in any order and draws need none.
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D7** direct3D) override
    {
        if (direct3D == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        m_direct3D->AddRef();
        *direct3D = m_direct3D;
        return D3D_OK;
    }
    HRESULT SetRenderTarget(IDirectDrawSurface7* surface, DWORD) override
    {
        DxSurface* target = DxSurface::From(surface);
        if (target == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        // Same order as in DxDevice: the new reference before the release, in case both are the
        // same surface.
        target->AddRef();
        m_target->Release();
        m_target = target;
        m_viewport = D3DVIEWPORT7{0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
        return D3D_OK;
    }
    HRESULT GetRenderTarget(IDirectDrawSurface7** surface) override
    {
        if (surface == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        m_target->AddRef();
        *surface = m_target;
        return D3D_OK;
    }
    HRESULT Clear(DWORD, D3DRECT*, DWORD, D3DCOLOR, D3DVALUE, DWORD) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        D3DMATRIX* slot = Transform(state);
        // The comma expression stores the matrix and yields D3D_OK; with a bad state or a null
        // pointer nothing is stored.
        return slot == nullptr || matrix == nullptr ? DDERR_INVALIDPARAMS : (*slot = *matrix, D3D_OK);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        D3DMATRIX* slot = Transform(state);
        return slot == nullptr ? DDERR_INVALIDPARAMS : Out(matrix, *slot);
    }
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override { return In(viewport, m_viewport); }
    HRESULT GetViewport(D3DVIEWPORT7* viewport) override { return Out(viewport, m_viewport); }
    HRESULT SetMaterial(D3DMATERIAL7* material) override { return In(material, m_material); }
    HRESULT GetMaterial(D3DMATERIAL7* material) override { return Out(material, m_material); }
    HRESULT SetLight(DWORD index, D3DLIGHT7* light) override
    {
        return light == nullptr ? DDERR_INVALIDPARAMS : (m_lights[index].light = *light, D3D_OK);
    }
    HRESULT GetLight(DWORD index, D3DLIGHT7* light) override
    {
        auto it = m_lights.find(index);
        return it == m_lights.end() ? DDERR_INVALIDPARAMS : Out(light, it->second.light);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override
    {
        // An index not seen before gets an entry with a zeroed light. There are no slots to run
        // out of, so enabling cannot fail.
        m_lights[index].enabled = enable != FALSE;
        return D3D_OK;
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override
    {
        auto it = m_lights.find(index);
        if (it == m_lights.end() || enable == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        *enable = it->second.enabled ? TRUE : FALSE;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return DWORD(state) >= D3DRENDERSTATE_COUNT ? DDERR_INVALIDPARAMS : (m_states[state] = value, D3D_OK);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return DWORD(state) >= D3DRENDERSTATE_COUNT ? DDERR_INVALIDPARAMS : Out(value, m_states[state]);
    }
    // The draw calls accept anything and succeed without looking at the arguments, so the time
    // measured is the caller's.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, DWORD, void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, void*, DWORD, WORD*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD, DWORD) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD, WORD*, DWORD, DWORD) override
    {
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override
    {
        if (stage >= kStages || texture == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        *texture = m_textures[stage];
        if (*texture != nullptr) {
            (*texture)->AddRef();
        }
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override
    {
        if (stage >= kStages) {
            return DDERR_INVALIDPARAMS;
        }
        if (texture != nullptr) {
            // The reference is kept on the interface pointer as given; unlike DxDevice, the
            // surface's kind is not examined.
            texture->AddRef();
        }
        if (m_textures[stage] != nullptr) {
            m_textures[stage]->Release();
        }
        m_textures[stage] = texture;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override
    {
        return stage >= kStages || DWORD(state) >= D3DTSS_COUNT ? DDERR_INVALIDPARAMS : Out(value, m_stage[stage][state]);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override
    {
        return stage >= kStages || DWORD(state) >= D3DTSS_COUNT ? DDERR_INVALIDPARAMS
                                                                : (m_stage[stage][state] = value, D3D_OK);
    }
    // Any stage setup is reported as possible in one pass.
    HRESULT ValidateDevice(DWORD* passes) override { return Out(passes, DWORD(1)); }

private:
    struct Light {
        D3DLIGHT7 light{};
        bool enabled = false;
    };

    // Shared body of the getters: a null destination is an error, anything else receives a copy.
    template <typename T>
    static HRESULT Out(T* to, const T& value)
    {
        return to == nullptr ? DDERR_INVALIDPARAMS : (*to = value, D3D_OK);
    }
    // Shared body of the setters: a null source is an error and leaves the stored value as it was.
    template <typename T>
    static HRESULT In(const T* from, T& value)
    {
        return from == nullptr ? DDERR_INVALIDPARAMS : (value = *from, D3D_OK);
    }
    // Finds the matrix a transform state refers to, or null for a state that is not kept, so
    // SetTransform and GetTransform share one check.
    D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE state)
    {
        switch (state) {
        case D3DTRANSFORMSTATE_WORLD:
            return &m_world;
        case D3DTRANSFORMSTATE_VIEW:
            return &m_view;
        case D3DTRANSFORMSTATE_PROJECTION:
            return &m_projection;
        default:
            break;
        }
        // The subtraction is unsigned, so a state below TEXTURE0 wraps to a huge number and fails
        // the same comparison as one above TEXTURE7.
        const DWORD stage = DWORD(state) - DWORD(D3DTRANSFORMSTATE_TEXTURE0);
        return stage < kStages ? &m_texture[stage] : nullptr;
    }

    DxDirect3D* m_direct3D;
    D3DDEVICEDESC7 m_caps;
    std::vector<DDPIXELFORMAT> m_textureFormats;
    DxSurface* m_target;
    D3DVIEWPORT7 m_viewport{};
    D3DMATERIAL7 m_material{};
    D3DMATRIX m_world = Identity();
    D3DMATRIX m_view = Identity();
    D3DMATRIX m_projection = Identity();
    D3DMATRIX m_texture[kStages]{};
    // Render and stage states start at zero, not at Direct3D's defaults, and serve only the
    // getters.
    DWORD m_states[D3DRENDERSTATE_COUNT]{};
    DWORD m_stage[kStages][D3DTSS_COUNT]{};
    IDirectDrawSurface7* m_textures[kStages]{};
    std::map<DWORD, Light> m_lights;
};

// Read by CreateDevice alone, so switching it leaves devices that already exist as they are.
bool g_nullDevices = false;

}  // namespace

// Checks the target, finds the driver's profile for the device type, gives tests their chance to
// fail the call, and then makes either a null device or a GL one. The new device starts with one
// reference, which belongs to the caller, and *device is null after any failure past the first
// check.
HRESULT DxDirect3D::CreateDevice(REFIID deviceType, IDirectDrawSurface7* target, IDirect3DDevice7** device)
{
    return DxCall(
        "IDirect3D7::CreateDevice",
        [&] {
            DxSurface* s = DxSurface::From(target);
            DxSurface* z = s != nullptr ? s->AttachedZBuffer() : nullptr;
            const char* type = deviceType == IID_IDirect3DTnLHalDevice ? "TnLHal"
                               : deviceType == IID_IDirect3DHALDevice  ? "HAL"
                               : deviceType == IID_IDirect3DRGBDevice  ? "RGB"
                                                                       : "other";
            return PlatFormat("%s, z %u/%u", type, z != nullptr ? z->Format().dwZBufferBitDepth : 0u,
                              z != nullptr ? z->Format().dwStencilBitDepth : 0u);
        },
        [&]() -> HRESULT {
            if (device == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *device = nullptr;
            DxSurface* surface = DxSurface::From(target);
            // The target must be made for 3D drawing and hold RGB colour; a palettised surface
            // cannot be rendered to.
            if (surface == nullptr || (surface->Caps() & DDSCAPS_3DDEVICE) == 0 ||
                (surface->Format().dwFlags & DDPF_RGB) == 0) {
                return DDERR_INVALIDPARAMS;
            }
            const PlatD3DDeviceProfile* profile = nullptr;
            // The device types on offer are those of the driver profile, so a type missing there
            // is refused even if GL could serve it.
            for (const PlatD3DDeviceProfile& d : m_directDraw->Driver().devices) {
                if (d.desc.deviceGUID == deviceType) {
                    profile = &d;
                }
            }
            if (profile == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            // Tests fail creation for one z format: "IDirect3D7::CreateDevice z<bits>",
            // the bits of the format as enumerated (stencil included).
            DxSurface* z = surface->AttachedZBuffer();
            const std::string byZ = PlatFormat("IDirect3D7::CreateDevice z%u", z != nullptr ? z->Format().dwZBufferBitDepth : 0u);
            if (HRESULT failed = D3D_OK; PlatFaultDue(byZ.c_str(), &failed)) {
                return failed;
            }
            // Decided before GL is acquired, so null devices work on a machine without any GL
            // context.
            if (g_nullDevices) {
                *device = new DxNullDevice(this, *profile, surface);
                return D3D_OK;
            }
            std::string why;
            // The context gained here is held for the device's whole life and released by its
            // destructor. On failure there is nothing to release.
            if (!DxGLAcquire(&why)) {
                return DDERR_GENERIC;
            }
            AddRef();
            *device = new DxDevice(this, *profile, surface);
            Release();
            return D3D_OK;
        });
}

// Checks the description and works out the vertex size from its format, so that a buffer in
// existence always has a valid layout and at least one vertex. BufferRange relies on this.
HRESULT DxDirect3D::CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer, DWORD flags)
{
    return DxCall(
        "IDirect3D7::CreateVertexBuffer",
        [&] {
            return desc == nullptr ? std::string("null")
                                   : PlatFormat("0x%X, 0x%X, %u, 0x%X", desc->dwCaps, desc->dwFVF,
                                                desc->dwNumVertices, flags);
        },
        [&]() -> HRESULT {
            if (buffer == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *buffer = nullptr;
            if (desc == nullptr || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC) || desc->dwNumVertices == 0) {
                return DDERR_INVALIDPARAMS;
            }
            const VertexLayout layout = Layout(desc->dwFVF);
            if (!layout.valid) {
                return D3DERR_INVALIDVERTEXTYPE;
            }
            // Direct3D's own limit on a buffer.
            if (desc->dwNumVertices > 0xFFFF) {
                return D3DERR_VBUF_CREATE_FAILED;
            }
            *buffer = new DxVertexBuffer(*desc, layout.stride);
            return D3D_OK;
        });
}

// For code that changes GL state behind the devices' backs: the next call that goes through
// Activate finds no active device and sends the whole state again.
void DxGLForgetState() { g_active = nullptr; }

void PlatD3DUseNullDevices(bool on) { g_nullDevices = on; }

// Replaces the extra check of ValidateDevice for all devices. An empty function removes it, as
// ValidateDevice tests for one before calling.
void PlatSetValidatePredicate(std::function<HRESULT(const PlatStageStates&)> predicate)
{
    ValidatePredicate() = std::move(predicate);
}

// Tries to acquire a GL context and gives it straight back, so the question leaves no reference
// behind. The text is whatever DxGLAcquire reported.
std::string PlatD3DContextProblem()
{
    std::string why;
    if (DxGLAcquire(&why)) {
        DxGLRelease();
    }
    return why;
}
