/*
 * Supplies the shared parts of the message tests: test classes that go to and from a boid and are
 * registered with the message factory, helpers that make messages, and a capture of the log file.
 * MakeMessage goes through the factory by class name, while MakeHeader calls new directly.
 * LogCapture changes the working folder of the whole process, so relative paths used during its
 * life resolve inside the temporary folder.
 */
#include "shell/messages/tests/MsgTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/BUtlBoid.h"
#include "foundation/BUtlLog.h"
#include "shell/messages/BMsgFactory.h"

uint32_t g_testMessagesDestroyed = 0;

void BMsgTestMessage::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    boid.WriteDword(payload);
}

// Reads in the order WriteToBoid wrote, base fields first and payload last; both must change
// together.
void BMsgTestMessage::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    boid.ReadDword(payload);
}

BMSG_REGISTER_CLASS(BMsgTestAlpha, 12, 1);
BMSG_REGISTER_CLASS(BMsgTestBeta, 12, 2);
BMSG_REGISTER_CLASS(BMsgTestGamma, 13, 1);
BMSG_REGISTER_CLASS(BMsgTestStartupOnly, 13, 2);
BMSG_REGISTER_CLASS(BMsgTestFresh, 13, 3);
BMSG_REGISTER_CLASS(BMsgTestPair, 13, 4);
BMSG_REGISTER_CLASS(BMsgTestTen, 13, 5);
BMSG_REGISTER_CLASS(BMsgTestReport, 13, 6);
BMSG_REGISTER_CLASS(BMsgTestDupFirst, 14, 1);
BMSG_REGISTER_CLASS(BMsgTestDupSecond, 14, 1);

void RegisterTestMessageClasses()
{
    BMsgRegister_BMsgTestAlpha();
    BMsgRegister_BMsgTestBeta();
    BMsgRegister_BMsgTestGamma();
    BMsgRegister_BMsgTestFresh();
    BMsgRegister_BMsgTestPair();
    BMsgRegister_BMsgTestTen();
    BMsgRegister_BMsgTestReport();
    BMsgRegister_BMsgTestDupFirst();
    BMsgRegister_BMsgTestDupSecond();
}

BMsgMessageRef MakeMessage(const char* className)
{
    BMsgMessageRef message;
    GetMessageFactory()->CreateMessageByName(message, className);
    return message;
}

BMsgMessageRef MakeHeader(int8_t player, uint8_t category, uint8_t id, uint32_t value)
{
    return BMsgMessageRef(new BMsgMessage(player, category, id, value));
}

LogCapture::LogCapture() : m_oldFolder(std::filesystem::current_path())
{
    // mkdtemp replaces the X characters in place, so pattern then holds the real folder name. If
    // it fails, m_folder stays empty and the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "vxmsgXXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        m_folder = pattern;
        std::filesystem::create_directory(m_folder / "_LOG");
        std::filesystem::current_path(m_folder);
    }
    BUtlLog::ResetFileForTests();
    GetLog()->SetChannel(BUtlLog::kFileChannel, 0);
}

LogCapture::~LogCapture()
{
    GetLog()->SetChannel(BUtlLog::kFileChannel, BUtlLog::kOff);
    BUtlLog::ResetFileForTests();
    // Leaves the temporary folder before deleting it. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    std::filesystem::current_path(m_oldFolder);
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::string LogCapture::Text() const
{
    std::ifstream in(m_folder / "_LOG" / "PClog.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountOccurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // Steps over the whole match, so overlaps count once: "aa" occurs 1 time in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}
