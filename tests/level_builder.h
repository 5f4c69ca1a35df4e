// Levels built in memory, for tests and benchmarks: records appended to the
// open level's lists, their tiles and cell maps on the heap as a loaded
// level's are. Start_Level opens the level first.
#pragma once
#include <string>

#include "level/level_lists.h"

namespace test {

// A block of Size bytes from the heap, byte i being Byte_At(i).
template <class Fill> Byte* Heap_Block(Longint Size, Fill Byte_At) {
    void* block = nullptr;
    GetMem(block, Word(Size));
    Byte* bytes = static_cast<Byte*>(block);
    for (Longint i = 0; i < Size; ++i) bytes[i] = Byte_At(i);
    return bytes;
}

inline void Append(PPGrafik Was) { Pattern_List_Insert(Was); }
inline void Append(PEbene Was) { Ebenen_List_Insert(Was); }
inline void Append(PSign Was) { Sign_List_Insert(Was); }
inline void Append(PPlat Was) { Plat_List_Insert(Was); }
inline void Append(PWesen Was) { Wesen_List_Insert(Was); }

// A new record holding Fields, appended to its list.
template <class T> T* Add_Record(const T& Fields) {
    T* Was = NewRecord<T>();
    *Was = Fields;
    Append(Was);
    return Was;
}

// A tile set named Name whose byte i is Tile_Byte(i).
template <class Fill> PPGrafik Add_Tile_Set(const std::string& Name, Fill Tile_Byte) {
    PPGrafik P = Add_Record(TPGrafik{.Name = Name});
    P->Grafik = Heap_Block(PatternBytes, Tile_Byte);
    return P;
}

// A layer holding Fields whose cell map's byte i is Cell_Byte(i); without
// Cell_Byte the cells are empty.
template <class Fill> PEbene Add_Layer(const TEbene& Fields, Fill Cell_Byte) {
    PEbene E = Add_Record(Fields);
    E->Daten = Heap_Block(CellMapBytes(), Cell_Byte);
    return E;
}
inline PEbene Add_Layer(const TEbene& Fields) {
    return Add_Layer(Fields, [](Longint) { return Byte{0}; });
}

// The hero record, a new one when there is none.
inline PHeld The_Hero() {
    if (Held == nullptr) Held = NewRecord<THeld>();
    return Held;
}

}  // namespace test
