/*
 * Saves and restores the display mode around the graphics mode and reads .mon pictures into the
 * buffer V_Base_Screen points to. The page routines change only the register copies kept here and
 * move no pixels. VGA_Init sets V_Base_Screen, so it has to run before the first VLoadBitMap.
 */
#include "tools/auftakt/vga.h"

#include <algorithm>

#include "platform/platform.h"

Byte AktuellerModus = 0;
bool Aufgerufen = false;
Byte* V_Base_Screen = nullptr;
Byte VGA_MiscOutput = 0;
Word VGA_StartAddress = 0;

namespace {

constexpr Byte kMiscOutputMode13 = 0x63;  // the register's value in mode 13h
constexpr Byte kPageBit = 0x20;
constexpr int kPaletteEntriesApplied = 255;  // entry 255 keeps its value

void SeiteLokal(Byte S) {
    if (S == 1)
        VGA_MiscOutput &= Byte(~kPageBit);
    else
        VGA_MiscOutput |= kPageBit;
}

void ApplyPalette(const DacType& dac, size_t bytes_read) {
    // Only whole triples count: 100 bytes read give 33 entries, and a full 768 bytes give 256, cut
    // to 255.
    const int triples = std::min(kPaletteEntriesApplied, int(bytes_read / 3));
    if (triples > 0) platform::set_palette(0, triples, dac[0].data());
}

}  // namespace

void VGAon() {
    AktuellerModus = platform::video_mode();
    Aufgerufen = true;
    platform::set_video_mode(platform::kModeGraphics);
    SeiteLokal(1);
    std::fill_n(platform::screen(), platform::kScreenBytes, Byte(0));
    VSeite(0);
    VZeigeSeite(0);
}

void VGAoff() {
    // Without a VGAon before it there is no saved mode to go back to.
    if (!Aufgerufen) return;
    platform::set_video_mode(AktuellerModus);
    Aufgerufen = false;
    SeiteLokal(0);
}

void VSeite(Byte S) { SeiteLokal(S); }

void VZeigeSeite(Byte S) { VGA_StartAddress = Word(S << 15); }

void VLoadBitMap(const std::string& FileName) {
    platform::File file;
    const bool open = file.open_read(FileName);
    DacType dac{};
    ApplyPalette(dac, open ? file.read(dac.data(), MonPaletteBytes) : 0);
    const size_t pixels = open ? file.read(V_Base_Screen, MonPixelBytes) : 0;
    std::fill(V_Base_Screen + pixels, V_Base_Screen + MonPixelBytes, Byte(0));
}

void VGA_Init() {
    AktuellerModus = 0;
    Aufgerufen = false;
    V_Base_Screen = platform::screen();
    VGA_MiscOutput = kMiscOutputMode13;
    VGA_StartAddress = 0;
}
