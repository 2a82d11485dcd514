/*
 * Builds the asset records by storing the constructor arguments as given, except that the
 * extension gets its leading dot here.
 */
#include "foundation/BUtlAsset.h"

namespace {

BUtlString StoredExtension(const BUtlString& extension)
{
    // The empty test comes first, so a first character is looked at only when there is one.
    if (extension.IsEmpty() || extension.CStr()[0] == '.') {
        return extension;
    }
    return ConcatCStrString(".", extension);
}

}  // namespace

BUtlAsset::BUtlAsset(const BUtlString& folder, const BUtlString& fileName, const BUtlString& extension,
                     uint32_t perPlatform, uint32_t perLanguage, uint32_t archived, uint32_t defaultOpenMode,
                     uint32_t binary)
    : m_defaultOpenMode(defaultOpenMode),
      m_archived(archived),
      m_binary(binary),
      m_perLanguage(perLanguage),
      m_perPlatform(perPlatform),
      m_fileName(fileName),
      m_extension(StoredExtension(extension)),
      m_folder(folder)
{
}

BUtlAsset::~BUtlAsset() = default;

// Fixes archived to 0, the mode to Read and binary to 1, so a scene record gives just the platform
// and language flags after its root name.
BUtlSceneAsset::BUtlSceneAsset(const BUtlString& folder, const BUtlString& fileName, const BUtlString& extension,
                               const BUtlString& rootName, uint32_t perPlatform, uint32_t perLanguage)
    : BUtlAsset(folder, fileName, extension, perPlatform, perLanguage, 0, BUtlOpenMode::Read, 1),
      m_rootName(rootName)
{
}

BUtlSceneAsset::~BUtlSceneAsset() = default;
