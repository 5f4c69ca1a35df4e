// The game's sprite cels and the editor pictures of the entities.
#pragma once
#include "tools/mkdata/mkdata.h"

namespace sprites {

// Sizes (pixels). The hero, the walkers, the trap and the succer are drawn
// with their bottom centre on the entity's position; stone, coin, platform,
// switch and signs centred on it.
constexpr int HeldWidth = 32, HeldHeight = 45;
constexpr int PlatWidth = 48, PlatHeight = 12;  // the hero stands at pY - PlatHeight / 2
constexpr int SchalterSize = 16;
constexpr int GeldSize = 16;
constexpr int SteinSize = 8;
constexpr int HaiWidth = 32, HaiHeight = 24;
constexpr int Wesen4711Width = 32, Wesen4711Height = 32;

// Editor pictures, the EditName of each entity kind.
constexpr const char* InfoSign = "info.cel";    // "INFO-SCHILD"
constexpr const char* StartSign = "start.cel";  // "START-SCHILD"
constexpr const char* BonusSign = "bonus.cel";  // "BONUS-SCHILD" (the game shows the coin)
constexpr const char* KombiSign = "kombi.cel";  // "KOMBI-SCHILD"
constexpr const char* Gag = "gag.cel";          // "NiveauGag", 24 x 24
constexpr const char* Succer = "succer.cel";    // "Cash Succer", 24 x 24
constexpr const char* Hai = "hai_l1.cel";       // "Hai" (the game uses its walk frames)
constexpr const char* Wesen4711 = "4711_l1.cel";
constexpr const char* Held = "held.cel";
constexpr const char* Plat = "plat_e.cel";        // EditName of a platform
constexpr const char* Schalter = "schalter.cel";  // SchalterName of a platform

// The drawings the editor pictures share with the game's cels.
mkdata::Canvas hero_frame(int frame);  // frames 1..12, facing right
mkdata::Canvas platform();
mkdata::Canvas lever(bool on);
mkdata::Canvas coin(int frame);  // frames 1..5

}  // namespace sprites
