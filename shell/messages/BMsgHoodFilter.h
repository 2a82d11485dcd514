// The filter in front of the hood controller and the mino brains: it takes
// every mood, intensity and script message, the players' user input, and the
// piece positions that the engine marked for the brains; nothing else.
#pragma once

#include "shell/messages/BMsgFilter.h"

class BMsgHoodFilter : public BMsgFilter {
public:
    // Built with the wildcard in all three fields: Matches decides alone.
    explicit BMsgHoodFilter(const BUtlString& name);
    ~BMsgHoodFilter() override;

    // Category 6, any id; category 4 id 1; category 2 id 3 only when the
    // position message's hood flag is not 0.
    bool Matches(const BMsgMessageRef& message) override;
};
