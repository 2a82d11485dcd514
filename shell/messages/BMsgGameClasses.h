// The game's message classes, all in one include, and their one explicit
// registration. Each class also registers from a start-up initialiser, but a
// static link keeps those only for files something references: the programs
// and tests call RegisterGameMessageClasses so that none is dropped.
#pragma once

#include "shell/messages/BMsgCount.h"
#include "shell/messages/BMsgDebug.h"
#include "shell/messages/BMsgGridon.h"
#include "shell/messages/BMsgMood.h"
#include "shell/messages/BMsgNet.h"
#include "shell/messages/BMsgSound.h"
#include "shell/messages/BMsgUserInput.h"
#include "shell/messages/BMsgWorld.h"

// Registers every game message class with the factory (again, harmlessly,
// when the initialisers have run).
void RegisterGameMessageClasses();
