// Parser and listener tests: a store holding a script text of the test's, a
// listener whose game the parse builds, the parser's result, and the
// parse-error blocks of the log read back as (message, line, token).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tests/BUtlLogTestSupport.h"
#include "gameplay/engine/TEManagerListener.h"
#include "gameplay/engine/Tengine.h"
#include "gameplay/script/ScriptParser.h"
#include "gameplay/script/ScriptStore.h"

struct ParseErrorBlock {
    std::string message;
    int line = 0;
    std::string token;

    bool operator==(const ParseErrorBlock&) const = default;
};

inline void PrintTo(const ParseErrorBlock& b, std::ostream* os)
{
    *os << "{\"" << b.message << "\", line " << b.line << ", token " << b.token << "}";
}

// The text of a fixture script of gameplay/tests/fixtures.
inline std::string FixtureScript(const std::string& name)
{
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/gameplay/tests/fixtures/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The 1-based line of the first occurrence of needle in text (0 when absent).
inline int LineOf(const std::string& text, const std::string& needle)
{
    const size_t at = text.find(needle);
    if (at == std::string::npos) {
        return 0;
    }
    int line = 1;
    for (size_t i = 0; i < at; ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

class ScriptParseTest : public LogRunTest {
protected:
    void SetUp() override
    {
        LogRunTest::SetUp();
        m_store.SetParser([this](ScriptStore& store) {
            m_result = ScriptParse(store);
            return m_result;
        });
    }

    void TearDown() override
    {
        TEManagerListener::SetCurrent(nullptr);
        m_listener.reset();
        LogRunTest::TearDown();
    }

    // Parses the text for a fresh listener of the player, as game type 0 one-player.
    int32_t Parse(const std::string& text, uint8_t player = 0)
    {
        m_listener = std::make_unique<TEManagerListener>(player);
        TEManagerListener::SetCurrent(m_listener.get());
        m_store.SetScript(0, 0, text);
        m_result = -1;
        m_store.Parse(0, 0, ScriptSwitches{});
        return m_result;
    }

    Tengine& Engine() { return *m_listener->GetEngine(); }

    // Every parse-error block of the log, in order.
    std::vector<ParseErrorBlock> Errors() const
    {
        std::vector<ParseErrorBlock> blocks;
        const std::string log = LogText();
        const std::string head = "** The error type was \"";
        for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
            ParseErrorBlock block;
            const size_t messageEnd = log.find("\"\n", at + head.size());
            block.message = log.substr(at + head.size(), messageEnd - at - head.size());
            const size_t lineAt = log.find("at line ", messageEnd) + 8;
            block.line = std::stoi(log.substr(lineAt));
            const std::string tokenHead = "** The current token was ";
            const size_t tokenAt = log.find(tokenHead, lineAt) + tokenHead.size();
            block.token = log.substr(tokenAt, log.find('\n', tokenAt) - tokenAt);
            blocks.push_back(block);
        }
        return blocks;
    }

    std::vector<std::string> ErrorMessages() const
    {
        std::vector<std::string> messages;
        for (const ParseErrorBlock& block : Errors()) {
            messages.push_back(block.message);
        }
        return messages;
    }

    ScriptStore m_store;
    std::unique_ptr<TEManagerListener> m_listener;
    int32_t m_result = -1;
};
