// Code page 437 <-> UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Characters without a code page 437 form are dropped.
std::string utf8_to_cp437(std::string_view utf8);
// Control characters below 20h stay as they are.
std::string cp437_to_utf8(std::string_view cp437);

}  // namespace platform
