// A boid filled with the input's data, then read by a sequence of typed reads
// that the input chooses. Input: mode byte (bit 0: text), count of reads, one
// byte per read choosing its type, then the boid's data.
#include <cstddef>
#include <cstdint>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlString.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    FuzzInput input(data, size);
    const bool text = (input.TakeU8() & 1) != 0;
    const uint32_t reads = input.TakeU8() % 64u;
    const std::string_view choices = input.TakeBytes(reads);
    const std::string_view bytes = input.TakeRest();

    BUtlBoid boid(uint32_t(bytes.size()));
    BUtlErrorCode code;
    boid.Write(code, bytes.data(), uint32_t(bytes.size()));
    boid.Seek(code, 0, 0);
    boid.SetTextMode(text);
    for (char choice : choices) {
        int8_t c = 0;
        int32_t i = 0;
        uint8_t b = 0;
        uint16_t w = 0;
        uint32_t d = 0;
        bool flag = false;
        BUtlString s;
        switch (uint8_t(choice) % 9u) {
        case 0: boid.ReadChar(c); break;
        case 1: boid.ReadInt(i); break;
        case 2: boid.ReadByte(b); break;
        case 3: boid.ReadWord(w); break;
        case 4: boid.ReadDword(d); break;
        case 5: boid.ReadBool(flag); break;
        case 6: boid.ReadString(s); break;
        case 7: boid.SetTextMode(!boid.IsTextMode()); break;
        default: {
            char raw[16];
            boid.Read(code, raw, uint32_t(uint8_t(choice) % sizeof raw));
            break;
        }
        }
        boid.AtEnd();
        boid.GetPosition();
    }
    return 0;
}
