// Damaged scripts: every shipped script, cut short, with bytes changed, lines
// dropped or doubled, must parse to "recognised" or "syntax error" without a
// crash, and an engine that a damaged script still builds must play a few
// seconds of pieces without one. Run under the sanitizers this is what catches
// a value from a script that is used unchecked.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gameplay/tests/ScriptParseTestSupport.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

enum class Damage { Cut, Bytes, DropLine, DoubleLine, Digits };

std::string Damaged(const std::string& text, Damage damage, std::mt19937& random)
{
    if (text.empty()) {
        return text;
    }
    auto at = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
    std::string out = text;
    switch (damage) {
    case Damage::Cut:
        out.resize(at(out.size()));
        break;
    case Damage::Bytes:
        for (int i = 0; i < 8; ++i) {
            out[at(out.size())] = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        }
        break;
    case Damage::DropLine:
    case Damage::DoubleLine: {
        const size_t start = out.rfind('\n', at(out.size()));
        const size_t begin = start == std::string::npos ? 0 : start + 1;
        const size_t end = out.find('\n', begin);
        const std::string line = out.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
        if (damage == Damage::DropLine) {
            out.erase(begin, line.size());
        } else {
            out.insert(begin, line);
        }
        break;
    }
    case Damage::Digits:
        // Numbers are where sizes, counts and indexes come from: make some huge,
        // negative or zero.
        for (int i = 0; i < 6; ++i) {
            const size_t digit = out.find_first_of("0123456789", at(out.size()));
            if (digit == std::string::npos) {
                break;
            }
            static const char* const kValues[] = {"0", "-1", "255", "256", "99999", "-2147483648", "1e30", "0.5"};
            out.replace(digit, 1, kValues[at(std::size(kValues))]);
        }
        break;
    }
    return out;
}

class DamagedScripts : public ScriptParseTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedScripts, ParseAndPlayWithoutACrash)
{
    const std::vector<std::string> names = ShippedScriptNames();
    ASSERT_FALSE(names.empty());
    std::mt19937 random(1234 + static_cast<unsigned>(GetParam()));
    int recognised = 0;
    for (const std::string& name : names) {
        const std::string text = ShippedScriptText(name);
        for (int round = 0; round < 6; ++round) {
            const std::string damaged = Damaged(text, GetParam(), random);
            const int32_t result = Parse(damaged);
            ASSERT_TRUE(result == 0 || result == 1) << name << " round " << round << " gave " << result;
            if (result != 0 || m_listener->GetEngine() == nullptr) {
                continue;
            }
            ++recognised;
            m_listener->BeginGame(77);
            m_listener->BeginLevel();
            Tengine& engine = Engine();
            for (int frame = 0; frame < 300; ++frame) {
                engine.SetFastDrop(frame % 3 == 0 ? Tengine::kHardDrop : Tengine::kNoFastDrop);
                engine.Move(frame % 5 == 0 ? -1 : 1);
                engine.Rotate(frame % 4, true);
                engine.Update(20);
            }
        }
    }
    // Some damage leaves a script whole enough to play: that path must run too.
    if (GetParam() == Damage::DoubleLine || GetParam() == Damage::Digits) {
        EXPECT_GT(recognised, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedScripts,
                         ::testing::Values(Damage::Cut, Damage::Bytes, Damage::DropLine, Damage::DoubleLine,
                                           Damage::Digits));

}  // namespace
