#include "shell/messages/BMsgWorld.h"

#include "foundation/BUtlBoid.h"
#include "shell/messages/BMsgFields.h"

BMsgWorldNotice::BMsgWorldNotice() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgWorldNotice::Reset()
{
    BMsgMessage::Reset();
    SetValue(1);
}

void BMsgWorldPause::Describe(BUtlString& out) const
{
    out = "World Pause";
}

void BMsgWorldResume::Describe(BUtlString& out) const
{
    out = "World Resume";
}

void BMsgWorldRestart::Describe(BUtlString& out) const
{
    out = "World Restart";
}

void BMsgWorldExit::Describe(BUtlString& out) const
{
    out = "World Exit";
}

void BMsgWorldGameOver::Reset()
{
    BMsgWorldNotice::Reset();
    m_won = 0;
}

void BMsgWorldGameOver::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).Bool(m_won != 0);
}

void BMsgWorldGameOver::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).Bool(m_won);
}

void BMsgWorldGameOver::Describe(BUtlString& out) const
{
    out = m_won != 0 ? "Game Over (WIN)" : "Game Over (LOSE)";
}

void BMsgWorldNextLevel::Describe(BUtlString& out) const
{
    out = "Level Up";
}

BMsgWorldEnvironment::BMsgWorldEnvironment() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgWorldEnvironment::Reset()
{
    SetValue(1);
    m_environment = kDefaultEnvironment;
    m_name = "";
    for (uint8_t& raw : m_raw) {
        raw = 0;
    }
}

void BMsgWorldEnvironment::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter writer(boid);
    writer.Char(m_environment).String(m_name);
    for (const uint8_t raw : m_raw) {
        writer.Byte(raw);
    }
}

void BMsgWorldEnvironment::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader reader(boid);
    reader.Char(m_environment).String(m_name);
    for (uint8_t& raw : m_raw) {
        reader.Byte(raw);
    }
}

void BMsgWorldEnvironment::Describe(BUtlString& out) const
{
    out = "Environment";
}

BMsgWorldScoreboardText::BMsgWorldScoreboardText() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgWorldScoreboardText::Reset()
{
    m_text = "";
}

void BMsgWorldScoreboardText::WriteToBoid(BUtlBoid& boid) const
{
    BMsgMessage::WriteToBoid(boid);
    BMsgFieldWriter(boid).String(m_text);
}

void BMsgWorldScoreboardText::ReadFromBoid(BUtlBoid& boid)
{
    BMsgMessage::ReadFromBoid(boid);
    BMsgFieldReader(boid).String(m_text);
}

void BMsgWorldScoreboardText::Describe(BUtlString& out) const
{
    out.Format("Scoreboard Text: %s", m_text.CStr());
}

BMsgWorldGameEnd::BMsgWorldGameEnd() : BMsgMessage(kMsgNoPlayer, kMsgUnsetKey, kMsgUnsetKey, 0) {}

void BMsgWorldGameEnd::Describe(BUtlString& out) const
{
    out = "Game End";
}

BMSG_REGISTER_CLASS(BMsgWorldPause, BMsgWorldPause::kCategory, BMsgWorldPause::kId);
BMSG_REGISTER_CLASS(BMsgWorldResume, BMsgWorldResume::kCategory, BMsgWorldResume::kId);
BMSG_REGISTER_CLASS(BMsgWorldRestart, BMsgWorldRestart::kCategory, BMsgWorldRestart::kId);
BMSG_REGISTER_CLASS(BMsgWorldExit, BMsgWorldExit::kCategory, BMsgWorldExit::kId);
BMSG_REGISTER_CLASS(BMsgWorldGameOver, BMsgWorldGameOver::kCategory, BMsgWorldGameOver::kId);
BMSG_REGISTER_CLASS(BMsgWorldNextLevel, BMsgWorldNextLevel::kCategory, BMsgWorldNextLevel::kId);
BMSG_REGISTER_CLASS(BMsgWorldEnvironment, BMsgWorldEnvironment::kCategory, BMsgWorldEnvironment::kId);
BMSG_REGISTER_CLASS(BMsgWorldScoreboardText, BMsgWorldScoreboardText::kCategory, BMsgWorldScoreboardText::kId);
BMSG_REGISTER_CLASS(BMsgWorldGameEnd, BMsgWorldGameEnd::kCategory, BMsgWorldGameEnd::kId);
