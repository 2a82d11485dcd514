// A program's resources as C++ tables: its string table, its dialog templates
// and its images (icons and bitmaps as 32-bit RGBA pixels). A program registers
// its tables once at start-up; later registrations of an id replace earlier ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/PlatDialogModel.h"

struct UiStringEntry {
    uint32_t id;
    const char* text;
};

struct UiImage {
    int32_t id;
    int32_t width;
    int32_t height;
    const uint32_t* rgba;  // width * height pixels, row by row, 0xAABBGGRR
};

void UiRegisterStrings(const UiStringEntry* entries, size_t count);
void UiRegisterDialogTemplate(uint32_t id, const PlatDlgTemplate* dialogTemplate);
void UiRegisterImage(const UiImage* image);

// Null when the table has no such entry.
const char* UiFindString(uint32_t id);
const PlatDlgTemplate* UiFindDialogTemplate(uint32_t id);
const UiImage* UiFindImage(int32_t id);
