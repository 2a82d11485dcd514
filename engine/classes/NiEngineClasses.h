// The registration of every class a scene file may name, across the engine's
// libraries: programs and tests that load any scene call it once before the
// first load (calling again changes nothing). A library that adds stream
// classes adds its registration here.
#pragma once

void NiRegisterEngineClasses();
