// Tak_JR: module start-ups, the start menu, and the games played from it.
#pragma once
#include <string>
#include <vector>

#include "platform/platform.h"

// The program's name, version, usage and data files, for platform::run.
const platform::ProgramInfo& TakJR_Program();
// The program's body: the start menu until "ENDE"; 0, or 1 without "lib.pic".
int TakJR(const std::vector<std::string>& args);
