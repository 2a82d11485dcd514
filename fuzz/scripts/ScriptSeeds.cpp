// Writes the seeds of the scripts target: every shipped script and every test
// fixture script, behind the byte that chooses its game type and player mode
// (the multiplayer scripts, whose names begin with M, as multiplayer).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path source = VX_SOURCE_DIR;
    int written = 0;
    for (const char* folder : {"assets/SCRIPTS", "gameplay/tests/fixtures"}) {
        for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".VXS") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            const bool multiplayer = name.size() > 1 && name[0] == 'M' && name != "Minimal.VXS" &&
                                     name != "MinoList.VXS";
            const unsigned char choice = static_cast<unsigned char>((written % 7) | (multiplayer ? 8 : 0));
            std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary | std::ios::trunc);
            out << choice << text.str();
            if (!out) {
                std::fprintf(stderr, "cannot write the seed of %s\n", name.c_str());
                return 1;
            }
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}
