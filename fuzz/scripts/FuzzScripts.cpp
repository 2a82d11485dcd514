// The input as a game-definition script. First byte: the game type (low three
// bits, modulo 7) and the player mode (bit 3); the rest is the script, put in
// the store as that game's and parsed for a fresh listener, whose game then
// starts and begins its first level, as the game's start does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/FuzzSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/script/ScriptStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    FuzzInput input(data, size);
    const uint8_t choice = input.TakeU8();
    const uint32_t gameType = (choice & 7u) % ScriptStore::kGameTypes;
    const uint8_t multiplayer = (choice >> 3) & 1u;
    const std::string_view script = input.TakeRest();

    ScriptStore* store = CreateScriptStore();
    // Bytes no rule matches are echoed; here they are only counted.
    static uint64_t s_echoed = 0;
    store->GetScanner().SetEchoHook([](uint8_t) { ++s_echoed; });
    store->SetScript(gameType, multiplayer, script);
    {
        TEManagerListener listener(0);
        if (listener.StartGame(gameType, multiplayer, 1.0f)) {
            listener.BeginGame(1);
            listener.BeginLevel();
        }
        TEManagerListener::SetCurrent(nullptr);
    }
    // The store starts afresh for every input, as the game's does at start-up.
    DestroyScriptStore();
    return 0;
}
