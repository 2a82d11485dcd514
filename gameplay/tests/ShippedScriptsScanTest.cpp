// The game-definition scripts the game ships (assets/SCRIPTS), read by the
// game's own scanner: each scans without a character the scanner cannot place,
// names only sounds the game has, sends only attacks that the same script
// receives; and every script the store loads is there under its exact name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/BUtlAsset.h"
#include "gameplay/tests/ScriptScanTestSupport.h"
#include "gameplay/tests/ShippedScriptsTestSupport.h"

namespace {

// The first word of every line of the sound list that is not a comment.
std::set<std::string> KnownSounds()
{
    std::set<std::string> names;
    std::istringstream lines(ReadWholeFile(ShippedScriptsFolder().parent_path() / "SOUNDS.LST"));
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name;
        if (words >> name) {
            names.insert(name);
        }
    }
    return names;
}

bool TakesSoundName(ScriptTok token)
{
    return token == ScriptTok::Sound || token == ScriptTok::LoopingSound || token == ScriptTok::StopSound ||
           token == ScriptTok::PreloadSound || token == ScriptTok::UnloadSound;
}

std::string Printable(const std::string& echoed)
{
    std::string out;
    for (char c : echoed) {
        out += (c >= ' ' && c <= '~') ? std::string(1, c) : "\\x" + std::to_string(int(uint8_t(c)));
    }
    return out;
}

class ShippedScriptScan : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        m_text = ShippedScriptText(GetParam());
        ASSERT_FALSE(m_text.empty()) << GetParam();
        m_scan = ScanText(m_text);
    }

    // The string that follows the token at i, or "" when none does.
    std::string StringAfter(size_t i) const
    {
        const std::vector<ScannedToken>& tokens = m_scan.tokens;
        return i + 1 < tokens.size() && tokens[i + 1].token == ScriptTok::String ? tokens[i + 1].value.text : "";
    }

    std::string m_text;
    ScanResult m_scan;
};

// Every character belongs to a token, a blank or a comment: a misspelt word
// or a stray character would be dropped silently and change the rules. The
// files keep bare newlines, since a carriage return is such a character.
TEST_P(ShippedScriptScan, ScansWithoutEcho)
{
    EXPECT_EQ(Printable(m_scan.echoed), "");
    EXPECT_EQ(m_text.find('\r'), std::string::npos);
    ASSERT_FALSE(m_scan.tokens.empty());
    EXPECT_EQ(m_scan.tokens.front().token, ScriptTok::GeneralInfo);
    EXPECT_EQ(m_scan.tokens.back().token, ScriptTok::RBrace);
    EXPECT_EQ(m_scan.linesAtEnd, 1 + int32_t(std::count(m_text.begin(), m_text.end(), '\n')));
}

TEST_P(ShippedScriptScan, BracesBalance)
{
    int depth = 0;
    for (const ScannedToken& t : m_scan.tokens) {
        depth += t.token == ScriptTok::LBrace ? 1 : t.token == ScriptTok::RBrace ? -1 : 0;
        ASSERT_GE(depth, 0) << "line " << t.line;
    }
    EXPECT_EQ(depth, 0);
}

TEST_P(ShippedScriptScan, NamesOnlyListedSounds)
{
    const std::set<std::string> known = KnownSounds();
    ASSERT_FALSE(known.empty());
    for (size_t i = 0; i < m_scan.tokens.size(); ++i) {
        if (TakesSoundName(m_scan.tokens[i].token)) {
            const std::string name = StringAfter(i);
            EXPECT_TRUE(known.count(name)) << "\"" << name << "\" on line " << m_scan.tokens[i].line;
        }
    }
}

// An attack reaches the other players of the same script, so each name sent
// must be one of the script's own Manual custom events.
TEST_P(ShippedScriptScan, SendsOnlyWhatItReceives)
{
    const std::vector<ScannedToken>& tokens = m_scan.tokens;
    std::set<std::string> sent;
    std::set<std::string> received;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].token == ScriptTok::Send) {
            sent.insert(StringAfter(i));
        }
        if (tokens[i].token == ScriptTok::CustomEvent && i + 5 < tokens.size() &&
            tokens[i + 2].token == ScriptTok::Name && tokens[i + 4].token == ScriptTok::TriggerType &&
            tokens[i + 5].token == ScriptTok::Manual) {
            received.insert(StringAfter(i + 2));
        }
    }
    for (const std::string& name : sent) {
        EXPECT_TRUE(received.count(name)) << "\"" << name << "\" is sent but not received";
    }
    // Multiplayer scripts are the ones that attack.
    if (GetParam().front() == 'M' || GetParam() == "LEARNING") {
        EXPECT_FALSE(sent.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, ShippedScriptScan, ::testing::ValuesIn(ShippedScriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The scripts this part of the game writes are all there.
TEST(ShippedScripts, TheClassicLearningAndSwitchScriptsAreShipped)
{
    const std::vector<std::string> shipped = ShippedScriptNames();
    for (const char* name : {"GRD2001", "MGRD2001", "ORIGINAL", "LEARNING", "TEST", "Endure", "RIBBON"}) {
        EXPECT_NE(std::find(shipped.begin(), shipped.end(), name), shipped.end()) << name;
    }
}

// Every script the store may load, under every switch: the file must be
// there with exactly the catalogue's name (the file system's lookup may ignore
// case, the listing here does not).
class ShippedScriptPresent : public ::testing::TestWithParam<const BUtlAsset*> {};

TEST_P(ShippedScriptPresent, UnderItsExactName)
{
    const BUtlAsset& asset = *GetParam();
    EXPECT_EQ(asset.GetFolder(), g_assetGRD2001_VXS.GetFolder());
    const std::string file = std::string(asset.GetFileName().CStr()) + asset.GetExtension().CStr();
    bool found = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ShippedScriptsFolder(), error)) {
        found = found || entry.path().filename().string() == file;
    }
    EXPECT_TRUE(found) << file << " is missing from " << ShippedScriptsFolder();
}

const BUtlAsset* const kLoadedScripts[] = {
    &g_assetGRD2001_VXS,  &g_assetCASCADE_VXS,  &g_assetHOTLINE_VXS,  &g_assetTNT_VXS,     &g_assetSQUARE_VXS,
    &g_assetCONNECT_VXS,  &g_assetORIGINAL_VXS, &g_assetMGRD2001_VXS, &g_assetMCASCADE_VXS, &g_assetMHOTLINE_VXS,
    &g_assetMTNT_VXS,     &g_assetMSQUARE_VXS,  &g_assetMCONNECT_VXS, &g_assetLEARNING_VXS, &g_assetTEST_VXS,
    &g_assetEndure_VXS,   &g_assetRIBBON_VXS,
};

INSTANTIATE_TEST_SUITE_P(Store, ShippedScriptPresent, ::testing::ValuesIn(kLoadedScripts),
                         [](const ::testing::TestParamInfo<const BUtlAsset*>& info) {
                             return std::string(info.param->GetFileName().CStr());
                         });

}  // namespace
