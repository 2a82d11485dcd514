// ReadFromBoid of one game message class. Input: a byte choosing the class
// among the registered names (in the factory's order), a mode byte (bit 0:
// text), then the boid's data. A binary read that left the boid whole is
// written out, read into a second message and written again: both writes must
// give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlErrorReporter.h"
#include "fuzz/support/FuzzSupport.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgGameClasses.h"
#include "shell/messages/BMsgMessage.h"

namespace {

constexpr uint32_t kWriteBytes = 1u << 16;

const std::vector<BUtlString>& ClassNames()
{
    static const std::vector<BUtlString> s_names = [] {
        RegisterGameMessageClasses();
        return GetMessageFactory()->GetRegisteredNames();
    }();
    return s_names;
}

// The bytes the message writes in binary form; empty when the write failed.
std::string Written(const BMsgMessage& message)
{
    BUtlBoid boid(kWriteBytes);
    message.WriteToBoid(boid);
    const int32_t length = boid.GetLength();
    if (boid.IsInvalid() || length <= 0) {
        return {};
    }
    std::string bytes(size_t(length), '\0');
    BUtlErrorCode code;
    boid.Seek(code, 0, 0);
    boid.Read(code, bytes.data(), uint32_t(length));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    const std::vector<BUtlString>& names = ClassNames();
    if (names.empty()) {
        __builtin_trap();
    }
    FuzzInput input(data, size);
    const BUtlString& name = names[input.TakeU8() % names.size()];
    const bool text = (input.TakeU8() & 1) != 0;
    const std::string_view bytes = input.TakeRest();

    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, name);
    if (!message) {
        __builtin_trap();  // a registered name always makes a message
    }
    BUtlBoid boid(uint32_t(bytes.size()) + 1);
    BUtlErrorCode code;
    boid.Write(code, bytes.data(), uint32_t(bytes.size()));
    boid.Seek(code, 0, 0);
    boid.SetTextMode(text);
    message->ReadFromBoid(boid);

    if (!text && !boid.IsInvalid() && !GetErrorReporter()->FatalPending()) {
        const std::string first = Written(*message);
        if (!first.empty()) {
            BMsgMessageRef again;
            GetMessageFactory()->CreateMessageByName(again, name);
            BUtlBoid back(uint32_t(first.size()) + 1);
            back.Write(code, first.data(), uint32_t(first.size()));
            back.Seek(code, 0, 0);
            again->ReadFromBoid(back);
            if (Written(*again) != first) {
                __builtin_trap();  // what a message writes reads back as itself
            }
            GetMessageFactory()->Recycle(again);
        }
    }
    GetMessageFactory()->Recycle(message);
    return 0;
}
