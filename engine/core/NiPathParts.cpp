/*
 * Cuts a path into fixed-size text buffers and joins such buffers into a path again. The
 * constructor works from left to right: an optional drive, then everything up to the last
 * separator, then the file part, divided at its last dot. The setters replace single parts before
 * Compose joins them, and null text counts as empty.
 */
#include "engine/core/NiPathParts.h"

#include <cstring>
#include <string>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Copies at most size - 1 characters of [from, from + length) and terminates.
void CopyPart(char* to, size_t size, const char* from, size_t length)
{
    if (length > size - 1) {
        length = size - 1;
    }
    std::memcpy(to, from, length);
    to[length] = '\0';
}

void CopyText(char* to, size_t size, const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    CopyPart(to, size, text, std::strlen(text));
}

}  // namespace

NiPathParts::NiPathParts(const char* path)
{
    if (path == nullptr) {
        return;
    }
    const char* p = path;
    // The first test keeps p[1] from being read past the end of an empty string. "C:\Data\a.b.nif"
    // gives drive "C:", directory "\Data\", name "a.b" and extension ".nif".
    if (p[0] != '\0' && p[1] == ':') {
        CopyPart(m_acDrive, sizeof(m_acDrive), p, 2);
        p += 2;
    }
    const char* file = p;
    for (const char* q = p; *q != '\0'; ++q) {
        if (IsSeparator(*q)) {
            file = q + 1;
        }
    }
    CopyPart(m_acDirectory, sizeof(m_acDirectory), p, size_t(file - p));
    // Searched in the file part only, so a dot in a folder, as in ".\Assets\", starts no
    // extension.
    const char* dot = std::strrchr(file, '.');
    const size_t fileLength = std::strlen(file);
    const size_t nameLength = dot != nullptr ? size_t(dot - file) : fileLength;
    CopyPart(m_acFileName, sizeof(m_acFileName), file, nameLength);
    CopyPart(m_acExtension, sizeof(m_acExtension), file + nameLength, fileLength - nameLength);
}

void NiPathParts::SetDrive(const char* drive)
{
    CopyText(m_acDrive, sizeof(m_acDrive), drive);
}

void NiPathParts::SetDirectory(const char* directory)
{
    CopyText(m_acDirectory, sizeof(m_acDirectory), directory);
}

void NiPathParts::SetFileName(const char* fileName)
{
    CopyText(m_acFileName, sizeof(m_acFileName), fileName);
}

void NiPathParts::SetExtension(const char* extension)
{
    CopyText(m_acExtension, sizeof(m_acExtension), extension);
}

void NiPathParts::SetSubDirectory(const char* subDirectory)
{
    CopyText(m_acSubDirectory, sizeof(m_acSubDirectory), subDirectory);
}

bool NiPathParts::Compose(char* destination) const
{
    std::string directory = m_acDirectory;
    if (m_acSubDirectory[0] != '\0') {
        if (!directory.empty() && !IsSeparator(directory.back())) {
            directory += '\\';
        }
        directory += m_acSubDirectory;
    }
    std::string path;
    if (m_acDrive[0] != '\0') {
        // Only the first character is used, so a drive set as "C" or as "C:" comes out as "C:".
        path += m_acDrive[0];
        path += ':';
    }
    if (!directory.empty()) {
        path += directory;
        if (!IsSeparator(directory.back())) {
            path += '\\';
        }
    }
    path += m_acFileName;
    if (m_acExtension[0] != '\0') {
        if (m_acExtension[0] != '.') {
            path += '.';
        }
        path += m_acExtension;
    }
    // The length is known before the destination is touched: 259 characters and the terminator
    // fit, 260 do not.
    if (path.size() >= kMaxPath) {
        destination[0] = '\0';
        return false;
    }
    std::memcpy(destination, path.c_str(), path.size() + 1);
    return true;
}
