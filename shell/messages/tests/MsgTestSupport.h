// Test message classes, a recording listener and a capture of the log file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/messages/BMsgFilter.h"
#include "shell/messages/BMsgListener.h"
#include "shell/messages/BMsgMessage.h"
#include "shell/messages/BMsgPool.h"

// Messages destroyed (not pooled) since the start of the test program.
extern uint32_t g_testMessagesDestroyed;

// A message class with one field, as the game's classes have.
class BMsgTestMessage : public BMsgMessage {
public:
    BMsgTestMessage() : BMsgMessage(-1, 0xFF, 0xFF, 0) {}
    ~BMsgTestMessage() override { ++g_testMessagesDestroyed; }

    void Reset() override
    {
        BMsgMessage::Reset();
        payload = 0;
        SetValue(1);
    }
    void WriteToBoid(BUtlBoid& boid) const override;
    void ReadFromBoid(BUtlBoid& boid) override;

    uint32_t payload = 0;
};

#define VX_TEST_MESSAGE_CLASS(Name)                                    \
    class Name : public BMsgTestMessage {                              \
    public:                                                            \
        const char* GetClassName() const override { return #Name; }    \
    };                                                                 \
    BMSG_DECLARE_CLASS_REGISTRATION(Name)

// Registered under (12, 1), (12, 2) and (13, 1).
VX_TEST_MESSAGE_CLASS(BMsgTestAlpha);
VX_TEST_MESSAGE_CLASS(BMsgTestBeta);
VX_TEST_MESSAGE_CLASS(BMsgTestGamma);
// Only its start-up initialiser registers it, under (13, 2).
VX_TEST_MESSAGE_CLASS(BMsgTestStartupOnly);
// Each created by one test only, so its counters start at 0 there; (13, 3),
// (13, 4), (13, 5) and (13, 6).
VX_TEST_MESSAGE_CLASS(BMsgTestFresh);
VX_TEST_MESSAGE_CLASS(BMsgTestPair);
VX_TEST_MESSAGE_CLASS(BMsgTestTen);
VX_TEST_MESSAGE_CLASS(BMsgTestReport);
// Both registered under (14, 1), the second one last.
VX_TEST_MESSAGE_CLASS(BMsgTestDupFirst);
VX_TEST_MESSAGE_CLASS(BMsgTestDupSecond);

// The test classes' one explicit registration function, as the game's class
// library has one; the start-up initialisers have registered them already.
void RegisterTestMessageClasses();

// Makes a reset message of the named class through the factory.
BMsgMessageRef MakeMessage(const char* className);
// A message outside every pool with the given header.
BMsgMessageRef MakeHeader(int8_t player, uint8_t category, uint8_t id, uint32_t value = 0);

// Records the messages it processes by listener name.
struct Delivery {
    std::string listener;
    int player;
    int category;
    int id;
};

class RecordingListener : public BMsgListener {
public:
    RecordingListener(const char* name, std::vector<Delivery>* log, bool answer = false)
        : BMsgListener(name), m_log(log), m_answer(answer)
    {
    }
    bool Process(const BMsgMessageRef& message) override
    {
        BMsgListener::Process(message);
        m_log->push_back({GetName().CStr(), message->GetPlayer(), message->GetCategory(), message->GetId()});
        return m_answer;
    }

private:
    std::vector<Delivery>* m_log;
    bool m_answer;
};

// While it lives the log's file channel is on and writes into a fresh
// temporary folder, which is the working folder.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged since the capture started.
    std::string Text() const;

private:
    std::filesystem::path m_oldFolder;
    std::filesystem::path m_folder;
};

// Number of times the text occurs in the other.
size_t CountOccurrences(const std::string& text, const std::string& what);
