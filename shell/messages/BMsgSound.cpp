#include "shell/messages/BMsgSound.h"

#include <iterator>
#include <string>

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

namespace {

const char* const kCommandTexts[] = {
    "Play", "PlayLooping", "Stop", "StopAll", "Preload", "Unload", "UnloadAll", "SetBGMIndex", "PlayBGM", "StopBGM",
};

}  // namespace

BMsgSound::BMsgSound() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgSound::Reset()
{
    SetValue(1);
}

void BMsgSound::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter writer(boid);
    const std::string& name = m_soundName.Std();
    const uint8_t length = writer.Count(name.size());
    for (size_t i = 0; i < length; ++i) {
        writer.Char(static_cast<int8_t>(name[i]));
    }
    writer.Byte(static_cast<uint8_t>(m_command)).Int(m_argument);
}

void BMsgSound::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader reader(boid);
    const uint8_t length = reader.Count();
    std::string name;
    name.reserve(length);
    // Characters that the data did not hold are not made up: a name cut short
    // keeps what was read (with the boid's soft report).
    for (size_t i = 0; i < length && !boid.IsInvalid(); ++i) {
        int8_t read = 0;
        reader.Char(read);
        if (!boid.IsInvalid()) {
            name.push_back(static_cast<char>(read));
        }
    }
    m_soundName = BUtlString(name);
    reader.Byte(m_command).Int(m_argument);
}

const char* BMsgSound::GetCommandText(uint32_t command)
{
    return command < std::size(kCommandTexts) ? kCommandTexts[command] : "UKNOWN";
}

void BMsgSound::Describe(BUtlString& out) const
{
    out.Format("%s %s %s", GetClassName(), GetCommandText(m_command), m_soundName.CStr());
}

BMSG_REGISTER_CLASS(BMsgSound, BMsgSound::kCategory, BMsgSound::kId);
