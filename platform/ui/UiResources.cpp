// The registered resource tables.
#include "platform/ui/UiResources.h"

#include <map>

namespace {
std::map<uint32_t, const char*>& Strings()
{
    // Built on first use, so tables registered from static initialisers of other files work
    // whatever order those run in.
    static std::map<uint32_t, const char*> s;
    return s;
}
std::map<uint32_t, const PlatDlgTemplate*>& Templates()
{
    static std::map<uint32_t, const PlatDlgTemplate*> t;
    return t;
}
std::map<int32_t, const UiImage*>& Images()
{
    static std::map<int32_t, const UiImage*> i;
    return i;
}
}  // namespace

void UiRegisterStrings(const UiStringEntry* entries, size_t count)
{
    for (size_t i = 0; entries != nullptr && i < count; ++i) {
        // Just the pointer is stored: the text must outlive its use, and a repeated id takes the
        // later text.
        Strings()[entries[i].id] = entries[i].text;
    }
}

void UiRegisterDialogTemplate(uint32_t id, const PlatDlgTemplate* dialogTemplate) { Templates()[id] = dialogTemplate; }

void UiRegisterImage(const UiImage* image)
{
    if (image != nullptr) {
        // Keyed by the image's own id. The descriptor and its pixels stay the caller's and must
        // remain valid while views can look them up.
        Images()[image->id] = image;
    }
}

const char* UiFindString(uint32_t id)
{
    const auto it = Strings().find(id);
    return it != Strings().end() ? it->second : nullptr;
}

const PlatDlgTemplate* UiFindDialogTemplate(uint32_t id)
{
    const auto it = Templates().find(id);
    return it != Templates().end() ? it->second : nullptr;
}

const UiImage* UiFindImage(int32_t id)
{
    const auto it = Images().find(id);
    return it != Images().end() ? it->second : nullptr;
}
