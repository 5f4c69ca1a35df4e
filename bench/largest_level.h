// The largest level the file format holds, built in memory for the
// benchmarks: 181 x 181 cells, 16 tile sets, 16 drawn layers (each on its own
// tile set, the cells numbered through the tiles), 100 signs, platforms and
// creatures, and the hero.
#pragma once
#include <array>
#include <string>

#include "level/level_lists.h"
#include "tests/level_builder.h"

namespace bench {

constexpr Word Side = 181;
constexpr int TileSets = 16;
constexpr int Layers = 16;
constexpr int EntitiesPerKind = 100;
static_assert(Layers == TileSets);

// The level named Name becomes the open one (Level, the lists and Held). With
// PictureNames its entities name the 16 x 16 cels "geld.cel", "schalter.cel",
// "plattform.cel", "hai.cel" and "held.cel"; their pictures are not loaded.
inline void BuildLargestLevel(const std::string& Name, bool PictureNames) {
    const auto picture = [&](const char* file) { return std::string(PictureNames ? file : ""); };
    Start_Level(TLevel{Name, "Bench", "15.06.1995", "groesster Level", Side, Side});
    std::array<PPGrafik, TileSets> sets{};
    for (int i = 0; i < TileSets; ++i)
        sets[i] = test::Add_Tile_Set("set" + std::to_string(i) + ".dat", [i](Longint b) { return Byte(b * 7 + i); });
    for (int i = 0; i < Layers; ++i)
        test::Add_Layer(TEbene{sets[i], "set" + std::to_string(i) + ".dat", "ebene", nullptr, CDraw, 1, 1, 1, nullptr},
                        [](Longint c) { return c % 2 == 0 ? Byte(c % 240) : Byte{0}; });
    for (int i = 0; i < EntitiesPerKind; ++i) {
        test::Add_Record(TSign{Integer(16 * i), 100, C_Bonus_Sign, CReLi, nullptr, nullptr, picture("geld.cel")});
        test::Add_Record(TPlat{
            .pX = Integer(16 * i), .SchalterName = picture("schalter.cel"), .EditName = picture("plattform.cel")});
        test::Add_Record(TWesen{.pX = Integer(16 * i), .EditName = picture("hai.cel")});
    }
    test::The_Hero()->EditName = picture("held.cel");
}

}  // namespace bench
