// The three ways a file is opened; asset records keep their default one.
#pragma once

#include <cstdint>

namespace BUtlOpenMode {
constexpr uint32_t Read = 0;       // "rb"
constexpr uint32_t Write = 1;      // "wb": empties the file
constexpr uint32_t ReadWrite = 2;  // "r+b": the file must exist
}  // namespace BUtlOpenMode
