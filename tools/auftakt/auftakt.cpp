// The intro: two title pictures wiped onto the screen, Enter after each, then
// a wipe to black.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/auftakt/vga.h"
#include "tools/auftakt/vorhang.h"

namespace {

const std::string kBildVerzeichnis = AUFTAKT_DIR;

constexpr char kUsage[] =
    "Aufruf: auftakt [Optionen]\n"
    "Zeigt die Titelbilder trotter.mon und fall.mon; Enter blättert weiter.\n"
    "Bildverzeichnis: " AUFTAKT_DIR;

void WarteAufEnter() { platform::read_line(); }

int Auftakt(const std::vector<std::string>&) {
    VGA_Init();
    Vorhang_Init();
    VGAon();
    SwapIn(kBildVerzeichnis + "trotter.mon");
    WarteAufEnter();
    SwapIn(kBildVerzeichnis + "fall.mon");
    WarteAufEnter();
    SwapOut();
    VGAoff();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return platform::run(argc, argv, {"auftakt", "1.0", kUsage}, Auftakt);
}
