// KBD: one Boolean per key, filled by the module's own keyboard handler.
#pragma once
#include <array>
#include <string>

#include "platform/types.h"

constexpr int maxTast = 128;
extern std::array<bool, maxTast + 1> KBD_Scan;
extern std::array<Byte, 13> KBD_Merker;
inline const std::string KBD_Ver = "1.0";

// The handler for one raw byte of scan code set 1 (interrupt 9).
void Taste(Byte PWert);
// The exit procedure: gives the keyboard vector back.
void ProgrammExit();
// Start-up line, table cleared, handler installed. Re-initialises.
void KBD_Init();

constexpr int KBD_Esc = 1, KBD_1 = 2, KBD_2 = 3, KBD_3 = 4, KBD_4 = 5, KBD_5 = 6, KBD_6 = 7, KBD_7 = 8, KBD_8 = 9,
              KBD_9 = 10, KBD_0 = 11, KBD_SS = 12, KBD_AKZ = 13, KBD_BSP = 14, KBD_TAB = 15;
constexpr int KBD_Q = 16, KBD_W = 17, KBD_E = 18, KBD_R = 19, KBD_T = 20, KBD_Z = 21, KBD_U = 22, KBD_I = 23,
              KBD_O = 24, KBD_P = 25, KBD_UE = 26, KBD_MAL = 27, KBD_RET = 28, KBD_CTL = 29;
constexpr int KBD_A = 30, KBD_S = 31, KBD_D = 32, KBD_F = 33, KBD_G = 34, KBD_H = 35, KBD_J = 36, KBD_K = 37,
              KBD_L = 38, KBD_OE = 39, KBD_AE = 40, KBD_GRA = 41, KBD_SHL = 42, KBD_DOP = 43;
constexpr int KBD_Y = 44, KBD_X = 45, KBD_C = 46, KBD_V = 47, KBD_B = 48, KBD_N = 49, KBD_M = 50, KBD_KOM = 51,
              KBD_PUN = 52, KBD_MIN = 53, KBD_SHR = 54, KBD_NX = 55, KBD_ALT = 56, KBD_SPC = 57, KBD_SLO = 58;
constexpr int KBD_F1 = 59, KBD_F2 = 60, KBD_F3 = 61, KBD_F4 = 62, KBD_F5 = 63, KBD_F6 = 64, KBD_F7 = 65, KBD_F8 = 66,
              KBD_F9 = 67, KBD_F10 = 68, KBD_NUM = 69, KBD_ROL = 70;
constexpr int KBD_N7 = 71, KBD_N8 = 72, KBD_N9 = 73, KBD_NM = 74, KBD_N4 = 75, KBD_N5 = 76, KBD_N6 = 77, KBD_NP = 78,
              KBD_N1 = 79, KBD_N2 = 80, KBD_N3 = 81, KBD_N0 = 82, KBD_NK = 83;
constexpr int KBD_NE = 84, KBD_NG = 85, KBD_G_K = 86, KBD_F11 = 87, KBD_F12 = 88;
constexpr int KBD_CTR = 89, KBD_AGR = 90, KBD_POS = 92, KBD_CUP = 93, KBD_PUP = 94, KBD_CLE = 96, KBD_CRI = 98,
              KBD_END = 100, KBD_CDO = 101, KBD_PDO = 102, KBD_INS = 103, KBD_DEL = 104, KBD_69 = 105, KBD_70 = 112;
