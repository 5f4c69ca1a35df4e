// Code page 437 <-> UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Characters without a code page 437 form are dropped.
std::string utf8_to_cp437(std::string_view utf8);
// Control characters below 20h stay as they are.
std::string cp437_to_utf8(std::string_view cp437);

// Every byte to a character of its own, the control bytes as the code
// page's glyphs (0 as U+2400), so that any text passes through XML and back.
std::string cp437_to_utf8_glyphs(std::string_view cp437);
// The inverse; nullopt at a character with no byte, which Bad then holds.
std::optional<std::string> utf8_glyphs_to_cp437(std::string_view utf8, char32_t& Bad);

}  // namespace platform
