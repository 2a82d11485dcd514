// Starting another program: straight from an argument vector, never through a
// shell, so no word of the arguments is ever read as a command.
#pragma once

#include <string>
#include <vector>

// Runs the program and waits for it. The first argument is the program: a
// path, or a bare name looked up along PATH. Returns its exit status, or -1
// when it could not be started or did not end normally.
int PlatRunProgram(const std::vector<std::string>& arguments);
