// Fixed-width types of the original system.
#pragma once
#include <cstdint>

using Integer = int16_t;
using Word = uint16_t;
using Longint = int32_t;
using Byte = uint8_t;
