/*
 * Allocates and releases the fixed-size heap records that hold cel headers, and paints the console
 * title bar at startup.
 */
#include "gfx/atv.h"

#include <new>
#include <string>

#include "platform/platform.h"

namespace {

const std::string TitleText = "VEX - LUMA Operating System V1.0";
// 24 blanks, 32 characters of text and 23 blanks make a blue bar of 79 columns.
constexpr size_t TitleLeft = 24;
constexpr size_t TitleRight = 23;

}  // namespace

TCel NewCelHeader() {
    static_assert(sizeof(PCel) <= CelRecordSize);
    void* block = nullptr;
    GetMem(block, CelRecordSize);
    return new (block) PCel{};
}

void DisposeCelHeader(TCel& Cel) {
    if (Cel == nullptr) return;
    void* block = Cel;
    FreeMem(block, CelRecordSize);
    // Clearing the caller's pointer makes a second release do nothing.
    Cel = nullptr;
}

void ATV_Init() {
    platform::console_colors(platform::LightGray, platform::Black);
    platform::console_clear();
    platform::console_colors(platform::Yellow, platform::Blue);
    platform::console_writeln(std::string(TitleLeft, ' ') + TitleText + std::string(TitleRight, ' '));
    platform::console_colors(platform::LightGray, platform::Black);
    platform::console_writeln();
    platform::console_startup_line("ATV Version 1.0");
}
