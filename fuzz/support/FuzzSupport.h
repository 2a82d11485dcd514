// What every fuzz target shares. Each input starts from the state a fresh
// program has (no fatal report pending, nothing reported), and reports are
// counted instead of shown, so that one input's failure neither hides the next
// input's behaviour nor floods the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Called first by every LLVMFuzzerTestOneInput: installs the counting sink
// (once) and forgets the reports of the input before.
void FuzzBeginInput();

// The reports counted since the program started.
struct FuzzReportCounts {
    uint64_t inputs = 0;
    uint64_t fatal = 0;  // inputs that ended with a fatal report pending
    uint64_t soft = 0;   // inputs that made at least one soft report
    uint64_t boxes = 0;  // error boxes the reporter would have shown
};
const FuzzReportCounts& FuzzCounts();

// A working folder of this process's own, made on first use and the current
// folder from then on (readers of files find their fixtures relative to it);
// it is removed at exit.
const std::string& FuzzWorkFolder();
// Writes the bytes to a file under the working folder ('/' separators, folders
// made as needed); false when it cannot be written whole.
bool FuzzWriteFile(const std::string& relativePath, const uint8_t* data, size_t size);

// Takes choices from the front of an input; once it is used up every value is 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t TakeU8();
    uint32_t TakeU32();
    // Up to count bytes (fewer at the end).
    std::string_view TakeBytes(size_t count);
    // Everything not yet taken.
    std::string_view TakeRest() { return TakeBytes(m_size - m_used); }
    size_t Left() const { return m_size - m_used; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_used = 0;
};
