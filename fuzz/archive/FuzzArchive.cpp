// The input as a record archive file: BUtlBadArchive::Load, then every name
// pair its table lists is looked up and its record read whole through an entry
// file, as the asset catalogue would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/BUtlBadArchive.h"
#include "foundation/BUtlBadEntryFile.h"
#include "foundation/BUtlOpenMode.h"
#include "fuzz/support/FuzzSupport.h"

namespace {

// A name field of the table as the archive reads it.
BUtlString TableName(const uint8_t* field)
{
    const size_t length = strnlen(reinterpret_cast<const char*>(field), BUtlBadArchive::kNameChars);
    BUtlString name(std::string(reinterpret_cast<const char*>(field), length));
    name.Trim();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    if (!FuzzWriteFile("archive.bad", data, size)) {
        return 0;
    }
    BUtlBadArchive archive;
    if (archive.GetFile().Open(BUtlString("archive.bad"), BUtlOpenMode::Read) != VxErr::NoError) {
        return 0;
    }
    BUtlErrorCode code;
    archive.Load(code, archive.GetFile());
    if (archive.GetEntryCount() == 0) {
        return 0;
    }
    // Load refuses a table the file does not hold, so these fields lie inside the input.
    for (uint32_t i = 0; i < archive.GetRecordCount(); ++i) {
        const uint8_t* entry = data + BUtlBadArchive::kHeaderBytes + size_t(i) * BUtlBadArchive::kEntryBytes;
        uint32_t offset = 0;
        uint32_t bytes = 0;
        archive.Find(code, TableName(entry), TableName(entry + BUtlBadArchive::kNameBytes), offset, bytes);
        if (code != VxErr::NoError) {
            continue;
        }
        BUtlBadEntryFile* file = archive.CreateEntryFile();
        file->SetRange(offset, bytes);
        file->Open(code);
        if (!file->IsOpen()) {
            continue;
        }
        char chunk[512];
        for (uint32_t left = bytes; left > 0 && !file->AtEnd();) {
            const uint32_t step = left < sizeof chunk ? left : uint32_t(sizeof chunk);
            file->Read(code, chunk, step);
            if (code != VxErr::NoError) {
                break;
            }
            left -= step;
        }
        file->Close(code);
    }
    return 0;
}
