/*
 * Keeps a held-down flag for each key from the raw bytes of the keyboard. After KBD_Init has
 * installed Taste, a byte goes into a small ring, then through Decode, which sets or clears a
 * KBD_Scan entry, and on to the handler installed before. The prefix flag in s lives between
 * calls, because an extended key arrives as two bytes.
 */
#include "input/kbd.h"

#include "platform/platform.h"

std::array<bool, maxTast + 1> KBD_Scan{};
std::array<Byte, 13> KBD_Merker{};

namespace {

constexpr Byte ExtendedPrefix = 0xE0;
constexpr Byte ReleaseBit = 0x80;
constexpr Byte FakeShiftMake = 0x2A;
constexpr Byte FakeShiftBreak = 0xAA;
constexpr Byte ExtendedOffset = 0x15;
constexpr Integer RingCountLimit = 10000;
constexpr Integer RingSize = 12;

struct KbdState {
    Byte Code = 0;
    bool erw = false;
    Integer k = 0;
    platform::KeyByteHandler Int09Save = platform::bios_key_handler;
    platform::ExitProcedure ExitSave = nullptr;
};
KbdState s;

void Remember(Byte PWert) {
    ++s.k;
    if (s.k >= RingCountLimit) s.k = 0;
    KBD_Merker[s.k % RingSize] = PWert;
}

// Extended keys whose code plus 15h would land on an ordinary key.
Byte TranslateExtended(Byte Code) {
    // 0x1C + 0x15 would be 0x31, which is KBD_N, so it becomes 0x54. By default 0x48 gives 0x5D,
    // KBD_CUP.
    switch (Code) {
        case 0x1C: return 0x54;
        case 0x9C: return 0xD4;
        case 0x38: return 0x5A;
        case 0xB8: return 0xDA;
        case 0x1D: return 0x59;
        case 0x9D: return 0xD9;
        case 0x35: return 0x55;
        case 0xB5: return 0xD5;
        default: return Byte(Code + ExtendedOffset);
    }
}

void Decode(Byte PWert) {
    if (PWert == ExtendedPrefix) {
        s.erw = true;
        return;
    }
    s.Code = PWert;
    // Shift codes after a prefix are no key press; translated, 0x2A would become 0x3F and set
    // KBD_F5.
    if (s.erw && (s.Code == FakeShiftMake || s.Code == FakeShiftBreak)) {
        s.erw = false;
        return;
    }
    if (s.erw) {
        s.Code = TranslateExtended(s.Code);
        s.erw = false;
    }
    if (s.Code < ReleaseBit)
        KBD_Scan[s.Code] = true;
    else
        KBD_Scan[s.Code - ReleaseBit] = false;
}

}  // namespace

void Taste(Byte PWert) {
    Remember(PWert);
    Decode(PWert);
    s.Int09Save(PWert);
}

void ProgrammExit() {
    platform::ExitProc = s.ExitSave;
    platform::set_key_vector(s.Int09Save);
}

void KBD_Init() {
    const KbdState previous = s;
    s = KbdState{};
    // On a second call the hooks are already this module's own. Saving them again would make Taste
    // call itself without end, so the earlier saved values are kept.
    if (platform::ExitProc == ProgrammExit) {
        s.ExitSave = previous.ExitSave;
    } else {
        s.ExitSave = platform::ExitProc;
        platform::ExitProc = ProgrammExit;
    }
    KBD_Scan.fill(false);
    KBD_Merker.fill(0);
    platform::console_startup_line("KBD Version 1.0");
    s.Int09Save = platform::key_vector() == Taste ? previous.Int09Save : platform::key_vector();
    platform::set_key_vector(Taste);
}
