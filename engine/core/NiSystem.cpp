/*
 * Wraps two Win32 services: a clock, converted to double before dividing to keep fractions of a
 * second, and a message box.
 */
#include "engine/core/NiSystem.h"

#include "platform/Win32.h"

double ReadClockSeconds()
{
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return double(count.QuadPart) / double(frequency.QuadPart);
}

void ShowMessageBox(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}
