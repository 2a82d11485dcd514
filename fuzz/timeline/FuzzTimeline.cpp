// PlayTimeline::Parse of the input as a timeline text (first byte even), or
// ParseButtons of it as a button text (odd); a parsed timeline is checked and
// its frame lengths looked up at the times it names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "tools/vxplay/harness/PlayTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBeginInput();
    FuzzInput input(data, size);
    const bool buttonsOnly = (input.TakeU8() & 1) != 0;
    const std::string text(input.TakeRest());
    if (buttonsOnly) {
        uint32_t buttons = 0;
        ParseButtons(text, &buttons);
        return 0;
    }
    PlayTimeline timeline;
    std::string error;
    if (!timeline.Parse(text, &error)) {
        if (error.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    timeline.Check(&error);
    for (const PlayTimeline::InputChange& change : timeline.inputs) {
        timeline.FrameAt(change.time);
    }
    for (const PlayTimeline::FrameChange& change : timeline.frames) {
        timeline.FrameAt(change.time);
    }
    timeline.FrameAt(timeline.endTime);
    return 0;
}
