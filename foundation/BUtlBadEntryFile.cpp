/*
 * Presents one record of an archive as a readable file by opening the archive under its own name
 * and limiting the base class to the record's byte range. SetRange must come before Open, which
 * measures the archive afresh and checks the range before the base class sees it.
 */
#include "foundation/BUtlBadEntryFile.h"

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlStdioFile.h"

BUtlBadEntryFile::BUtlBadEntryFile(const BUtlString& archiveName, uint32_t bufferSize) : BUtlFile(bufferSize)
{
    SetName(archiveName);
    SetMode(BUtlOpenMode::Read);
}

BUtlBadEntryFile::~BUtlBadEntryFile() = default;

void BUtlBadEntryFile::SetRange(uint32_t offset, uint32_t size)
{
    m_offset = offset;
    m_size = size;
}

void BUtlBadEntryFile::Open(BUtlErrorCode& outCode)
{
    BUtlStdioFile archive;
    if (!archive.Open(GetName(), BUtlOpenMode::Read)) {
        GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::FileNotFound, GetName().CStr());
        return;
    }
    archive.Seek(0, BUtlStdioFile::FromEnd);
    m_archiveSize = archive.Tell();
    archive.Close();
    // Summed in 64 bits so that a huge offset cannot wrap past the check; the 32-bit sum passed
    // below is then exact.
    if (uint64_t(m_offset) + m_size > m_archiveSize) {
        GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::InvalidOffset);
        return;
    }
    // The base class takes start and end positions, not a length: offset 100 and size 50 give 100
    // and 150.
    outCode = BUtlFile::Open(BUtlOpenMode::Read, m_offset, m_offset + m_size);
}

void BUtlBadEntryFile::Close(BUtlErrorCode& outCode)
{
    if (!IsOpen()) {
        GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::FileNotOpen);
        return;
    }
    outCode = BUtlFile::Close();
}

void BUtlBadEntryFile::OnWriteOverflow(BUtlErrorCode& outCode, const uint8_t*, uint32_t)
{
    // The bytes that did not fit are not passed on to the archive.
    GetErrorReporter()->ReportSoftErrorCode(&outCode, __FILE__, __LINE__, VxErr::BadReadOnly);
}
