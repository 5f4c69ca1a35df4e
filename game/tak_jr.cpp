// The game and its editor as a program (game/tak_main.h).
#include "game/tak_main.h"

int main(int argc, char** argv) { return platform::run(argc, argv, TakJR_Program(), TakJR); }
