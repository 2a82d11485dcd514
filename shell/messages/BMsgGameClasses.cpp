/*
 * Registers the game's concrete message classes one after another, so that the factory can create
 * and recycle them. A new class needs its include in the header and its own call here.
 */
#include "shell/messages/BMsgGameClasses.h"

// Calling this again replaces each entry with the same class's entry. The order matters only if
// two classes share a name or a key, where the later one wins. BMsgGridonListMessage has no call,
// since it is only a base without a key.
void RegisterGameMessageClasses()
{
    BMsgRegister_BMsgGridonSetup();
    BMsgRegister_BMsgGridonCreate();
    BMsgRegister_BMsgGridonSetPos();
    BMsgRegister_BMsgGridonMoveToPos();
    BMsgRegister_BMsgGridonMoveGrpRelative();
    BMsgRegister_BMsgGridonClear();
    BMsgRegister_BMsgGridonDestroyAll();
    BMsgRegister_BMsgVorlixCustomEvent();
    BMsgRegister_BMsgGridonListPushPiece();
    BMsgRegister_BMsgGridonListPopPiece();
    BMsgRegister_BMsgWorldPause();
    BMsgRegister_BMsgWorldResume();
    BMsgRegister_BMsgWorldRestart();
    BMsgRegister_BMsgWorldExit();
    BMsgRegister_BMsgWorldGameOver();
    BMsgRegister_BMsgWorldNextLevel();
    BMsgRegister_BMsgWorldEnvironment();
    BMsgRegister_BMsgWorldScoreboardText();
    BMsgRegister_BMsgWorldGameEnd();
    BMsgRegister_BMsgUserInput();
    BMsgRegister_BMsgSound();
    BMsgRegister_BMsgMoodMessage();
    BMsgRegister_BMsgIntensityMessage();
    BMsgRegister_BMsgScriptPlayMessage();
    BMsgRegister_BMsgScriptRequestMessage();
    BMsgRegister_BMsgGoal();
    BMsgRegister_BMsgRank();
    BMsgRegister_BMsgStartTimer();
    BMsgRegister_BMsgSetTimer();
    BMsgRegister_BMsgEndTimer();
    BMsgRegister_BMsgNetTest();
    BMsgRegister_BMsgNetKeepalive();
    BMsgRegister_BMsgDebug();
}
