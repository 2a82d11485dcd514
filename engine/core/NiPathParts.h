// A path split into drive, directory, file name and extension, and joined again,
// optionally with an extra sub-directory behind the directory. Both '\' and '/'
// separate folders, so the game's ".\Assets\..." paths and POSIX paths split alike.
#pragma once

#include <cstddef>
#include <cstdint>

class NiPathParts {
public:
    // The longest path, terminator included.
    static constexpr uint32_t kMaxPath = 260;
    static constexpr uint32_t kDriveBytes = 3;
    static constexpr uint32_t kPartBytes = 256;

    // Drive: a letter and its colon; directory: up to and with the last separator;
    // extension: from the last dot of the file part, with the dot. A part longer
    // than its buffer is cut to it.
    explicit NiPathParts(const char* path);

    const char* Drive() const { return m_acDrive; }
    const char* Directory() const { return m_acDirectory; }
    const char* FileName() const { return m_acFileName; }
    const char* Extension() const { return m_acExtension; }
    const char* SubDirectory() const { return m_acSubDirectory; }

    void SetDrive(const char* drive);
    void SetDirectory(const char* directory);
    void SetFileName(const char* fileName);
    void SetExtension(const char* extension);
    void SetSubDirectory(const char* subDirectory);

    // Joins the parts into a destination of kMaxPath bytes: a '\' behind a directory
    // that does not end in a separator, a dot before an extension that lacks one;
    // the sub-directory, when there is one, goes behind the directory (with a '\'
    // between them when the directory does not end in a separator). False, with an
    // empty destination, when the path would not fit.
    bool Compose(char* destination) const;

private:
    char m_acDirectory[kPartBytes] = {};
    char m_acDrive[kDriveBytes] = {};
    char m_acExtension[kPartBytes] = {};
    char m_acFileName[kPartBytes] = {};
    char m_acSubDirectory[kPartBytes] = {};
};
