/*
 * Decodes one PNG into packed rows and turns libpng's errors into a returned reason. libpng
 * reports an error by calling a handler that must not return, so the handler stores the message
 * and jumps back into the reading function, while the file and the libpng structs belong to the
 * caller, which releases them either way.
 */
#include "platform/testing/PlatPngRead.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

void OnError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message != nullptr ? message : "error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool ReadAll(png_structp png, png_infop info, FILE* f, PlatPngPicture* picture, std::string* why)
{
    // An error in a later call comes back here with the reason already stored; no local is read
    // after the jump.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const png_byte type = png_get_color_type(png, info);
    // The single pass below yields finished rows only without interlacing.
    if (png_get_bit_depth(png, info) != 8 || (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        *why = "not an 8-bit RGB or RGBA picture";
        return false;
    }
    picture->width = png_get_image_width(png, info);
    picture->height = png_get_image_height(png, info);
    picture->channels = type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    const size_t row = size_t(picture->width) * picture->channels;
    picture->bytes.assign(row * picture->height, 0);
    for (uint32_t y = 0; y < picture->height; ++y) {
        png_read_row(png, &picture->bytes[row * y], nullptr);
    }
    // Reads on to the end chunk, so a file cut off after the pixels fails too.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

// On failure the picture is emptied, so rows read before the error do not reach the caller; error
// may be null, picture may not.
bool PlatReadPngForTest(const std::string& path, PlatPngPicture* picture, std::string* error)
{
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    std::string why;
    if (f == nullptr) {
        why = "cannot open";
    } else {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, OnError, OnWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        const bool ok = info != nullptr && ReadAll(png, info, f.get(), picture, &why);
        png_destroy_read_struct(&png, &info, nullptr);
        if (ok) {
            return true;
        }
    }
    if (error != nullptr) {
        *error = path + ": " + why;
    }
    *picture = PlatPngPicture{};
    return false;
}
