// The largest level the file format holds, built in memory for the
// benchmarks: 181 x 181 cells, 16 tile sets, 16 drawn layers (each on its own
// tile set, the cells numbered through the tiles), 100 signs, platforms and
// creatures, and the hero.
#pragma once
#include <array>
#include <string>

#include "level/level_lists.h"

namespace bench {

constexpr Word Side = 181;
constexpr int TileSets = 16;
constexpr int Layers = 16;
constexpr int EntitiesPerKind = 100;
static_assert(Layers == TileSets);

template <class T> T* Block(Word Size) {
    void* block = nullptr;
    GetMem(block, Size);
    return static_cast<T*>(block);
}

// The level named Name becomes the open one (Level, the lists and Held). With
// PictureNames its entities name the 16 x 16 cels "geld.cel", "schalter.cel",
// "plattform.cel", "hai.cel" and "held.cel"; their pictures are not loaded.
inline void BuildLargestLevel(const std::string& Name, bool PictureNames) {
    const auto picture = [&](const char* file) { return std::string(PictureNames ? file : ""); };
    Start_Level(TLevel{Name, "Bench", "15.06.1995", "groesster Level", Side, Side});
    std::array<PPGrafik, TileSets> sets{};
    for (int i = 0; i < TileSets; ++i) {
        PPGrafik p = sets[i] = NewRecord<TPGrafik>();
        p->Name = "set" + std::to_string(i) + ".dat";
        p->Grafik = Block<Byte>(PatternBytes);
        for (size_t b = 0; b < PatternBytes; ++b) p->Grafik[b] = Byte(b * 7 + i);
        Pattern_List_Insert(p);
    }
    for (int i = 0; i < Layers; ++i) {
        PEbene e = NewRecord<TEbene>();
        *e = TEbene{sets[i], "set" + std::to_string(i) + ".dat", "ebene", nullptr, CDraw, 1, 1, 1, nullptr};
        e->Daten = Block<Byte>(Word(CellMapBytes()));
        for (Longint c = 0; c < CellMapBytes(); ++c) e->Daten[c] = c % 2 == 0 ? Byte(c % 240) : 0;
        Ebenen_List_Insert(e);
    }
    for (int i = 0; i < EntitiesPerKind; ++i) {
        PSign s = NewRecord<TSign>();
        *s = TSign{Integer(16 * i), 100, C_Bonus_Sign, CReLi, nullptr, nullptr, picture("geld.cel")};
        Sign_List_Insert(s);
        PPlat p = NewRecord<TPlat>();
        p->pX = Integer(16 * i);
        p->SchalterName = picture("schalter.cel");
        p->EditName = picture("plattform.cel");
        Plat_List_Insert(p);
        PWesen w = NewRecord<TWesen>();
        w->pX = Integer(16 * i);
        w->EditName = picture("hai.cel");
        Wesen_List_Insert(w);
    }
    Held = NewRecord<THeld>();
    Held->EditName = picture("held.cel");
}

}  // namespace bench
