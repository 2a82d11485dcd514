/*
 * Gives the fuzz targets a clean start for each input, a private folder to write files in, and a
 * reader that takes an input apart. Reports are tallied late: FuzzBeginInput first counts what the
 * previous input left in the error reporter and only then resets it, so the last input's fatal and
 * soft reports are not in the counts until another begins. The folder is made on demand by the
 * first write and removed at exit.
 */
#include "fuzz/support/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/BUtlErrorReporter.h"
#include "foundation/BUtlLog.h"
#include "platform/PlatTest.h"

namespace {

FuzzReportCounts g_counts;
bool g_sinkInstalled = false;
bool g_inputOpen = false;
std::string g_folder;

// Moves to the temporary folder first, so that the process is not standing in the folder it
// deletes.
void RemoveWorkFolder()
{
    if (!g_folder.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(g_folder, ignored);
    }
}

// Adds what the input before left behind to the counts.
void CountLastInput()
{
    BUtlErrorReporter* reporter = GetErrorReporter();
    if (reporter->FatalPending()) {
        ++g_counts.fatal;
    }
    if (reporter->SoftErrorSeen()) {
        ++g_counts.soft;
    }
}

}  // namespace

void FuzzBeginInput()
{
    if (!g_sinkInstalled) {
        g_sinkInstalled = true;
        // No error box and no stderr text: the box only counts.
        PlatSetMessageBoxHook([](const std::string&, const std::string&) { ++g_counts.boxes; });
        GetLog()->SetChannel(BUtlLog::kFileChannel, BUtlLog::kOff);
    }
    // Before the first input there is nothing to count. Later calls must count before the reset
    // below wipes the reporter.
    if (g_inputOpen) {
        CountLastInput();
    }
    g_inputOpen = true;
    ++g_counts.inputs;
    // A pending fatal report silences every later report, so each input starts
    // without one, as a fresh program would.
    GetErrorReporter()->ResetForTests();
    SetFatalSeams(BUtlFatalSeams{});
}

const FuzzReportCounts& FuzzCounts()
{
    return g_counts;
}

const std::string& FuzzWorkFolder()
{
    if (g_folder.empty()) {
        // Memory-backed when the machine has it: every input is written to a file.
        std::error_code error;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, error) && access(shm.c_str(), W_OK) == 0
                ? shm
                : std::filesystem::temp_directory_path();
        std::string pattern = (base / "vxfuzzXXXXXX").string();
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable string;
        // afterwards it holds the real folder name.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("fuzz: mkdtemp");
            std::abort();
        }
        g_folder = pattern;
        std::filesystem::current_path(g_folder);
        std::atexit(RemoveWorkFolder);
    }
    return g_folder;
}

bool FuzzWriteFile(const std::string& relativePath, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = std::filesystem::path(FuzzWorkFolder()) / relativePath;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Closing before the check flushes the buffer, so a write that fails only then is still
    // reported.
    out.close();
    return out.good();
}

uint8_t FuzzInput::TakeU8()
{
    return m_used < m_size ? m_data[m_used++] : 0;
}

// The first byte taken ends up highest: 01 02 03 04 gives 0x01020304. If only 01 02 are left,
// zeros fill the rest: 0x01020000.
uint32_t FuzzInput::TakeU32()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | TakeU8();
    }
    return value;
}

std::string_view FuzzInput::TakeBytes(size_t count)
{
    // Compares with what is left instead of adding count to m_used, which could overflow for a
    // huge count. The view points into the input, so it is valid only as long as that is.
    const size_t taken = count < m_size - m_used ? count : m_size - m_used;
    std::string_view bytes(reinterpret_cast<const char*>(m_data) + m_used, taken);
    m_used += taken;
    return bytes;
}
