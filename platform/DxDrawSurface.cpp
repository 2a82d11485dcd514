// Memory surfaces of the DirectDraw stand-in: creation of single and complex
// surfaces, attachment, Lock, Blt (same-size copies and fills, clipped), Flip
// and loss.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/DxDrawObjects.h"
#include "platform/Win32Window.h"

namespace {

// Keeps the pixels of each surface in ordinary memory and does Lock, Blt and Flip on those bytes.
// Each surface enters this set when constructed and leaves it in its destructor, and From looks
// pointers up here before they are used as DxSurface. Calls that change pixels raise the surface's
// revision, then Present or PresentByDevice shows a primary in its window. When a device holds a
// surface, ReadBack must run before its memory is read or written, so that drawing and copying
// keep their order.
std::unordered_set<DxSurface*> g_surfaces;

// Zero width or height passes here, so an empty rectangle is a legal argument; just reversed edges
// fail.
bool Valid(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

// Rectangles that do not meet give a zero-size result instead of one with reversed edges. For x
// ranges 0..10 and 20..30 the raw result is left 20, right 10, and right is then pulled up to 20,
// which Empty recognises.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Shifted(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

std::string RectText(const RECT* r)
{
    return r == nullptr ? "null" : PlatFormat("(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom);
}

// Rows of a surface of the format: the pitch keeps rows 8-byte aligned.
uint32_t PitchOf(const DDPIXELFORMAT& format, DWORD width)
{
    // Block formats count whole 4 x 4 blocks, at least one: a DXT1 row 6 pixels wide takes 2
    // blocks of 8 bytes, 16 in all. Other formats round up to a multiple of 8: 5 pixels of 3 bytes
    // are 15 bytes, so the pitch is 16.
    if (DxBlockBytes(format) != 0) {
        return std::max<DWORD>(1, (width + 3) / 4) * DxBlockBytes(format);
    }
    return (width * DxBytesPerPixel(format) + 7u) & ~7u;
}

// Rows as stored, to be multiplied by PitchOf: a block format has one row for every 4 pixel rows
// or part of them, so height 6 gives 2.
uint32_t RowsOf(const DDPIXELFORMAT& format, DWORD height)
{
    return DxBlockBytes(format) != 0 ? std::max<DWORD>(1, (height + 3) / 4) : height;
}

bool Supported(const DDPIXELFORMAT& f)
{
    // A wrong dwSize means the caller did not fill the structure in, so none of its other fields
    // are read.
    if (f.dwSize != sizeof(DDPIXELFORMAT)) {
        return false;
    }
    if ((f.dwFlags & DDPF_FOURCC) != 0) {
        return DxBlockBytes(f) != 0;
    }
    return DxBytesPerPixel(f) != 0;
}

uint32_t LevelsFor(DWORD width, DWORD height)
{
    // Levels down to 1 x 1, counted on the longer side: 64 x 16 halves 64 six times to reach 1,
    // which makes 7 levels.
    uint32_t levels = 1;
    for (DWORD side = std::max(width, height); side > 1; side >>= 1) {
        ++levels;
    }
    return levels;
}

// The longest side Create accepts for a surface that is not the primary; the byte sum there is
// also kept in 64 bits, so sizes up to this cannot overflow it.
constexpr DWORD kMaxSide = 16384;

// Holds `with` (referenced) in place of what `held` held.
template <class Object>
void Hold(Object*& held, Object* with)
{
    // The new object gains its reference before the old one loses its own. If both are the same
    // object, the reverse order could destroy it between the two calls. A null `with` just lets go
    // of the old one.
    if (with != nullptr) {
        with->AddRef();
    }
    if (held != nullptr) {
        held->Release();
    }
    held = with;
}

}  // namespace

uint32_t DxBytesPerPixel(const DDPIXELFORMAT& f)
{
    if ((f.dwFlags & DDPF_FOURCC) != 0) {
        return 0;
    }
    // The palette flag decides before dwRGBBitCount is looked at, so an indexed format is 1 byte
    // whatever the bit count says.
    if ((f.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
        return 1;
    }
    if ((f.dwFlags & (DDPF_RGB | DDPF_ZBUFFER)) == 0) {
        return 0;
    }
    switch (f.dwRGBBitCount) {
    case 8:
        // An 8-bit z format is not held, so it gives 0 and Supported turns it down, while 8-bit
        // RGB is 1 byte.
        return (f.dwFlags & DDPF_ZBUFFER) != 0 ? 0 : 1;
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

uint32_t DxBlockBytes(const DDPIXELFORMAT& f)
{
    if ((f.dwFlags & DDPF_FOURCC) == 0) {
        return 0;
    }
    if (f.dwFourCC == MakeFourCC('D', 'X', 'T', '1')) {
        return 8;
    }
    if (f.dwFourCC == MakeFourCC('D', 'X', 'T', '2') || f.dwFourCC == MakeFourCC('D', 'X', 'T', '3') ||
        f.dwFourCC == MakeFourCC('D', 'X', 'T', '4') || f.dwFourCC == MakeFourCC('D', 'X', 'T', '5')) {
        return 16;
    }
    return 0;
}

bool DxSameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b)
{
    // Only these flags tell formats apart; a difference in any other flag bit does not stop a Blt
    // between two surfaces.
    constexpr DWORD kKind = DDPF_ALPHAPIXELS | DDPF_FOURCC | DDPF_PALETTEINDEXED8 | DDPF_RGB | DDPF_ZBUFFER |
                            DDPF_ZPIXELS | DDPF_STENCILBUFFER;
    if ((a.dwFlags & kKind) != (b.dwFlags & kKind)) {
        return false;
    }
    // With a four-character code the code alone settles it, and the bit count and masks are not
    // compared.
    if ((a.dwFlags & DDPF_FOURCC) != 0) {
        return a.dwFourCC == b.dwFourCC;
    }
    return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
           a.dwBBitMask == b.dwBBitMask && a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
}

// Called from the constructor and the destructor with the surface's own address. An address left
// behind after destruction would make From accept a dead object.
void DxTrackSurface(DxSurface* surface, bool live)
{
    if (live) {
        g_surfaces.insert(surface);
    } else {
        g_surfaces.erase(surface);
    }
}

// Members of flipping and mipmap chains count one by one: a primary with two back buffers adds 3.
uint32_t PlatDrawLiveSurfaces() { return uint32_t(g_surfaces.size()); }

uint32_t PlatDrawReadPixel(IDirectDrawSurface7* surface, LONG x, LONG y)
{
    DxSurface* s = DxSurface::From(surface);
    // A pointer that is not a live surface, or a position outside it, reads as 0, which cannot be
    // told from a real pixel of value 0.
    if (s == nullptr || x < 0 || y < 0 || DWORD(x) >= s->Width() || DWORD(y) >= s->Height()) {
        return 0;
    }
    const uint32_t bpp = DxBytesPerPixel(s->Format());
    uint32_t value = 0;
    // Pixels narrower than 4 bytes fill the first bytes of the value and leave the rest 0. This
    // reads the memory copy without a ReadBack, so what a device has drawn since the last one does
    // not show here.
    std::memcpy(&value, s->Bits() + size_t(y) * size_t(s->Pitch()) + size_t(x) * bpp, std::min<uint32_t>(bpp, 4));
    return value;
}

// Marks every live surface, chain members and system-memory surfaces included. The pixels stay in
// memory; Lock, Blt and Flip refuse until Restore clears the mark.
void PlatDrawLoseSurfaces()
{
    for (DxSurface* s : g_surfaces) {
        s->MarkLost();
    }
}

DxSurface* DxSurface::From(IDirectDrawSurface7* surface)
{
    // The cast only adjusts the pointer and the lookup only compares addresses, so nothing is read
    // through it before it is known to be live. Null is never in the set and comes back as null.
    auto* ours = static_cast<DxSurface*>(surface);
    return g_surfaces.count(ours) != 0 ? ours : nullptr;
}

DxSurface::DxSurface() : DxObject("IDirectDrawSurface7") { DxTrackSurface(this, true); }

DxSurface::~DxSurface()
{
    // The device lets go first, while the surface is still tracked and its pixels still exist.
    if (m_deviceHeld && DxTheDeviceHooks().forget != nullptr) {
        DxTheDeviceHooks().forget(this);
    }
    DxTrackSurface(this, false);
    // Gives back the references AddAttachedSurface took; an attached z-buffer lives on if someone
    // else still holds it.
    for (DxSurface* attached : m_attached) {
        attached->Release();
    }
    if (m_clipper != nullptr) {
        m_clipper->Release();
    }
    if (m_palette != nullptr) {
        m_palette->Release();
    }
    // Members are deleted outright, not released, so a pointer to a back buffer or mipmap level is
    // dead once its root is gone, even if its own count is above zero. Only a root has entries
    // here, so this goes one level deep.
    for (DxSurface* member : m_members) {
        delete member;
    }
    if (m_videoMemory) {
        // Each surface returns the share it took in Create; members return theirs in their own
        // destructors, so the root must not return the sum for the chain.
        m_videoMemory->used -= m_videoBytes;
    }
    // Back buffers share the same display, so the comparison keeps them from clearing the entry.
    // Once it is null, a new primary can be created.
    if (m_display && m_display->primary == this) {
        m_display->primary = nullptr;
    }
}

// Works out the storage from the format and size already in m_desc, records it there, and fills
// the pixels with zeros. Block formats report the size of the whole surface, others the bytes per
// row, and the flags name whichever one is valid.
void DxSurface::Allocate()
{
    const DDPIXELFORMAT& f = m_desc.ddpfPixelFormat;
    uint32_t pitch = PitchOf(f, m_desc.dwWidth);
    uint32_t rows = RowsOf(f, m_desc.dwHeight);
    if (DxBlockBytes(f) != 0) {
        m_desc.dwLinearSize = pitch * rows;
        m_desc.dwFlags = (m_desc.dwFlags & ~DDSD_PITCH) | DDSD_LINEARSIZE;
    } else {
        m_desc.lPitch = LONG(pitch);
        m_desc.dwFlags = (m_desc.dwFlags & ~DDSD_LINEARSIZE) | DDSD_PITCH;
    }
    m_bits.assign(size_t(pitch) * rows, 0);
}

// Checks the whole request, adds up the bytes of the chain, picks the memory, and only then
// creates surfaces, so a refused request leaves no surface and no video memory taken. On success
// the caller receives the root; on failure `made` is null.
HRESULT DxSurface::Create(const DDSURFACEDESC2& asked, const DDPIXELFORMAT& modeFormat, DWORD modeWidth,
                          DWORD modeHeight, const std::shared_ptr<DxVideoMemory>& videoMemory,
                          bool texturesNonLocal, const std::shared_ptr<DxDisplay>& display, DxSurface** made)
{
    *made = nullptr;
    if (asked.dwSize != sizeof(DDSURFACEDESC2) || (asked.dwFlags & DDSD_CAPS) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    const DWORD caps = asked.ddsCaps.dwCaps;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    const bool flip = (caps & DDSCAPS_FLIP) != 0;
    const bool mip = (caps & DDSCAPS_MIPMAP) != 0;
    // Asking for both kinds of memory contradicts itself; asking for neither leaves the choice to
    // the video-memory check below.
    if ((caps & DDSCAPS_SYSTEMMEMORY) != 0 && (caps & DDSCAPS_VIDEOMEMORY) != 0) {
        return DDERR_INVALIDCAPS;
    }
    DWORD width = asked.dwWidth;
    DWORD height = asked.dwHeight;
    DDPIXELFORMAT format = modeFormat;
    DWORD backBuffers = 0;
    if (primary) {
        // The primary takes its size and format from the display mode, so a request that names its
        // own is refused.
        if ((asked.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0 || mip) {
            return DDERR_INVALIDPARAMS;
        }
        // SetCooperativeLevel has to come first, and a display has one primary at a time.
        if (display->level == 0) {
            return DDERR_NOCOOPERATIVELEVELSET;
        }
        if (display->primary != nullptr) {
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        }
        width = modeWidth;
        height = modeHeight;
        if (flip) {
            // A flipping primary needs the complex flag, a back buffer count of 1 to 3, and
            // exclusive mode.
            if ((caps & DDSCAPS_COMPLEX) == 0 || (asked.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 ||
                asked.dwBackBufferCount == 0) {
                return DDERR_INVALIDCAPS;
            }
            if (!display->exclusive) {
                return DDERR_NOEXCLUSIVEMODE;
            }
            backBuffers = asked.dwBackBufferCount;
            if (backBuffers > 3) {
                return DDERR_INVALIDPARAMS;
            }
        }
    } else {
        if (flip || (asked.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
            return flip ? DDERR_INVALIDCAPS : DDERR_INVALIDPARAMS;
        }
        if (width == 0 || height == 0) {
            return DDERR_INVALIDPARAMS;
        }
        if (width > kMaxSide || height > kMaxSide) {
            return DDERR_TOOBIGSIZE;
        }
        if ((asked.dwFlags & DDSD_PIXELFORMAT) != 0) {
            // A plain surface may leave its format out and gets that of the display mode, but a
            // z-buffer must name one, since the mode's format does not describe depth.
            format = asked.ddpfPixelFormat;
        } else if ((caps & DDSCAPS_ZBUFFER) != 0) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        if (!Supported(format)) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        // The z capability and the z pixel format must come together; either one alone is refused.
        if (((caps & DDSCAPS_ZBUFFER) != 0) != ((format.dwFlags & DDPF_ZBUFFER) != 0)) {
            return DDERR_INVALIDPIXELFORMAT;
        }
    }
    uint32_t levels = 1;
    if (mip) {
        if ((caps & DDSCAPS_COMPLEX) == 0) {
            return DDERR_INVALIDCAPS;
        }
        // The full chain is the default and also the upper limit: for 64 x 16 a caller may ask for
        // 1 to 7 levels.
        levels = LevelsFor(width, height);
        if ((asked.dwFlags & DDSD_MIPMAPCOUNT) != 0) {
            if (asked.dwMipMapCount == 0 || asked.dwMipMapCount > levels) {
                return DDERR_INVALIDPARAMS;
            }
            levels = asked.dwMipMapCount;
        }
    }

    // The bytes of every surface to be made, for the video-memory choice.
    uint64_t bytes = 0;
    // Either the front buffer with its back buffers, all of one size, or the mipmap levels, each
    // half the last and never below 1. Level 5 of 64 x 16 is 2 x 1. An ordinary surface is a chain
    // of one.
    const uint32_t count = primary ? 1 + backBuffers : levels;
    for (uint32_t i = 0; i < count; ++i) {
        DWORD w = primary ? width : std::max<DWORD>(1, width >> i);
        DWORD h = primary ? height : std::max<DWORD>(1, height >> i);
        bytes += uint64_t(PitchOf(format, w)) * RowsOf(format, h);
    }
    // Plenty for any surface the game makes; beyond it the request is taken as bad.
    if (bytes > (512ull << 20)) {
        return DDERR_OUTOFMEMORY;
    }
    bool inVideo = false;
    if ((caps & DDSCAPS_SYSTEMMEMORY) == 0) {
        // The chain fits as a whole or not at all. The sum is done in 64 bits, so a large request
        // cannot wrap round and appear to fit.
        const bool fits = videoMemory && videoMemory->used + bytes <= videoMemory->total;
        if (fits) {
            // When it does not fit, the primary and requests that name video memory fail, while
            // any other surface goes to system memory without an error. The caller can tell from
            // the caps of the surface it gets.
            inVideo = true;
        } else if (primary || (caps & DDSCAPS_VIDEOMEMORY) != 0) {
            return DDERR_OUTOFVIDEOMEMORY;
        }
    }
    DWORD memoryCaps = DDSCAPS_SYSTEMMEMORY;
    if (inVideo) {
        memoryCaps = DDSCAPS_VIDEOMEMORY |
                     ((texturesNonLocal && (caps & DDSCAPS_TEXTURE) != 0) ? DDSCAPS_NONLOCALVIDMEM : DDSCAPS_LOCALVIDMEM);
    }
    // The asked memory flags are replaced by those of the memory really used, so GetCaps and
    // GetSurfaceDesc report where the surface is.
    const DWORD keptCaps = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM |
                                     DDSCAPS_NONLOCALVIDMEM)) |
                           memoryCaps;

    DxSurface* root = nullptr;
    DxSurface* previous = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        auto* s = new DxSurface;
        s->m_display = display;
        s->m_desc.dwSize = sizeof(DDSURFACEDESC2);
        s->m_desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        s->m_desc.dwWidth = primary ? width : std::max<DWORD>(1, width >> i);
        s->m_desc.dwHeight = primary ? height : std::max<DWORD>(1, height >> i);
        s->m_desc.ddpfPixelFormat = format;
        s->m_desc.ddsCaps = asked.ddsCaps;
        s->m_desc.ddsCaps.dwCaps = keptCaps;
        if ((asked.dwFlags & DDSD_TEXTURESTAGE) != 0) {
            s->m_desc.dwFlags |= DDSD_TEXTURESTAGE;
            s->m_desc.dwTextureStage = asked.dwTextureStage;
        }
        if (mip) {
            s->m_desc.dwFlags |= DDSD_MIPMAPCOUNT;
            // Each level counts itself and those below it: with 7 levels the root says 7 and the
            // last one says 1.
            s->m_desc.dwMipMapCount = levels - i;
            if (i > 0) {
                s->m_desc.ddsCaps.dwCaps2 |= DDSCAPS2_MIPMAPSUBLEVEL;
            }
        }
        if (flip) {
            if (i == 0) {
                s->m_desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
                s->m_desc.dwBackBufferCount = backBuffers;
                s->m_desc.ddsCaps.dwCaps |= DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE;
            } else {
                // The asked caps describe the front buffer, so back buffers drop the flags that
                // belong to it alone. Only the first is marked as back buffer, so that
                // GetAttachedSurface on the front finds it by that cap.
                s->m_desc.ddsCaps.dwCaps &= ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE);
                if (i == 1) {
                    s->m_desc.ddsCaps.dwCaps |= DDSCAPS_BACKBUFFER;
                }
            }
        } else if (primary) {
            s->m_desc.ddsCaps.dwCaps |= DDSCAPS_VISIBLE;
        }
        s->Allocate();
        if (inVideo) {
            s->m_videoMemory = videoMemory;
            // The size total was capped at 512 MiB above, so the narrowing to 32 bits loses
            // nothing.
            s->m_videoBytes = uint32_t(s->m_bits.size());
            videoMemory->used += s->m_videoBytes;
        }
        if (root == nullptr) {
            root = s;
        } else {
            // Two links are kept: the root owns every member through m_members, while m_next goes
            // one step down and is what GetAttachedSurface follows.
            s->m_root = root;
            root->m_members.push_back(s);
            previous->m_next = s;
        }
        previous = s;
    }
    if (primary) {
        display->primary = root;
    }
    *made = root;
    return DD_OK;
}

HRESULT DxSurface::QueryInterface(REFIID iid, void** object) { return HandOutIf(iid, object, {IID_IDirectDrawSurface7}); }

DxSurface* DxSurface::AttachedZBuffer() const
{
    // AddAttachedSurface accepts one z-buffer per surface, so the first match is the only one.
    for (DxSurface* s : m_attached) {
        if ((s->Caps() & DDSCAPS_ZBUFFER) != 0) {
            return s;
        }
    }
    return nullptr;
}

HRESULT DxSurface::AddAttachedSurface(IDirectDrawSurface7* surface)
{
    return DxCall(
        "IDirectDrawSurface7::AddAttachedSurface", [&] { return PlatFormat("%p", static_cast<void*>(surface)); },
        [&]() -> HRESULT {
            DxSurface* z = From(surface);
            if (z == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            // Tested before the general conditions, because a z-buffer that is already attached
            // would also fail the one-per-surface rule there and get the less exact error.
            if (std::find(m_attached.begin(), m_attached.end(), z) != m_attached.end()) {
                return DDERR_SURFACEALREADYATTACHED;
            }
            // Only z-buffers of the same size attach; one per surface.
            if (z == this || (z->Caps() & DDSCAPS_ZBUFFER) == 0 || z->Width() != Width() ||
                z->Height() != Height() || AttachedZBuffer() != nullptr) {
                return DDERR_CANNOTATTACHSURFACE;
            }
            // This reference keeps the z-buffer alive after the caller releases its own;
            // DeleteAttachedSurface or the destructor gives it back.
            z->AddRef();
            m_attached.push_back(z);
            return DD_OK;
        });
}

HRESULT DxSurface::DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface)
{
    return DxCall(
        "IDirectDrawSurface7::DeleteAttachedSurface",
        [&] { return PlatFormat("0x%X, %p", flags, static_cast<void*>(surface)); },
        [&]() -> HRESULT {
            if (flags != 0) {
                return DDERR_INVALIDPARAMS;
            }
            // Null detaches everything. The list is emptied before the releases, since a release
            // may destroy a surface and should not find it still listed.
            if (surface == nullptr) {
                std::vector<DxSurface*> all;
                all.swap(m_attached);
                for (DxSurface* s : all) {
                    s->Release();
                }
                return DD_OK;
            }
            // A pointer that From does not know becomes null, which is never in the list, so it is
            // reported as not attached.
            auto found = std::find(m_attached.begin(), m_attached.end(), From(surface));
            if (found == m_attached.end()) {
                return DDERR_SURFACENOTATTACHED;
            }
            DxSurface* s = *found;
            m_attached.erase(found);
            s->Release();
            return DD_OK;
        });
}

HRESULT DxSurface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface)
{
    return DxCall(
        "IDirectDrawSurface7::GetAttachedSurface",
        [&] { return PlatFormat("0x%08X", caps != nullptr ? caps->dwCaps : 0u); },
        [&]() -> HRESULT {
            if (caps == nullptr || surface == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *surface = nullptr;
            const DWORD wanted = caps->dwCaps;
            DxSurface* found = nullptr;
            // The next chain member is tried before attached surfaces, and all wanted bits must be
            // present, so wanted caps of 0 match the first candidate. One call goes one step:
            // reaching the third mipmap level takes a call on the root and another on the surface
            // it returns.
            if (m_next != nullptr && (m_next->Caps() & wanted) == wanted) {
                found = m_next;
            }
            for (DxSurface* s : m_attached) {
                if (found == nullptr && (s->Caps() & wanted) == wanted) {
                    found = s;
                }
            }
            if (found == nullptr) {
                return DDERR_NOTFOUND;
            }
            // The caller gets a reference of its own and has to release it.
            found->AddRef();
            *surface = found;
            return DD_OK;
        });
}

HRESULT DxSurface::GetCaps(DDSCAPS2* caps)
{
    // Runs outside DxCall, so an armed fault does not reach it and the recorder has no line for
    // it.
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *caps = m_desc.ddsCaps;
    return DD_OK;
}

HRESULT DxSurface::GetClipper(IDirectDrawClipper** clipper)
{
    if (clipper == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *clipper = m_clipper;
    // The caller's pointer has been set to null by now, along with the error; on success it
    // carries a new reference.
    if (m_clipper == nullptr) {
        return DDERR_NOCLIPPERATTACHED;
    }
    m_clipper->AddRef();
    return DD_OK;
}

HRESULT DxSurface::GetPalette(IDirectDrawPalette** palette)
{
    return DxCall(
        "IDirectDrawSurface7::GetPalette", [] { return std::string(); },
        [&]() -> HRESULT {
            if (palette == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            *palette = m_palette;
            if (m_palette == nullptr) {
                return DDERR_NOPALETTEATTACHED;
            }
            m_palette->AddRef();
            return DD_OK;
        });
}

HRESULT DxSurface::GetPixelFormat(DDPIXELFORMAT* format)
{
    // The caller must fill in dwSize beforehand; the whole structure is then overwritten.
    if (format == nullptr || format->dwSize != sizeof(DDPIXELFORMAT)) {
        return DDERR_INVALIDPARAMS;
    }
    *format = m_desc.ddpfPixelFormat;
    return DD_OK;
}

HRESULT DxSurface::GetSurfaceDesc(DDSURFACEDESC2* desc)
{
    return DxCall(
        "IDirectDrawSurface7::GetSurfaceDesc", [] { return std::string(); },
        [&]() -> HRESULT {
            if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
                return DDERR_INVALIDPARAMS;
            }
            *desc = m_desc;
            // The pixel address is handed out only by Lock, so a description never carries one.
            desc->lpSurface = nullptr;
            return DD_OK;
        });
}

HRESULT DxSurface::IsLost()
{
    return DxCall(
        "IDirectDrawSurface7::IsLost", [] { return std::string(); },
        [&]() -> HRESULT { return m_lost ? DDERR_SURFACELOST : DD_OK; });
}

HRESULT DxSurface::Restore()
{
    return DxCall(
        "IDirectDrawSurface7::Restore", [] { return std::string(); },
        [&]() -> HRESULT {
            // Restoring any member brings the whole complex surface back. Its
            // memory and GL copy outlived the loss, so nothing is marked
            // changed: that would send the memory's older picture over what a
            // device has drawn since (a clear right after the restore).
            DxSurface* root = m_root != nullptr ? m_root : this;
            root->m_lost = false;
            for (DxSurface* member : root->m_members) {
                member->m_lost = false;
            }
            return DD_OK;
        });
}

HRESULT DxSurface::SetClipper(IDirectDrawClipper* clipper)
{
    return DxCall(
        "IDirectDrawSurface7::SetClipper", [&] { return PlatFormat("%p", static_cast<void*>(clipper)); },
        [&]() -> HRESULT {
            // Null detaches the clipper. A clipper with a window limits where Blt writes and names
            // the window a primary shows in outside exclusive mode.
            Hold(m_clipper, static_cast<DxClipper*>(clipper));
            return DD_OK;
        });
}

HRESULT DxSurface::SetPalette(IDirectDrawPalette* palette)
{
    return DxCall(
        "IDirectDrawSurface7::SetPalette", [&] { return PlatFormat("%p", static_cast<void*>(palette)); },
        [&]() -> HRESULT {
            if (palette != nullptr && (Format().dwFlags & DDPF_PALETTEINDEXED8) == 0) {
                return DDERR_NOTPALETTIZED;
            }
            Hold(m_palette, static_cast<DxPalette*>(palette));
            // The indices are unchanged but now mean other colours, so copies made from this
            // surface have to be refreshed.
            Touch();
            return DD_OK;
        });
}

HRESULT DxSurface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE)
{
    return DxCall(
        "IDirectDrawSurface7::Lock", [&] { return PlatFormat("%s, 0x%X", RectText(rect).c_str(), flags); },
        [&]() -> HRESULT {
            if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) {
                return DDERR_INVALIDPARAMS;
            }
            if (m_lost) {
                return DDERR_SURFACELOST;
            }
            // One lock at a time. Blt and Flip also refuse a locked surface, which keeps the
            // pointer given out here valid until Unlock.
            if (m_locked) {
                return DDERR_SURFACEBUSY;
            }
            size_t offset = 0;
            if (rect != nullptr) {
                const RECT bounds{0, 0, LONG(Width()), LONG(Height())};
                // Unlike a Blt destination, a lock rectangle is not clipped: it must lie wholly
                // inside. Block formats lock only as a whole, with a null rectangle, because a
                // pixel position has no byte address of its own there.
                if (!Valid(*rect) || rect->left < 0 || rect->top < 0 || rect->right > bounds.right ||
                    rect->bottom > bounds.bottom || DxBlockBytes(Format()) != 0) {
                    return DDERR_INVALIDRECT;
                }
                // For a 640-wide 16-bit surface the pitch is 1280, so a rectangle starting at x
                // 10, y 2 begins at 2 * 1280 + 10 * 2 = 2580 bytes.
                offset = size_t(rect->top) * size_t(Pitch()) + size_t(rect->left) * DxBytesPerPixel(Format());
            }
            // Brings in what a device drew before the caller sees the memory.
            ReadBack();
            *desc = m_desc;
            desc->dwFlags |= DDSD_LPSURFACE;
            desc->lpSurface = m_bits.data() + offset;
            m_locked = true;
            // Kept for Unlock, which has to know whether the caller may have written.
            m_lockFlags = flags;
            return DD_OK;
        });
}

HRESULT DxSurface::Unlock(RECT* rect)
{
    return DxCall(
        "IDirectDrawSurface7::Unlock", [&] { return RectText(rect); },
        [&]() -> HRESULT {
            if (!m_locked) {
                return DDERR_NOTLOCKED;
            }
            m_locked = false;
            // A read-only lock leaves the revision alone, so no copy is refreshed and no window
            // redrawn for nothing. The rectangle is only recorded; any writing lock counts as a
            // change to the whole surface.
            if ((m_lockFlags & DDLOCK_READONLY) == 0) {
                Touch();
                Present();
            }
            return DD_OK;
        });
}

RECT DxSurface::ClipRect(const RECT& dest) const
{
    RECT r = Intersect(dest, RECT{0, 0, LONG(Width()), LONG(Height())});
    // The surface's coordinates are taken as screen coordinates here: the client area is moved to
    // its place on the screen before it cuts the rectangle. If the window cannot be queried, only
    // the surface's bounds apply.
    if (m_clipper != nullptr && m_clipper->Window() != nullptr) {
        RECT client{};
        POINT origin{0, 0};
        if (GetClientRect(m_clipper->Window(), &client) && ClientToScreen(m_clipper->Window(), &origin)) {
            r = Intersect(r, Shifted(client, origin.x, origin.y));
        }
    }
    return r;
}

// Expects a rectangle already cut by ClipRect, since it writes with no bounds check of its own. An
// empty one succeeds and writes nothing; block formats are refused.
HRESULT DxSurface::Fill(const RECT& dest, DWORD value)
{
    const uint32_t bpp = DxBytesPerPixel(Format());
    if (bpp == 0) {
        return DDERR_UNSUPPORTED;
    }
    if (Empty(dest)) {
        return DD_OK;
    }
    const size_t rowBytes = size_t(dest.right - dest.left) * bpp;
    uint8_t* first = m_bits.data() + size_t(dest.top) * size_t(Pitch()) + size_t(dest.left) * bpp;
    // The value's low bytes, in memory order, make one pixel.
    uint8_t pixel[4];
    std::memcpy(pixel, &value, 4);
    // When all bytes of a pixel are equal, a byte fill does the job: 0xFFFF in 16 bits qualifies,
    // 0xF800 does not. Pixels of 3 bytes take the general way below.
    if (bpp == 1 || (bpp == 2 && pixel[0] == pixel[1]) || (bpp == 4 && value == pixel[0] * 0x01010101u)) {
        for (LONG y = dest.top; y < dest.bottom; ++y) {
            std::memset(m_bits.data() + size_t(y) * size_t(Pitch()) + size_t(dest.left) * bpp, pixel[0], rowBytes);
        }
        return DD_OK;
    }
    // The first row by doubling copies, the others copied from it (it stays
    // in the cache, so the copies cost little more than stores).
    std::memcpy(first, pixel, bpp);
    // Each pass copies what is already there, so the filled part doubles until the row is full:
    // for 10 bytes of 2-byte pixels it grows 2, 4, 8, 10. Source and target never overlap because
    // a step is no longer than the part already done.
    for (size_t done = bpp; done < rowBytes;) {
        const size_t step = std::min(done, rowBytes - done);
        std::memcpy(first + done, first, step);
        done += step;
    }
    for (LONG y = dest.top + 1; y < dest.bottom; ++y) {
        std::memcpy(m_bits.data() + size_t(y) * size_t(Pitch()) + size_t(dest.left) * bpp, first, rowBytes);
    }
    return DD_OK;
}

// Blt must have made both rectangles the same size and clipped them, and checked that the formats
// match and are not block formats; nothing is checked again here.
HRESULT DxSurface::Copy(const RECT& dest, DxSurface& source, const RECT& sourceRect)
{
    const uint32_t bpp = DxBytesPerPixel(Format());
    const size_t rowBytes = size_t(dest.right - dest.left) * bpp;
    const size_t rows = size_t(dest.bottom - dest.top);
    const uint8_t* from = source.m_bits.data() + size_t(sourceRect.top) * size_t(source.Pitch()) +
                          size_t(sourceRect.left) * bpp;
    uint8_t* to = m_bits.data() + size_t(dest.top) * size_t(Pitch()) + size_t(dest.left) * bpp;
    // memcpy must not be given overlapping ranges, and a row written early could be the source of
    // a later one, so everything is read out before anything is written.
    if (&source == this) {
        // Overlapping rows: go through a copy.
        std::vector<uint8_t> rowsCopy(rowBytes * rows);
        for (size_t y = 0; y < rows; ++y) {
            std::memcpy(rowsCopy.data() + y * rowBytes, from + y * size_t(source.Pitch()), rowBytes);
        }
        for (size_t y = 0; y < rows; ++y) {
            std::memcpy(to + y * size_t(Pitch()), rowsCopy.data() + y * rowBytes, rowBytes);
        }
        return DD_OK;
    }
    for (size_t y = 0; y < rows; ++y) {
        std::memcpy(to + y * size_t(Pitch()), from + y * size_t(source.Pitch()), rowBytes);
    }
    return DD_OK;
}

HRESULT DxSurface::Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx)
{
    return DxCall(
        "IDirectDrawSurface7::Blt",
        [&] {
            return PlatFormat("%s, %p, %s, 0x%08X, %s", RectText(destRect).c_str(), static_cast<void*>(source),
                              RectText(sourceRect).c_str(), flags,
                              fx == nullptr ? "null" : PlatFormat("fill 0x%08X", fx->dwFillColor).c_str());
        },
        [&]() -> HRESULT {
            if (m_lost) {
                return DDERR_SURFACELOST;
            }
            if (m_locked) {
                return DDERR_SURFACEBUSY;
            }
            const RECT dest = destRect != nullptr ? *destRect : RECT{0, 0, LONG(Width()), LONG(Height())};
            if (!Valid(dest)) {
                return DDERR_INVALIDRECT;
            }
            // The fill value comes from fx, so the structure must be there and have the right size
            // before it is used.
            if ((flags & (DDBLT_DDFX | DDBLT_COLORFILL | DDBLT_DEPTHFILL)) != 0 &&
                (fx == nullptr || fx->dwSize != sizeof(DDBLTFX))) {
                return DDERR_INVALIDPARAMS;
            }
            // What a device drew lands in memory first, so the Blt keeps call order.
            ReadBack();
            if ((flags & (DDBLT_COLORFILL | DDBLT_DEPTHFILL)) != 0) {
                const bool zSurface = (Format().dwFlags & DDPF_ZBUFFER) != 0;
                // A depth fill goes with a z surface and a colour fill with any other; a mismatch
                // is an error, not a fill.
                if (((flags & DDBLT_DEPTHFILL) != 0) != zSurface) {
                    return DDERR_INVALIDPARAMS;
                }
                HRESULT filled = Fill(ClipRect(dest), fx->dwFillColor);
                if (filled == DD_OK) {
                    Touch();
                    Present();
                }
                return filled;
            }
            DxSurface* from = From(source);
            if (from == nullptr) {
                return DDERR_INVALIDPARAMS;
            }
            if (from->m_lost) {
                return DDERR_SURFACELOST;
            }
            if (from->m_locked) {
                return DDERR_SURFACEBUSY;
            }
            // The source may have been drawn by a device too, so its memory is brought up to date
            // before the copy.
            from->ReadBack();
            const RECT fromBounds{0, 0, LONG(from->Width()), LONG(from->Height())};
            const RECT src = sourceRect != nullptr ? *sourceRect : fromBounds;
            if (!Valid(src)) {
                return DDERR_INVALIDRECT;
            }
            // The sizes are compared before clipping, so clipping later cuts both sides equally
            // and never turns into scaling.
            if (src.right - src.left != dest.right - dest.left || src.bottom - src.top != dest.bottom - dest.top) {
                return DDERR_NOSTRETCHHW;
            }
            if (!DxSameFormat(Format(), from->Format())) {
                return DDERR_INVALIDPIXELFORMAT;
            }
            if (DxBlockBytes(Format()) != 0) {
                // Blocks copy only as whole surfaces of one size.
                if (Width() != from->Width() || Height() != from->Height() || src.left != 0 || src.top != 0 ||
                    src.right != fromBounds.right || src.bottom != fromBounds.bottom || dest.left != 0 ||
                    dest.top != 0) {
                    return DDERR_INVALIDRECT;
                }
                // The sizes and formats are equal, so the whole storage can be taken over. No
                // Present follows, as that shows RGB surfaces only.
                m_bits = from->m_bits;
                Touch();
                return DD_OK;
            }
            // What lands: the destination clipped to this surface (and its
            // window), and to the part of the source rectangle that exists.
            const LONG dx = dest.left - src.left;
            const LONG dy = dest.top - src.top;
            // Everything is compared in destination coordinates, then moved back for the source. A
            // 50 x 50 copy from (0,0) of a 40 x 40 source to (80,10) on a 100 x 100 surface
            // without a clipper: the destination is cut to (80,10,100,60), the source part lands
            // on (80,10,120,50), so (80,10,100,50) is written from (0,0,20,40).
            const RECT landed = Intersect(ClipRect(dest), Shifted(Intersect(src, fromBounds), dx, dy));
            if (!Empty(landed)) {
                Copy(landed, *from, Shifted(landed, -dx, -dy));
                Touch();
                // The device is offered the picture first; if it does not take it, the window is
                // filled from the memory copy, which holds the same result.
                if (!PresentByDevice(*from, Shifted(landed, -dx, -dy), landed)) {
                    Present();
                }
            }
            return DD_OK;
        });
}

HRESULT DxSurface::Flip(IDirectDrawSurface7* target, DWORD flags)
{
    return DxCall(
        "IDirectDrawSurface7::Flip", [&] { return PlatFormat("%p, 0x%X", static_cast<void*>(target), flags); },
        [&]() -> HRESULT {
            // Only the front buffer of a flipping chain can be flipped, not a back buffer or a
            // mipmap root.
            if (m_root != nullptr || (Caps() & DDSCAPS_FLIP) == 0 || m_members.empty()) {
                return DDERR_NOTFLIPPABLE;
            }
            if (target != nullptr) {
                return DDERR_UNSUPPORTED;
            }
            if (m_lost) {
                return DDERR_SURFACELOST;
            }
            // The whole chain is checked before anything moves, so a refused flip leaves each
            // buffer as it was.
            for (DxSurface* member : m_members) {
                if (member->m_lost) {
                    return DDERR_SURFACELOST;
                }
                if (member->m_locked) {
                    return DDERR_SURFACEBUSY;
                }
            }
            if (m_locked) {
                return DDERR_SURFACEBUSY;
            }
            // Must come before the swap: read back afterwards, a device's picture would land in
            // memory that by then belongs to another surface.
            ReadBack();
            for (DxSurface* member : m_members) {
                member->ReadBack();
            }
            // The buffers move down the chain: the front shows what was the
            // first back buffer, the last back buffer gets the old front.
            std::swap(m_bits, m_members[0]->m_bits);
            // With A in front and back buffers B and C, the first swap gives B, A, C and the loop
            // then gives B, C, A. Just the pixels move; each surface object keeps its place, caps
            // and links, so pointers the caller holds keep their role.
            for (size_t i = 1; i < m_members.size(); ++i) {
                std::swap(m_members[i - 1]->m_bits, m_members[i]->m_bits);
            }
            Touch();
            for (DxSurface* member : m_members) {
                member->Touch();
            }
            ++m_flips;
            Present();
            return DD_OK;
        });
}

void DxSurface::Present()
{
    if (!IsPrimary() || !m_display) {
        return;
    }
    const DDPIXELFORMAT& f = Format();
    if ((f.dwFlags & DDPF_RGB) == 0) {
        return;
    }
    // In exclusive mode the whole surface goes to the display's window and no clipper is needed.
    if (m_display->exclusive && m_display->window != nullptr) {
        PlatWindowShowPixels(m_display->window, m_bits.data(), Pitch(), LONG(Width()), LONG(Height()),
                             f.dwRGBBitCount, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask);
        return;
    }
    if (m_clipper == nullptr || m_clipper->Window() == nullptr) {
        return;
    }
    // The window shows the part of the desktop under its client area.
    HWND window = m_clipper->Window();
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
        return;
    }
    const RECT onScreen = Shifted(client, origin.x, origin.y);
    const RECT shown = Intersect(onScreen, RECT{0, 0, LONG(Width()), LONG(Height())});
    // The call below carries no position inside the window, so the first pixel has to belong to
    // the top left corner of the client area. A window reaching past the right or bottom edge is
    // shown cut; one starting left of or above the screen is not updated.
    if (Empty(shown) || shown.left != onScreen.left || shown.top != onScreen.top) {
        return;
    }
    const uint8_t* first =
        m_bits.data() + size_t(shown.top) * size_t(Pitch()) + size_t(shown.left) * DxBytesPerPixel(f);
    PlatWindowShowPixels(window, first, Pitch(), shown.right - shown.left, shown.bottom - shown.top, f.dwRGBBitCount,
                         f.dwRBitMask, f.dwGBitMask, f.dwBBitMask);
}

void DxSurface::ReadBack()
{
    // Does nothing unless a device holds the surface and has set its hook, so callers need not
    // test for either.
    if (m_deviceHeld && DxTheDeviceHooks().readBack != nullptr) {
        DxTheDeviceHooks().readBack(this);
    }
}

bool DxSurface::PresentByDevice(DxSurface& source, const RECT& sourceRect, const RECT& dest)
{
    // This way is only for copies from a device-held surface to a primary shown through a
    // clipper's window; in exclusive mode, or without the hook, false sends the caller to Present.
    if (!IsPrimary() || !source.m_deviceHeld || DxTheDeviceHooks().present == nullptr || m_clipper == nullptr ||
        m_clipper->Window() == nullptr || (m_display && m_display->exclusive)) {
        return false;
    }
    HWND window = m_clipper->Window();
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
        return false;
    }
    // The destination changes from screen to client coordinates: with the client area at (100,50),
    // the rectangle (100,50,740,530) becomes (0,0,640,480).
    return DxTheDeviceHooks().present(&source, sourceRect, window, Shifted(dest, -origin.x, -origin.y));
}

DxDeviceHooks& DxTheDeviceHooks()
{
    // One table for the whole program, made at the first call, so it is ready even for code that
    // runs during static initialisation. Its users test each hook for null before calling it.
    static DxDeviceHooks hooks;
    return hooks;
}
