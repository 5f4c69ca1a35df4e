/*
 * Holds the open level in memory: a header, the hero and five singly linked lists, each running
 * between two sentinel nodes. Start_Level makes the header and the empty lists, the Insert
 * functions append at the tail, and Kill, Take and Put work by position from 1. The list functions
 * are thin calls of shared templates, which are handed a release function where a node may own
 * pictures, tiles or a cell map. Cell maps are sized and addressed through Level, so the header
 * has to outlive the layers.
 */
#include "level/level_lists.h"

#include <cstdint>
#include <memory>

#include "gfx/afs.h"
#include "memory/vmm.h"
#include "platform/platform.h"

PLevel Level = nullptr;
PHeld Held = nullptr;
PPGrafik Pattern_List_Anfang = nullptr, Pattern_List_Ende = nullptr;
PEbene Ebenen_List_Anfang = nullptr, Ebenen_List_Ende = nullptr;
PSign Sign_List_Anfang = nullptr, Sign_List_Ende = nullptr;
PPlat Plat_List_Anfang = nullptr, Plat_List_Ende = nullptr;
PWesen Wesen_List_Anfang = nullptr, Wesen_List_Ende = nullptr;
bool Level_Da = false, Level_Geaendert = false;

namespace {

// Each record type has one list; its last node (Anfang when empty) is kept
// so that appending does not walk the list. Nil while the list is done.
template <class T> T* ListTail = nullptr;

template <class T> void ListInit(T*& Anfang, T*& Ende) {
    Anfang = NewRecord<T>();
    Ende = NewRecord<T>();
    Anfang->Next = Ende;
    // The end sentinel links to itself, so a step past it stays there and does not meet nil.
    Ende->Next = Ende;
    ListTail<T> = Anfang;
}

// Appends without a walk. In an empty list the tail is Anfang, so the first node needs no case of
// its own. The list owns the node from here on.
template <class T> void ListInsert(T* Ende, T* Was) {
    Was->Next = Ende;
    ListTail<T>->Next = Was;
    ListTail<T> = Was;
}

// Unlinks the Nr-th node (1-based), which must exist, and returns it.
template <class T> T* ListUnlink(T* Anfang, Integer Nr) {
    // Trails victim by one node. For Nr = 2 the first pass gives Anfang and node 1, the second
    // node 1 and node 2. Nr must be at least 1, as without a pass this would still be nil below.
    T* before = nullptr;
    T* victim = Anfang;
    for (Integer i = 0; i < Nr; ++i) {
        before = victim;
        victim = victim->Next;
    }
    before->Next = victim->Next;
    // When the last node goes, the tail moves back (to Anfang if the list is now empty); otherwise
    // the next append would link behind a removed node.
    if (victim == ListTail<T>) ListTail<T> = before;
    return victim;
}

// Unlinks and frees the Nr-th entity (1-based) with what it owns.
template <class T, class Release> void ListKill(T* Anfang, Integer Nr, Release ReleaseParts) {
    T* victim = ListUnlink(Anfang, Nr);
    ReleaseParts(*victim);
    DisposeRecord(victim);
}

template <class T, class Release> void ListDone(T*& Anfang, T*& Ende, Release ReleaseParts) {
    if (Anfang == nullptr) return;
    T* node = Anfang->Next;
    while (node != Ende) {
        T* done = node;
        // Steps on before the release, because Next goes with the node.
        node = node->Next;
        ReleaseParts(*done);
        DisposeRecord(done);
    }
    DisposeRecord(Anfang);
    DisposeRecord(Ende);
    ListTail<T> = nullptr;
}

template <class T> void ReleaseEditPic(T& Entity) { FreeCel(Entity.EditPic); }

void ReleasePlatPictures(TPlat& Plat) {
    FreeCel(Plat.SchalterPic);
    FreeCel(Plat.EditPic);
}

void ReleaseNothing(TPlat&) {}

void ReleaseTiles(TPGrafik& Pattern) {
    void* block = Pattern.Grafik;
    FreeMem(block, PatternBytes);
    Pattern.Grafik = nullptr;
}

// The block size is not stored but worked out from Level, so dX and dY must still be those the map
// was made with. A level of 100 x 50 cells gives 10000 bytes; a valid size stays within a Word.
void ReleaseCellMap(TEbene& Ebene) {
    void* block = Ebene.Daten;
    FreeMem(block, Word(CellMapBytes()));
    Ebene.Daten = nullptr;
}

template <class T> void ReleaseRecord(T*& Was, void (*ReleaseParts)(T&)) {
    if (Was != nullptr) ReleaseParts(*Was);
    DisposeRecord(Was);
}

// The layers go while Level still gives their map size, and the header goes last. PlatDone decides
// whether platform pictures are released too.
void KillLevel(void (*PlatDone)()) {
    Ebenen_List_Done();
    Pattern_List_Done();
    Sign_List_Done();
    PlatDone();
    Wesen_List_Done();
    DisposeRecord(Level);
}

// Cells lie row by row, 2 bytes each: with dX = 100, cell (3, 2) starts at 2 * (2 * 100 + 3) =
// 406. Callers check InsideMap first.
int64_t TileByteOffset(Longint c, Longint r) { return 2 * (int64_t(r) * Level->dX + c); }

}  // namespace

void Sign_List_Init() { ListInit(Sign_List_Anfang, Sign_List_Ende); }
void Wesen_List_Init() { ListInit(Wesen_List_Anfang, Wesen_List_Ende); }

void Start_Level(const TLevel& Kopf) {
    Level = NewRecord<TLevel>();
    *Level = Kopf;
    Ebenen_List_Init();
    Pattern_List_Init();
    Sign_List_Init();
    Plat_List_Init();
    Wesen_List_Init();
}
void Plat_List_Init() { ListInit(Plat_List_Anfang, Plat_List_Ende); }
void Pattern_List_Init() { ListInit(Pattern_List_Anfang, Pattern_List_Ende); }
void Ebenen_List_Init() { ListInit(Ebenen_List_Anfang, Ebenen_List_Ende); }

void Sign_List_Insert(PSign Was) { ListInsert(Sign_List_Ende, Was); }
void Wesen_List_Insert(PWesen Was) { ListInsert(Wesen_List_Ende, Was); }
void Plat_List_Insert(PPlat Was) { ListInsert(Plat_List_Ende, Was); }
void Pattern_List_Insert(PPGrafik Was) { ListInsert(Pattern_List_Ende, Was); }
void Ebenen_List_Insert(PEbene Was) { ListInsert(Ebenen_List_Ende, Was); }

void Sign_List_Kill(Integer Nr) { ListKill(Sign_List_Anfang, Nr, ReleaseEditPic<TSign>); }
void Wesen_List_Kill(Integer Nr) { ListKill(Wesen_List_Anfang, Nr, ReleaseEditPic<TWesen>); }
void Plat_List_Kill(Integer Nr) { ListKill(Plat_List_Anfang, Nr, ReleasePlatPictures); }

// Nth proves that the position exists, which ListUnlink takes for granted. The node keeps its old
// Next while it is out; List_Put sets it anew.
template <class T> T* List_Take(T* Anfang, T* Ende, Integer Nr) {
    return Nth(Anfang, Ende, Nr) == nullptr ? nullptr : ListUnlink(Anfang, Nr);
}

template <class T> void List_Put(T* Anfang, T* Ende, Integer Nr, T* Was) {
    T* before = Anfang;
    // Stops at the node that Was follows: Nr = 1 stays on Anfang, Nr = 3 ends on node 2, and a
    // number too large ends on the last node.
    for (Integer i = 1; i < Nr && before->Next != Ende; ++i) before = before->Next;
    Was->Next = before->Next;
    before->Next = Was;
    if (before == ListTail<T>) ListTail<T> = Was;
}

// The template bodies are in this file, so the five node types are instantiated here for callers
// elsewhere.
template PSign List_Take(PSign, PSign, Integer);
template PPlat List_Take(PPlat, PPlat, Integer);
template PWesen List_Take(PWesen, PWesen, Integer);
template PEbene List_Take(PEbene, PEbene, Integer);
template PPGrafik List_Take(PPGrafik, PPGrafik, Integer);
template void List_Put(PSign, PSign, Integer, PSign);
template void List_Put(PPlat, PPlat, Integer, PPlat);
template void List_Put(PWesen, PWesen, Integer, PWesen);
template void List_Put(PEbene, PEbene, Integer, PEbene);
template void List_Put(PPGrafik, PPGrafik, Integer, PPGrafik);

void Release_Record(PSign& Was) { ReleaseRecord(Was, ReleaseEditPic<TSign>); }
void Release_Record(PWesen& Was) { ReleaseRecord(Was, ReleaseEditPic<TWesen>); }
void Release_Record(PHeld& Was) { ReleaseRecord(Was, ReleaseEditPic<THeld>); }
void Release_Record(PPlat& Was) { ReleaseRecord(Was, ReleasePlatPictures); }
void Release_Record(PPGrafik& Was) { ReleaseRecord(Was, ReleaseTiles); }
void Release_Record(PEbene& Was) { ReleaseRecord(Was, ReleaseCellMap); }

void Sign_List_Done() { ListDone(Sign_List_Anfang, Sign_List_Ende, ReleaseEditPic<TSign>); }
void Wesen_List_Done() { ListDone(Wesen_List_Anfang, Wesen_List_Ende, ReleaseEditPic<TWesen>); }
void Plat_List_Done() { ListDone(Plat_List_Anfang, Plat_List_Ende, ReleasePlatPictures); }
void Pattern_List_Done() { ListDone(Pattern_List_Anfang, Pattern_List_Ende, ReleaseTiles); }
void Ebenen_List_Done() { ListDone(Ebenen_List_Anfang, Ebenen_List_Ende, ReleaseCellMap); }

TCel LoadEntityPic(const std::string& Name) {
    if (!platform::is_plain_name(Name)) return nullptr;
    // Released also when the load ends the program (memory manager out of room).
    std::unique_ptr<PCel, void (*)(TCel)> cel(NewCelHeader(), [](TCel c) { FreeCel(c); });
    // After a failed load the deleter frees the header; only success passes the cel to the caller.
    if (!AFS_Load_Cel(Name, cel.get())) return nullptr;
    return cel.release();
}

void FreeCel(TCel& Cel) {
    if (Cel == nullptr) return;
    // The pixel block goes first, since its address is kept in the header.
    VMM_FreeMem(Cel->Image);
    DisposeCelHeader(Cel);
}

// Leaves pictures untouched, so it suits only platforms that own none.
void Game_Plat_List_Done() { ListDone(Plat_List_Anfang, Plat_List_Ende, ReleaseNothing); }

void Game_Kill_Level() { KillLevel(Game_Plat_List_Done); }

void Kill_Level_Without_Hero() { KillLevel(Plat_List_Done); }

void Kill_Level() {
    Kill_Level_Without_Hero();
    Release_Held();
    Level_Da = false;
    Level_Geaendert = false;
}

void Release_Held() { Release_Record(Held); }

bool LevelSizeValid(Word dX, Word dY) {
    // Multiplied in 64 bits so that large sides cannot wrap into the valid range. 200 x 163 =
    // 32600 passes, 200 x 164 = 32800 does not.
    const int64_t cells = int64_t(dX) * dY;
    return cells >= 1 && cells <= MaxLevelCells;
}

// The test for Level comes first, so without a level no cell is inside and the header is not read.
bool InsideMap(Longint c, Longint r) { return Level != nullptr && c >= 0 && r >= 0 && c < Level->dX && r < Level->dY; }

Longint CellMapBytes() { return Level == nullptr ? 0 : Longint(2 * int64_t(Level->dX) * Level->dY); }

Byte CellTile(const TEbene& Ebene, Longint c, Longint r) {
    if (Ebene.Daten == nullptr || !InsideMap(c, r)) return 0;
    return Ebene.Daten[TileByteOffset(c, r)];
}

void SetCellTile(TEbene& Ebene, Longint c, Longint r, Byte Tile) {
    if (Ebene.Daten == nullptr || !InsideMap(c, r)) return;
    // Writes the first of the cell's two bytes; the second keeps its value.
    Ebene.Daten[TileByteOffset(c, r)] = Tile;
}
