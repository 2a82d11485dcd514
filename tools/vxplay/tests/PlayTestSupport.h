// What the harness's tests share.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The bytes of a file of the source tree (a path from its top); empty when
// there is none.
inline std::string ReadSource(const std::string& path)
{
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
