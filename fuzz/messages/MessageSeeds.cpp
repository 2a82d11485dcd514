// Writes the seeds of the messages target: for every registered class, a fresh
// message written in binary and in text form, behind the class's index in the
// factory's order and the mode byte.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFactory.h"
#include "shell/messages/BMsgGameClasses.h"

// Takes each message from the factory through a boid into one file per form. Classes are
// registered before the names are listed, as in the messages target, so an index means the same
// class in both. The first failure ends the run with 1 and leaves the files already written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    RegisterGameMessageClasses();
    const std::vector<BUtlString> names = GetMessageFactory()->GetRegisteredNames();
    for (size_t i = 0; i < names.size(); ++i) {
        for (int text = 0; text < 2; ++text) {
            BMsgMessageRef message;
            GetMessageFactory()->CreateMessageByName(message, names[i]);
            if (!message) {
                std::fprintf(stderr, "no message of %s\n", names[i].CStr());
                return 1;
            }
            message->SetPlayer(1);
            message->SetValue(3);
            BUtlBoid boid(4096);
            boid.SetTextMode(text != 0);
            message->WriteToBoid(boid);
            GetMessageFactory()->Recycle(message);
            std::string bytes;
            // The target takes this byte modulo the name count, then bit 0 of the next: 3, 1 picks
            // names[3] in text form.
            bytes += char(i);
            bytes += char(text);
            std::string fields(size_t(boid.GetLength()), '\0');
            BUtlErrorCode code;
            // Back to the start, so the read covers the fields just written.
            boid.Seek(code, 0, 0);
            boid.Read(code, fields.data(), uint32_t(fields.size()));
            bytes += fields;
            const std::string path = std::string(argv[1]) + "/" + names[i].CStr() + (text ? ".text" : ".bin");
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
            // Also catches a failed open, such as a missing folder, which the stream does not
            // create.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
