/*
 * Checks the picture's measures, has libpng write the rows to a ".part" file, and renames that
 * file over the target once it is closed. A libpng fault goes through OnPngError, which stores the
 * message in the shared WriteState and jumps back into WriteRows, so PlatWritePng sees an ordinary
 * false and does the cleaning up in one place.
 */
#include "platform/PlatPng.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// Lives in PlatWritePng for the whole write; libpng carries a pointer to it as its error pointer.
struct WriteState {
    FILE* file = nullptr;
    std::string error;
};

// libpng reports a fault by calling this, which must not return.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    state->error = std::string("libpng: ") + (message != nullptr ? message : "error");
    png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Nothing here is changed after setjmp that is read after the jump.
bool WriteRows(png_structp png, png_infop info, WriteState* state, const uint8_t* pixels, uint32_t width,
               uint32_t height, uint32_t channels, size_t stride)
{
    // The jump lands here with a nonzero value. It is valid only while this function is still
    // running, so all calls that write stay inside it.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, state->file);
    png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) {
        png_write_row(png, pixels + size_t(y) * stride);
    }
    png_write_end(png, nullptr);
    return true;
}

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

bool PlatWritePng(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                  uint32_t channels, size_t stride, std::string* error)
{
    if (pixels == nullptr || width == 0 || height == 0 || (channels != 3 && channels != 4) ||
        width > PNG_USER_WIDTH_MAX || height > PNG_USER_HEIGHT_MAX) {
        SetError(error, path + ": no picture to write");
        return false;
    }
    // A 5-pixel RGB row packs into 15 bytes: a stride of 16 skips one padding byte, while 12 would
    // make rows overlap and is refused.
    const size_t packed = size_t(width) * channels;
    stride = stride == 0 ? packed : stride;
    if (stride < packed) {
        SetError(error, path + ": rows overlap");
        return false;
    }
    // The same folder means the same file system, which rename needs.
    const std::string temp = path + ".part";
    WriteState state;
    state.file = std::fopen(temp.c_str(), "wb");
    if (state.file == nullptr) {
        SetError(error, temp + ": " + std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr && WriteRows(png, info, &state, pixels, width, height, channels, stride);
    if (png == nullptr || info == nullptr) {
        state.error = "libpng: out of memory";
    }
    png_destroy_write_struct(&png, &info);
    // fclose writes out what is still buffered, so a full disk may show only here; the result
    // decides whether the rename may happen.
    const bool closed = std::fclose(state.file) == 0;
    // An earlier libpng error keeps its message.
    if (ok && !closed) {
        state.error = temp + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        state.error = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::remove(temp.c_str());
        SetError(error, state.error.empty() ? path + ": cannot write" : state.error);
    }
    return ok;
}
