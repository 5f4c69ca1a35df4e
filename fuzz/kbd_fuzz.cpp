// The keyboard handler fed any stream of raw bytes: prefixes, make and break
// codes in any order keep the key table and the ring of recent bytes in bounds.
#include "fuzz/asset_fuzz_support.h"
#include "input/kbd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::DataDir();  // the headless machine, start-up lines going nowhere
    KBD_Init();
    for (size_t i = 0; i < size; ++i) Taste(data[i]);
    ProgrammExit();
    return 0;
}
