/*
 * Lists the contents of one scene file by letting NiStream load it while an observer sees each
 * object with its link record. The observer notes the object's index and adds its line to a
 * string, because the header above those lines needs totals that are known only after the load.
 * The top-level list then goes through the same indexes. Nothing is written to out until the load
 * has succeeded.
 */
#include "tools/vxnifdump/NifDump.h"

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

#include "engine/core/NiObjectNET.h"
#include "engine/core/NiStream.h"

namespace {

std::string LinkText(NiStream& stream, uint32_t id)
{
    // Tested first, so that the id standing for no object prints as "none" and not as an unknown
    // id such as "99?".
    if (stream.IsNoObjectId(id)) {
        return "none";
    }
    const uint32_t index = stream.IndexForLinkId(id);
    if (index == NiStream::kNoLink) {
        return std::to_string(id) + "?";
    }
    return "[" + std::to_string(index) + "]";
}

}  // namespace

void FormatVersion(uint32_t version, char (&text)[16])
{
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
}

int DumpSceneFile(const char* path, std::ostream& out, std::ostream& err)
{
    NiStream stream;
    std::string lines;
    std::map<const NiObject*, uint32_t> indexes;
    stream.SetLinkObserver([&](NiStream& s, uint32_t index, NiObject* object, const NiLinkRecord& links) {
        indexes[object] = index;
        lines += "[" + std::to_string(index) + "] " + object->GetTypeRecord()->ClassName();
        const NiObjectNET* named = NiKindCast<NiObjectNET>(object);
        // An object without a name has a null pointer here, which std::string cannot take.
        if (named != nullptr && named->Name() != nullptr) {
            lines += " \"" + std::string(named->Name()) + "\"";
        }
        if (links.Count() > 0) {
            lines += " ->";
            for (uint32_t i = 0; i < links.Count(); ++i) {
                lines += " " + LinkText(s, links.At(i));
            }
        }
        lines += "\n";
    });

    char oldest[16];
    char current[16];
    FormatVersion(NiStream::OldestVersion(), oldest);
    FormatVersion(NiStream::CurrentVersion(), current);
    if (!stream.ReadFile(path)) {
        err << path << ": error " << NiStream::LastErrorCode() << ": " << NiStream::LastErrorText()
            << " (this build reads versions " << oldest << " to " << current << ")\n";
        return 1;
    }

    char version[16];
    FormatVersion(stream.FileVersion(), version);
    out << path << "\n"
        << "version " << version << ", " << indexes.size() << " objects, " << stream.TopLevelCount() << " top-level\n"
        << lines << "top-level:";
    for (uint32_t i = 0; i < stream.TopLevelCount(); ++i) {
        const auto found = indexes.find(stream.TopLevelAt(i));
        out << " " << (found != indexes.end() ? "[" + std::to_string(found->second) + "]" : std::string("none"));
    }
    out << "\n";
    return 0;
}
