// The shared GL context of the Direct3D stand-in, the GL copies of surfaces
// (upload, read-back, framebuffers) and the windowed present in GL.
#include "platform/DxD3DGL.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/PlatGLProbe.h"
#include "platform/Win32Window.h"

namespace {

// One instance serves the whole process. While users is 0 there is no window and no context. The
// map is keyed by surface address, and its nodes do not move when others are added, so a
// DxGLSurface reference survives later calls of DxGLSurfaceOf.
struct Context {
    int users = 0;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    DxGL gl;
    std::map<DxSurface*, DxGLSurface> surfaces;
    // Borrowed, not owned. The last DxGLRelease and a failed first DxGLAcquire both reset it with
    // the rest of the context, so it has to be set again afterwards.
    DxGLCapture* capture = nullptr;
};

Context& TheContext()
{
    static Context c;
    return c;
}

// F is deduced from the member, so the looked-up address gets that entry point's own type. A
// failed lookup stores null, which is how the optional glClipControl is seen to be absent.
template <class F>
bool Load(F*& to, const char* name)
{
    to = reinterpret_cast<F*>(SDL_GL_GetProcAddress(name));
    return to != nullptr;
}

// Needs the new context to be current. A miss does not stop the loop, so with several misses the
// last name is the one reported.
bool LoadAll(DxGL& gl, std::string* missing)
{
    bool all = true;
#define VX_GL_LOAD(name)                                                                                          \
    if (!Load(gl.name, #name)) {                                                                                  \
        all = false;                                                                                              \
        *missing = #name;                                                                                         \
    }
    VX_GL_FUNCTIONS(VX_GL_LOAD)
#undef VX_GL_LOAD
    return all;
}

// Compares whole names from the indexed list, so an extension whose name merely begins with the
// wanted one does not match.
bool HasExtension(const DxGL& gl, const char* name)
{
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* e = gl.glGetStringi(GL_EXTENSIONS, GLuint(i));
        if (e != nullptr && std::strcmp(reinterpret_cast<const char*>(e), name) == 0) {
            return true;
        }
    }
    return false;
}

// Position of the lowest set bit: 0x07E0 gives 5. __builtin_ctz is undefined for 0, hence the
// separate case.
uint32_t Shift(DWORD mask)
{
    return mask == 0 ? 0 : uint32_t(__builtin_ctz(mask));
}

// Stretches a field of any width to 0..255, rounding down, so a full field gives exactly 255. With
// mask 0x07E0 the value 0x0400 is field 32 of 63, and 32 * 255 / 63 gives 129.
uint8_t Channel(uint32_t value, DWORD mask)
{
    if (mask == 0) {
        return 0;
    }
    const uint32_t top = mask >> Shift(mask);
    return uint8_t(((value & mask) >> Shift(mask)) * 255u / top);
}

// The way back from Channel. Adding 127 rounds to the nearest step and makes up for Channel
// rounding down: 129 * 63 + 127 = 8254, divided by 255 gives 32 again, shifted to 0x0400 for mask
// 0x07E0.
uint32_t Pack(uint8_t byte, DWORD mask)
{
    if (mask == 0) {
        return 0;
    }
    const uint32_t top = mask >> Shift(mask);
    return ((uint32_t(byte) * top + 127u) / 255u) << Shift(mask);
}

// A result of 0 means not held as compressed data, which covers formats without a FourCC as well
// as unknown codes. DxGLUpload takes the pixel-by-pixel path then.
GLenum CompressedFormat(const DDPIXELFORMAT& f)
{
    if ((f.dwFlags & DDPF_FOURCC) == 0) {
        return 0;
    }
    switch (f.dwFourCC) {
    case MakeFourCC('D', 'X', 'T', '1'):
        // The RGBA variant keeps the transparent texels a DXT1 block can hold; the RGB one would
        // make them opaque.
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    // DXT2 and DXT3 share one block layout and differ only in whether colour is premultiplied by
    // alpha, so one GL format holds both. DXT4 and DXT5 pair up in the same way.
    case MakeFourCC('D', 'X', 'T', '2'):
    case MakeFourCC('D', 'X', 'T', '3'):
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case MakeFourCC('D', 'X', 'T', '4'):
    case MakeFourCC('D', 'X', 'T', '5'):
        return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

// Reads through memcpy because a 24-bit pixel is seldom aligned. The bytes not read stay zero, on
// a little-endian machine the upper ones; bytes must be at most 4.
uint32_t ReadValue(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

// Writes GL drawing back into the surface's memory. It returns at once unless the texture is
// newer, so repeated calls cost only the lookup. The context must be current.
void ReadBackHook(DxSurface* surface)
{
    Context& c = TheContext();
    auto it = c.surfaces.find(surface);
    if (it == c.surfaces.end() || !it->second.gpuNewer || it->second.texture == 0) {
        return;
    }
    const DxGL& gl = c.gl;
    const uint32_t w = surface->Width();
    const uint32_t h = surface->Height();
    const uint32_t bpp = DxBytesPerPixel(surface->Format());
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    gl.glBindTexture(GL_TEXTURE_2D, it->second.texture);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (bpp != 0 && (surface->Format().dwFlags & DDPF_RGB) != 0) {
        for (uint32_t y = 0; y < h; ++y) {
            // Memory rows are Pitch() bytes apart, which can be more than w * bpp. No turning over
            // is needed, because DxGLUpload sends memory row 0 as GL's first row.
            uint8_t* row = surface->Bits() + size_t(y) * size_t(surface->Pitch());
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = DxGLPixelFromRGBA(surface->Format(), &rgba[(size_t(y) * w + x) * 4]);
                // Copies just bpp bytes, so a 24-bit pixel does not spill into its neighbour.
                std::memcpy(row + size_t(x) * bpp, &v, bpp);
            }
        }
    }
    it->second.gpuNewer = false;
}

// Deletes the GL objects but leaves their names in the struct, so the caller must throw the entry
// away afterwards, as ForgetHook and DxGLRelease do.
void Drop(const DxGL& gl, DxGLSurface& copy)
{
    if (copy.framebuffer != 0) {
        gl.glDeleteFramebuffers(1, &copy.framebuffer);
    }
    if (copy.texture != 0) {
        gl.glDeleteTextures(1, &copy.texture);
    }
    if (copy.renderbuffer != 0) {
        gl.glDeleteRenderbuffers(1, &copy.renderbuffer);
    }
}

// Removes a surface's copy without reading it back, so drawing still held only by the texture is
// gone.
void ForgetHook(DxSurface* surface)
{
    Context& c = TheContext();
    auto it = c.surfaces.find(surface);
    if (it == c.surfaces.end()) {
        return;
    }
    Drop(c.gl, it->second);
    c.surfaces.erase(it);
    // Framebuffers of other targets that used it as their z-buffer make it again.
    for (auto& [s, copy] : c.surfaces) {
        // A later surface could be given the same address as the forgotten one. DxGLFramebuffer
        // would then find framebufferZ equal and reuse a framebuffer whose depth buffer has been
        // deleted.
        if (copy.framebufferZ == surface) {
            copy.framebufferZ = nullptr;
            c.gl.glDeleteFramebuffers(1, &copy.framebuffer);
            copy.framebuffer = 0;
        }
    }
}

// Returns false, with nothing swapped, unless the window is an OpenGL one and the source already
// has a framebuffer from DxGLFramebuffer.
bool PresentHook(DxSurface* source, const RECT& sourceRect, HWND window, const RECT& destInClient)
{
    Context& c = TheContext();
    Win32WindowRecord* record = PlatWindowRecord(window);
    auto it = c.surfaces.find(source);
    if (record == nullptr || record->sdl == nullptr || record->plain || it == c.surfaces.end() ||
        it->second.framebuffer == 0 || (SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_OPENGL) == 0) {
        return false;
    }
    if (SDL_GL_MakeCurrent(record->sdl, c.context) != 0) {
        SDL_GL_MakeCurrent(c.window, c.context);
        return false;
    }
    const DxGL& gl = c.gl;
    int width = 0;
    int height = 0;
    // GL counts y from the bottom, so destination rows are subtracted from the drawable's height:
    // with height 480, top 20 and bottom 120 become 460 and 360.
    SDL_GL_GetDrawableSize(record->sdl, &width, &height);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second.framebuffer);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor test also clips blits, so one left on by earlier drawing would cut the picture.
    gl.glDisable(GL_SCISSOR_TEST);
    // Memory rows run down, the window's GL rows up: the copy turns over.
    gl.glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, destInClient.left,
                         height - destInClient.top, destInClient.right, height - destInClient.bottom,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (c.capture != nullptr) {
        // What goes to the window, read before the swap; GL's rows run up.
        DxGLCapture& k = *c.capture;
        k.width = width;
        k.height = height;
        std::vector<uint8_t> up(size_t(width) * size_t(height) * 3);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        gl.glReadBuffer(GL_BACK);
        // Rows of three-byte pixels need not end on a multiple of four. At width 641 a row is 1923
        // bytes, and the default alignment of 4 would pad each to 1924 and run past the buffer.
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, up.data());
        k.rgb.resize(up.size());
        const size_t row = size_t(width) * 3;
        for (int y = 0; y < height; ++y) {
            std::memcpy(k.rgb.data() + size_t(y) * row, up.data() + size_t(height - 1 - y) * row, row);
        }
        ++k.presents;
    }
    // The back buffer's contents are undefined after the swap, which is why the capture comes
    // first.
    SDL_GL_SwapWindow(record->sdl);
    // The context goes back to the hidden window, so it does not stay tied to a shown one. The
    // framebuffer bindings and the scissor test were changed above, so the cached state has to be
    // forgotten too.
    SDL_GL_MakeCurrent(c.window, c.context);
    DxGLForgetState();
    return true;
}

}  // namespace

// The first successful call builds everything and later ones only count, so each success needs its
// own DxGLRelease. On failure the count stays 0 and a later call tries again. The reason must not
// be null and is written only on failure.
bool DxGLAcquire(std::string* why)
{
    Context& c = TheContext();
    if (c.users > 0) {
        ++c.users;
        SDL_GL_MakeCurrent(c.window, c.context);
        return true;
    }
    // Loads the GL driver for good, as the probe does (see there why).
    std::string renderer;
    if (!PlatProbeGLRenderer(&renderer)) {
        *why = std::string("no GL context on SDL's video driver: ") + SDL_GetError();
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = std::string("no SDL video: ") + SDL_GetError();
        return false;
    }
    c.window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // SDL_GL_CreateContext also makes the new context current, which LoadAll and the limit queries
    // below depend on.
    c.context = c.window != nullptr ? SDL_GL_CreateContext(c.window) : nullptr;
    std::string missing;
    if (c.context == nullptr || !LoadAll(c.gl, &missing)) {
        *why = c.context == nullptr ? std::string("no GL context: ") + SDL_GetError()
                                    : "the GL context lacks " + missing;
        // Undone in reverse order of making. Resetting the context afterwards also clears the
        // entry points LoadAll did find.
        if (c.context != nullptr) {
            SDL_GL_DeleteContext(c.context);
        }
        if (c.window != nullptr) {
            SDL_DestroyWindow(c.window);
        }
        c = Context{};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    DxGL& gl = c.gl;
    Load(gl.glClipControl, "glClipControl");
    gl.renderer = renderer;
    gl.s3tc = HasExtension(gl, "GL_EXT_texture_compression_s3tc");
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl.maxTextureSize);
    gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS, &gl.maxTextureUnits);
    gl.glGetIntegerv(GL_MAX_LIGHTS, &gl.maxLights);
    // Counted and hooked only once nothing can fail any more, since the hooks use the loaded entry
    // points without checking them.
    c.users = 1;
    DxTheDeviceHooks().readBack = ReadBackHook;
    DxTheDeviceHooks().forget = ForgetHook;
    DxTheDeviceHooks().present = PresentHook;
    return true;
}

void DxGLRelease()
{
    Context& c = TheContext();
    // The test for 0 comes first so that a surplus release does not push the count below zero.
    if (c.users == 0 || --c.users > 0) {
        return;
    }
    // What was drawn stays in the surfaces' memory.
    for (auto& [surface, copy] : c.surfaces) {
        // The read-back needs the texture, so it must come before Drop. It leaves the map's
        // entries in place, which keeps this loop valid.
        ReadBackHook(surface);
        Drop(c.gl, copy);
        surface->SetDeviceHeld(false);
    }
    c.surfaces.clear();
    // Without this the surfaces would go on calling hooks whose context is gone.
    DxTheDeviceHooks() = DxDeviceHooks{};
    SDL_GL_MakeCurrent(c.window, nullptr);
    SDL_GL_DeleteContext(c.context);
    SDL_DestroyWindow(c.window);
    c = Context{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const DxGL& DxGLApi() { return TheContext().gl; }

// The object must live until null is set here or the last user releases the context; PresentHook
// writes to it directly.
void DxGLCapturePresents(DxGLCapture* capture) { TheContext().capture = capture; }

// Adds only an empty entry; DxGLUpload or DxGLFramebuffer makes the GL objects. The surface is
// marked on the first call and not again.
DxGLSurface& DxGLSurfaceOf(DxSurface* surface)
{
    Context& c = TheContext();
    auto [it, made] = c.surfaces.try_emplace(surface);
    if (made) {
        surface->SetDeviceHeld(true);
    }
    return it->second;
}

// The palette test must precede the RGB one: 8-bit palette formats carry DDPF_RGB too, and their
// bit count of 8 would be refused there.
bool DxGLCanHold(const DDPIXELFORMAT& f)
{
    if ((f.dwFlags & DDPF_FOURCC) != 0) {
        return CompressedFormat(f) != 0 && DxGLApi().s3tc;
    }
    if ((f.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        return true;
    }
    return (f.dwFlags & DDPF_RGB) != 0 && (f.dwRGBBitCount == 16 || f.dwRGBBitCount == 24 || f.dwRGBBitCount == 32);
}

// Palette pixels are opaque whatever the entry's flags say, and without a palette they come out
// black. Other formats without alpha also get 255: 0xF800 in 5-6-5 becomes 255, 0, 0, 255.
void DxGLPixelToRGBA(const DDPIXELFORMAT& f, const PALETTEENTRY* palette, uint32_t value, uint8_t* rgba)
{
    if ((f.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        const PALETTEENTRY p = palette != nullptr ? palette[value & 0xFF] : PALETTEENTRY{0, 0, 0, 0};
        rgba[0] = p.peRed;
        rgba[1] = p.peGreen;
        rgba[2] = p.peBlue;
        rgba[3] = 255;
        return;
    }
    rgba[0] = Channel(value, f.dwRBitMask);
    rgba[1] = Channel(value, f.dwGBitMask);
    rgba[2] = Channel(value, f.dwBBitMask);
    rgba[3] = (f.dwFlags & DDPF_ALPHAPIXELS) != 0 && f.dwRGBAlphaBitMask != 0 ? Channel(value, f.dwRGBAlphaBitMask)
                                                                              : 255;
}

// Bits outside the masks come out zero, and alpha is dropped when the format has none: 255, 0, 0
// in 5-6-5 gives 0xF800.
uint32_t DxGLPixelFromRGBA(const DDPIXELFORMAT& f, const uint8_t* rgba)
{
    uint32_t v = Pack(rgba[0], f.dwRBitMask) | Pack(rgba[1], f.dwGBitMask) | Pack(rgba[2], f.dwBBitMask);
    if ((f.dwFlags & DDPF_ALPHAPIXELS) != 0) {
        v |= Pack(rgba[3], f.dwRGBAlphaBitMask);
    }
    return v;
}

// For z-buffers this only makes storage, once, and copies no depth from memory. For colour
// surfaces it sends all levels again when either revision differs from the one recorded at the
// last upload.
void DxGLUpload(DxSurface* surface, DxGLSurface& copy)
{
    const DxGL& gl = DxGLApi();
    if ((surface->Format().dwFlags & DDPF_ZBUFFER) != 0) {
        if (copy.renderbuffer == 0) {
            // Every z format is held as 24-bit depth with stencil; stencil is
            // only used where the surface's format has it.
            gl.glGenRenderbuffers(1, &copy.renderbuffer);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, copy.renderbuffer);
            gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(surface->Width()),
                                     GLsizei(surface->Height()));
            copy.hasStencil = surface->Format().dwStencilBitDepth > 0;
        }
        return;
    }
    // A palette change shows as a new revision of the surface too.
    const uint32_t revision = surface->Revision();
    const uint32_t paletteRevision = surface->Palette() != nullptr ? surface->Palette()->Revision() : 0;
    if (copy.texture != 0 && copy.revision == revision && copy.paletteRevision == paletteRevision) {
        return;
    }
    // The texture name is kept across uploads, so a framebuffer that has it attached stays valid.
    if (copy.texture == 0) {
        gl.glGenTextures(1, &copy.texture);
    }
    gl.glBindTexture(GL_TEXTURE_2D, copy.texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint levels = 0;
    std::vector<uint8_t> rgba;
    // Walks the chain from the top level, using levels as GL's level number. It ends at null, at a
    // surface that is no mipmap, or on coming round to the top again.
    for (DxSurface* level = surface; level != nullptr; ++levels) {
        const DDPIXELFORMAT& f = level->Format();
        const GLsizei w = GLsizei(level->Width());
        const GLsizei h = GLsizei(level->Height());
        if (const GLenum compressed = CompressedFormat(f); compressed != 0) {
            // Blocks cover 4 by 4 pixels and part blocks count whole: 10 by 6 pixels take 3 * 2 =
            // 6 blocks, and a 1 by 1 level still takes one.
            const size_t bytes = size_t((w + 3) / 4) * size_t((h + 3) / 4) * DxBlockBytes(f);
            gl.glCompressedTexImage2D(GL_TEXTURE_2D, levels, compressed, w, h, 0, GLsizei(bytes), level->Bits());
        } else {
            const uint32_t bpp = DxBytesPerPixel(f);
            const PALETTEENTRY* palette = surface->Palette() != nullptr ? surface->Palette()->Entries() : nullptr;
            // A level's own palette wins over the top surface's.
            if (level->Palette() != nullptr) {
                palette = level->Palette()->Entries();
            }
            rgba.assign(size_t(w) * size_t(h) * 4, 0);
            for (GLsizei y = 0; y < h && bpp != 0; ++y) {
                const uint8_t* row = level->Bits() + size_t(y) * size_t(level->Pitch());
                for (GLsizei x = 0; x < w; ++x) {
                    DxGLPixelToRGBA(f, palette, ReadValue(row + size_t(x) * bpp, bpp),
                                    &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]);
                }
            }
            gl.glTexImage2D(GL_TEXTURE_2D, levels, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        }
        DxSurface* next = level->Next();
        level = next != nullptr && (next->Caps() & DDSCAPS_MIPMAP) != 0 && next != surface ? next : nullptr;
    }
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // GL would otherwise expect levels down to 1 by 1 and treat a shorter chain as incomplete when
    // a mipmap filter is set.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    copy.revision = revision;
    copy.paletteRevision = paletteRevision;
    // The upload has replaced the texture's contents, including any drawing not read back before.
    copy.gpuNewer = false;
}

// The framebuffer is kept until the attached z-buffer changes. A cached one is returned without
// being bound, so the caller must bind it itself.
GLuint DxGLFramebuffer(DxSurface* surface, DxGLSurface& copy)
{
    const DxGL& gl = DxGLApi();
    DxGLUpload(surface, copy);
    DxSurface* z = surface->AttachedZBuffer();
    if (copy.framebuffer != 0 && copy.framebufferZ == z) {
        return copy.framebuffer;
    }
    if (copy.framebuffer == 0) {
        gl.glGenFramebuffers(1, &copy.framebuffer);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, copy.framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, copy.texture, 0);
    GLuint depth = 0;
    if (z != nullptr) {
        DxGLSurface& zCopy = DxGLSurfaceOf(z);
        DxGLUpload(z, zCopy);
        depth = zCopy.renderbuffer;
    }
    // With no z-buffer, depth is 0, which detaches the one attached before.
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    copy.framebufferZ = z;
    return copy.framebuffer;
}
