/*
 * Shared groundwork for readers of image files: it keeps a header between calls, picks the pixel
 * data to fill, reorders colour bytes and buffers small reads. ReadHeaderOnly runs the derived
 * reader's ReadHeader, which is to leave size and layout in the members; GiveHeader copies those
 * out, and PixelsFor compares or allocates by them, so a header must be read before either is
 * called. The colour routines run a 16-byte step first where the processor has it, and plain loops
 * finish what is left. NiImageInput tracks a read position inside its buffer, and a separate count
 * of bytes already gone from it.
 */
#include "engine/render/NiImageReader.h"

#include <strings.h>

#include <bit>
#include <cstring>

bool NiImageReader::ExtensionIsOneOf(const char* extension, std::initializer_list<const char*> known)
{
    if (extension == nullptr) {
        return false;
    }
    // The whole extension has to match, point included; ".BMP" equals ".bmp", but "bmp" does not.
    for (const char* k : known) {
        if (strcasecmp(extension, k) == 0) {
            return true;
        }
    }
    return false;
}

// The outputs land in locals and are dropped; what counts is the header that the virtual
// ReadHeader leaves in the members.
bool NiImageReader::ReadHeaderOnly(NiByteStream& stream)
{
    uint32_t width = 0;
    uint32_t height = 0;
    NiPixelLayout layout;
    bool flag = false;
    return ReadHeader(stream, width, height, layout, flag);
}

bool NiImageReader::GiveHeader(uint32_t& width, uint32_t& height, NiPixelLayout& layout, bool& flag,
                               bool value) const
{
    width = m_uiWidth;
    height = m_uiHeight;
    layout = m_kLayout;
    flag = value;
    return true;
}

NiRefPtr<NiPixelData> NiImageReader::PixelsFor(NiPixelData* reuse) const
{
    // HeaderLevels is virtual, so a reader of files with several levels changes both the reuse
    // test and the allocation by overriding it.
    const uint32_t levels = HeaderLevels();
    if (reuse != nullptr && reuse->Width() == m_uiWidth && reuse->Height() == m_uiHeight &&
        reuse->Layout().SameAs(m_kLayout) && reuse->LevelCount() == levels) {
        return reuse;
    }
    NiRefPtr<NiPixelData> made = new NiPixelData(m_uiWidth, m_uiHeight, m_kLayout, levels);
    if (made->LevelCount() != levels) {
        return nullptr;  // no memory for it
    }
    return made;
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
#define NI_BYTE_SHUFFLES 1
using NiBytes16 = uint8_t __attribute__((vector_size(16)));

// Processors since 2006 shuffle 16 bytes in one step; older ones take the word path.
bool HasByteShuffle()
{
    // The static makes the processor query run once; later calls only read the stored answer.
    static const bool s_bHas = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return s_bHas;
}

// Five pixels a step. The 16th byte stored is the next pixel's first, written as
// it was read, so in place and apart both hold; 6 pixels keep both inside.
__attribute__((target("ssse3"))) void Shuffle24(const uint8_t*& in, uint8_t*& out, uint32_t& count)
{
    // The references move along with the work, so the caller's loop carries on where this one
    // stops: 12 pixels go 12, 7, 2, and two are left. With only five pixels left, a 16-byte access
    // would pass their 15 bytes.
    for (; count >= 6; count -= 5, in += 15, out += 15) {
        NiBytes16 v;
        std::memcpy(&v, in, 16);
        v = __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
        std::memcpy(out, &v, 16);
    }
}

__attribute__((target("ssse3"))) void Shuffle32(const uint8_t*& in, uint8_t*& out, uint32_t& count)
{
    // Four pixels fill the 16 bytes exactly, so nothing spills over and the bound equals the step.
    // Alpha, at indices 3, 7, 11 and 15, stays in place.
    for (; count >= 4; count -= 4, in += 16, out += 16) {
        NiBytes16 v;
        std::memcpy(&v, in, 16);
        v = __builtin_shufflevector(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        std::memcpy(out, &v, 16);
    }
}

// Sixteen pixels a step from three rows of values: red and green first, then blue.
__attribute__((target("ssse3"))) void Interleave3(const uint8_t*& r, const uint8_t*& g, const uint8_t*& b,
                                                  uint8_t*& out, uint32_t& count)
{
    for (; count >= 16; count -= 16, r += 16, g += 16, b += 16, out += 48) {
        NiBytes16 vr, vg, vb;
        std::memcpy(&vr, r, 16);
        std::memcpy(&vg, g, 16);
        std::memcpy(&vb, b, 16);
        NiBytes16 o[3];
        // Indices 0 to 15 pick from the first operand and 16 to 31 from the second. This pass sets
        // red and green, with a filler 0 where blue belongs; the next replaces each filler from
        // vb. The first 16 bytes end at r5, so the second block starts with g5 and the third with
        // b10.
        NiBytes16 t = __builtin_shufflevector(vr, vg, 0, 16, 0, 1, 17, 0, 2, 18, 0, 3, 19, 0, 4, 20, 0, 5);
        o[0] = __builtin_shufflevector(t, vb, 0, 1, 16, 3, 4, 17, 6, 7, 18, 9, 10, 19, 12, 13, 20, 15);
        t = __builtin_shufflevector(vr, vg, 21, 0, 6, 22, 0, 7, 23, 0, 8, 24, 0, 9, 25, 0, 10, 26);
        o[1] = __builtin_shufflevector(t, vb, 0, 21, 2, 3, 22, 5, 6, 23, 8, 9, 24, 11, 12, 25, 14, 15);
        t = __builtin_shufflevector(vr, vg, 0, 11, 27, 0, 12, 28, 0, 13, 29, 0, 14, 30, 0, 15, 31, 0);
        o[2] = __builtin_shufflevector(t, vb, 26, 1, 2, 27, 4, 5, 28, 7, 8, 29, 10, 11, 30, 13, 14, 31);
        std::memcpy(out, o, 48);
    }
}
#endif

}  // namespace

void NiImageReader::InterleaveRgb(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint8_t* out,
                                  uint32_t count)
{
#ifdef NI_BYTE_SHUFFLES
    if (HasByteShuffle()) {
        // All three row pointers, out and count are advanced by the call, so the loop below starts
        // at x = 0 again for the rest: of 40 pixels, 32 are done here and 8 there.
        Interleave3(red, green, blue, out, count);
    }
#endif
    for (uint32_t x = 0; x < count; ++x, out += 3) {
        out[0] = red[x];
        out[1] = green[x];
        out[2] = blue[x];
    }
}

void NiImageReader::SwapRedBlue24(const uint8_t* in, uint8_t* pixels, uint32_t count)
{
#ifdef NI_BYTE_SHUFFLES
    if (HasByteShuffle()) {
        // Leaves at most five pixels, with in and pixels already moved past the finished ones.
        Shuffle24(in, pixels, count);
    }
#endif
    uint32_t i = 0;
    // The masks below take the first byte in memory as the lowest of the word, which holds on
    // little-endian machines only; others use the byte loop for everything.
    if constexpr (std::endian::native == std::endian::little) {
        // Four pixels as three words: b0 g0 r0 b1 | g1 r1 b2 g2 | r2 b3 g3 r3.
        for (; i + 4 <= count; i += 4, in += 12, pixels += 12) {
            uint32_t w0, w1, w2;
            // All three words are loaded before any is stored, because in place the stores
            // overwrite the same 12 bytes.
            std::memcpy(&w0, in, 4);
            std::memcpy(&w1, in + 4, 4);
            std::memcpy(&w2, in + 8, 4);
            // With input bytes 1 to 12, w0 is 0x04030201 and w1 is 0x08070605. o0 becomes
            // 0x06010203, stored as 3, 2, 1, 6: the first pixel reversed, then the red of the
            // second, which comes from w1.
            const uint32_t o0 = ((w0 >> 16) & 0xFFu) | (w0 & 0xFF00u) | ((w0 << 16) & 0xFF0000u) | ((w1 << 16) & 0xFF000000u);
            const uint32_t o1 = (w1 & 0xFFu) | ((w0 >> 16) & 0xFF00u) | ((w2 << 16) & 0xFF0000u) | (w1 & 0xFF000000u);
            const uint32_t o2 = ((w1 >> 16) & 0xFFu) | ((w2 >> 16) & 0xFF00u) | (w2 & 0xFF0000u) | ((w2 << 16) & 0xFF000000u);
            std::memcpy(pixels, &o0, 4);
            std::memcpy(pixels + 4, &o1, 4);
            std::memcpy(pixels + 8, &o2, 4);
        }
    }
    for (; i < count; ++i, in += 3, pixels += 3) {
        // Blue is saved first, since in place the write to pixels[0] destroys in[0].
        const uint8_t blue = in[0];
        pixels[1] = in[1];
        pixels[0] = in[2];
        pixels[2] = blue;
    }
}

void NiImageReader::SwapRedBlue32(const uint8_t* in, uint8_t* pixels, uint32_t count)
{
#ifdef NI_BYTE_SHUFFLES
    if (HasByteShuffle()) {
        Shuffle32(in, pixels, count);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (uint32_t i = 0; i < count; ++i, in += 4, pixels += 4) {
            uint32_t w;
            std::memcpy(&w, in, 4);
            // Green and alpha stay while red and blue trade places: bytes 11 22 33 44 load as
            // 0x44332211 and become 0x44112233, stored as 33 22 11 44.
            w = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w << 16) & 0xFF0000u);
            std::memcpy(pixels, &w, 4);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i, in += 4, pixels += 4) {
            const uint8_t blue = in[0];
            pixels[1] = in[1];
            pixels[3] = in[3];
            pixels[0] = in[2];
            pixels[2] = blue;
        }
    }
}

// Call it only when the buffer is used up, because unread bytes would be dropped and counted as
// handed out. The old m_uiValid is added before it is replaced, which keeps Consumed steady across
// the change. At the end of the stream the buffer is left empty.
bool NiImageInput::Refill()
{
    m_ulConsumed += m_uiValid;
    m_uiAt = 0;
    m_uiValid = m_kStream.Read(m_aucBuffer, kBuffer);
    return m_uiValid > 0;
}

// Buffered bytes go out first, then the rest comes directly or through refills. With 100 bytes
// buffered, a read of 3000 copies those 100 and asks the stream for 2900 directly. After a failure
// the destination may be partly written.
bool NiImageInput::Read(void* destination, uint32_t bytes)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (bytes > 0) {
        if (m_uiAt == m_uiValid) {
            if (bytes >= kDirect) {
                // Large blocks go straight to the destination.
                const uint32_t got = m_kStream.Read(out, bytes);
                // The used-up buffer is still counted through m_uiAt, so only the direct bytes are
                // added here.
                m_ulConsumed += got;
                return got == bytes;
            }
            if (!Refill()) {
                return false;
            }
        }
        const uint32_t have = m_uiValid - m_uiAt;
        const uint32_t take = have < bytes ? have : bytes;
        std::memcpy(out, m_aucBuffer + m_uiAt, take);
        m_uiAt += take;
        out += take;
        bytes -= take;
    }
    return true;
}

const uint8_t* NiImageInput::Take(uint32_t bytes)
{
    if (bytes > kBuffer) {
        return nullptr;
    }
    if (m_uiValid - m_uiAt < bytes) {
        // The rest moves to the front and the buffer is filled up behind it.
        const uint32_t rest = m_uiValid - m_uiAt;
        std::memmove(m_aucBuffer, m_aucBuffer + m_uiAt, rest);
        // Only the bytes before m_uiAt were handed out, so unlike Refill this does not add
        // m_uiValid. With m_uiAt at 16380 of 16384, Take(10) moves 4 bytes to the front, adds
        // 16380 and reads up to 16380 more behind them.
        m_ulConsumed += m_uiAt;
        m_uiAt = 0;
        m_uiValid = rest + m_kStream.Read(m_aucBuffer + rest, kBuffer - rest);
        // On a short stream the bytes stay buffered and uncounted, so a smaller request can still
        // succeed.
        if (m_uiValid < bytes) {
            return nullptr;
        }
    }
    const uint8_t* taken = m_aucBuffer + m_uiAt;
    m_uiAt += bytes;
    return taken;
}

bool NiImageInput::Skip(uint64_t bytes)
{
    while (bytes > 0) {
        if (m_uiAt == m_uiValid && !Refill()) {
            return false;
        }
        const uint32_t have = m_uiValid - m_uiAt;
        // The narrowing loses nothing: it happens only when bytes is no more than have, which fits
        // 32 bits.
        const uint32_t take = have < bytes ? have : uint32_t(bytes);
        m_uiAt += take;
        bytes -= take;
    }
    return true;
}

bool NiSkipBytes(NiByteStream& stream, uint64_t bytes)
{
    uint8_t sink[4096];
    while (bytes > 0) {
        // The comparison is made in 64 bits before narrowing, so large counts work too: 10000
        // bytes go as 4096, 4096 and 1808.
        const uint32_t piece = bytes < sizeof(sink) ? uint32_t(bytes) : uint32_t(sizeof(sink));
        if (stream.Read(sink, piece) != piece) {
            return false;
        }
        bytes -= piece;
    }
    return true;
}
