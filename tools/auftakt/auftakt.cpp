// The intro: two title pictures wiped onto the screen, Enter after each, then
// a wipe to black.
#include <string>
#include <vector>

#include "platform/data_dir.h"
#include "platform/platform.h"
#include "tools/auftakt/vga.h"
#include "tools/auftakt/vorhang.h"

namespace {

const std::string kErstesBild = "trotter.mon";
const std::string kZweitesBild = "fall.mon";

constexpr char kUsage[] =
    "Aufruf: auftakt [Optionen]\n"
    "Zeigt die Titelbilder trotter.mon und fall.mon; Enter blättert weiter.\n";

void WarteAufEnter() { platform::read_line(); }

int Auftakt(const std::vector<std::string>&) {
    platform::say_data_dir();
    VGA_Init();
    Vorhang_Init();
    VGAon();
    SwapIn(kErstesBild);
    WarteAufEnter();
    SwapIn(kZweitesBild);
    WarteAufEnter();
    SwapOut();
    VGAoff();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return platform::run(argc, argv, {"auftakt", "1.0", kUsage, {kErstesBild, kZweitesBild}}, Auftakt);
}
