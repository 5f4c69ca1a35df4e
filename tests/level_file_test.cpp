/*
 * Loads and saves level files whose bytes are put together by LevelFileBuilder, and compares both
 * the records in memory and the bytes written back. The usual path is load, which writes demo.lvl
 * and reads it, then a look at the lists, then saved, which writes the level out again. Level,
 * Held, the list ends and the two flags are globals shared by the tests, so a level has to be
 * killed before the next is loaded. The remaining tests damage files, make saves fail and count
 * the heap and the file operations that entity pictures cost.
 */
#include "level/level_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "memory/vmm.h"
#include "platform/file_faults.h"
#include "tests/image_files.h"
#include "tests/level_files.h"
#include "tests/test_support.h"
#include "ui/tak_start.h"

namespace {

using test::LevelBytes;
using test::LevelFileBuilder;

// Cells of the 3 x 2 layer: tile numbers, one second byte that is not 0.
const std::vector<Byte> Cells = {1, 0, 2, 0, 239, 0, 0, 0, 5, 0x77, 240, 0};
// Words in file order: switch position, maximum, minimum, current position, Art, Flags. Negative
// values are stored as their 16-bit pattern, so Word(-3) has to come back as SchalterX -3.
const std::vector<Word> PlatWords = {Word(-3), 2, 300, 400, 10, 20, 150, 160, C_Kreis, 0x8001};
// In file order: Leben, Energie, the three Punkte, R, the speeds, the position, Waffe, Flags,
// Counter.
const std::vector<Word> HeldWords = {3, 100, 250, 1000, 7, 2, Word(-4), 5, 40, 300, 1, HRechts | HWalking, 12};
const std::vector<Word> WesenWords = {1, 2, Word(-1), 3, 500, 96, G_Hai, GFallen, 4};

// A 3 x 2 level with a chunk of every kind, in the writer's order.
LevelBytes full_level(Byte filler = 0) {
    // The filler goes into bytes that carry no level data. A loader must give the same level
    // whatever it is, and the writer puts 0 there, which is why the filler 0 is the form that
    // saved files are compared with.
    const LevelFileBuilder b(filler);
    LevelBytes f = b.header(3, 2);
    f.chunk(b.pattern("tiles.dat", 5));
    f.chunk(b.ebene("tiles.dat", "vorne", CDraw | CSprites, -1, 0, 2, Cells));
    f.chunk(b.sign(-20, 100, C_Bonus_Sign, CKreis, "geld.cel"));
    f.chunk(b.plat(PlatWords, 1, 0x1234, "schalt.cel", "plat.cel"));
    f.chunk(b.wesen(WesenWords, "hai.cel"));
    f.chunk(b.held(HeldWords, "held.cel"));
    return f;
}

// Each test runs against a heap mark: what a test loads or builds by hand must be gone after
// Kill_Level, the hero included, or the check in TearDown fails.
class LevelFileTest : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        Start_Modules(Modul::AFS);
        // Taken after the modules have started, so that heap they hold does not count as a leak.
        baseline_ = platform::mem_avail();
    }

    void TearDown() override {
        Kill_Level();
        EXPECT_EQ(platform::mem_avail(), baseline_);
        Headless::TearDown();
    }

    // Goes through a real file, since the readers take a name. An earlier demo.lvl in the test's
    // directory is replaced.
    static LevelReadResult load(const std::vector<Byte>& bytes) {
        test::write_file("demo.lvl", bytes);
        return Load("demo.lvl");
    }

    // Saves under another name than load uses, so the file that was read stays as it was. A
    // successful save also clears Level_Geaendert.
    static std::vector<Byte> saved() {
        const LevelWriteResult r = Write_Level("out.lvl");
        EXPECT_TRUE(r.ok) << r.message;
        return test::read_file("out.lvl");
    }

    int32_t baseline_ = 0;
};

TEST_F(LevelFileTest, ReadsEveryFieldAtItsOffsetAndWritesTheSameBytes) {
    // The second pass fills the unused bytes with 0xEE: a field read at a wrong offset would pick
    // them up, and a writer that copied them would fail the byte comparison at the end.
    for (Byte filler : {Byte{0}, Byte{0xEE}}) {
        SCOPED_TRACE(int(filler));
        const LevelReadResult r = load(full_level(filler).bytes);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(Level->Name, "demo.lvl");
        EXPECT_EQ(Level->Ersteller, "Tester");
        EXPECT_EQ(Level->Datum, "15.06.1995");
        EXPECT_EQ(Level->Kommentar, "keiner");
        EXPECT_EQ(Level->dX, 3);
        EXPECT_EQ(Level->dY, 2);

        // The lists have a dummy record at each end, so the first real record is Anfang->Next and
        // an empty list has Anfang->Next equal to Ende.
        const TPGrafik& p = *Pattern_List_Anfang->Next;
        EXPECT_EQ(p.Name, "tiles.dat");
        EXPECT_EQ(p.Grafik[0], LevelFileBuilder::tile_byte(0, 5));
        // The last byte of the 61440-byte tile block; with byte 0 above it shows that the block
        // was read from its start to its end.
        EXPECT_EQ(p.Grafik[61439], LevelFileBuilder::tile_byte(61439, 5));
        EXPECT_EQ(p.Next, Pattern_List_Ende);

        const TEbene& e = *Ebenen_List_Anfang->Next;
        EXPECT_EQ(e.Pattern, &p);
        EXPECT_EQ(e.PatternName, "tiles.dat");
        EXPECT_EQ(e.EbenenName, "vorne");
        EXPECT_EQ(e.Flags, CDraw | CSprites);
        EXPECT_EQ(e.Prioritaet, -1);
        EXPECT_EQ(e.GranX, 0);
        EXPECT_EQ(e.GranY, 2);
        EXPECT_EQ(std::vector<Byte>(e.Daten, e.Daten + Cells.size()), Cells);
        // A cell takes two bytes, row by row: (1, 1) in a layer 3 wide starts at byte 2 * (1 * 3 +
        // 1) = 8, which holds 5. The 0x77 after it is not part of the tile number, yet has to
        // survive the save.
        EXPECT_EQ(CellTile(e, 1, 1), 5);

        const TSign& s = *Sign_List_Anfang->Next;
        EXPECT_EQ(s.pX, -20);
        EXPECT_EQ(s.pY, 100);
        EXPECT_EQ(s.Art, C_Bonus_Sign);
        EXPECT_EQ(s.Flags, CKreis);
        EXPECT_EQ(s.EditName, "geld.cel");
        // No geld.cel exists in this test, so the sign loads with its name and without a picture.
        EXPECT_EQ(s.EditPic, nullptr);

        const TPlat& pl = *Plat_List_Anfang->Next;
        EXPECT_EQ(pl.SchalterX, -3);
        EXPECT_EQ(pl.SchalterY, 2);
        EXPECT_EQ(pl.maxX, 300);
        EXPECT_EQ(pl.maxY, 400);
        EXPECT_EQ(pl.minX, 10);
        EXPECT_EQ(pl.minY, 20);
        EXPECT_EQ(pl.pX, 150);
        EXPECT_EQ(pl.pY, 160);
        EXPECT_EQ(pl.Art, C_Kreis);
        EXPECT_EQ(pl.Flags, 0x8001);
        EXPECT_TRUE(pl.AnAus);
        EXPECT_EQ(pl.Counter, 0x1234);
        EXPECT_EQ(pl.SchalterName, "schalt.cel");
        EXPECT_EQ(pl.EditName, "plat.cel");

        const TWesen& w = *Wesen_List_Anfang->Next;
        EXPECT_EQ(std::vector<Integer>({w.Leben, w.R, w.vX, w.vY, w.pX, w.pY}),
                  std::vector<Integer>({1, 2, -1, 3, 500, 96}));
        EXPECT_EQ(w.Art, G_Hai);
        EXPECT_EQ(w.Flags, GFallen);
        EXPECT_EQ(w.Counter, 4);
        EXPECT_EQ(w.EditName, "hai.cel");

        ASSERT_NE(Held, nullptr);
        EXPECT_EQ(std::vector<Integer>({Held->Leben, Held->Energie, Held->Punkte1, Held->Punkte2, Held->Punkte3,
                                        Held->R, Held->vX, Held->vY, Held->pX, Held->pY}),
                  std::vector<Integer>({3, 100, 250, 1000, 7, 2, -4, 5, 40, 300}));
        EXPECT_EQ(Held->Waffe, 1);
        EXPECT_EQ(Held->Flags, HRechts | HWalking);
        EXPECT_EQ(Held->Counter, 12);
        EXPECT_EQ(Held->EditName, "held.cel");

        EXPECT_EQ(saved(), full_level(0).bytes);
        Kill_Level();
    }
}

TEST_F(LevelFileTest, DefaultLevelWithOneTileSetAndOneLayerIsWrittenAsTheTablesSay) {
    Start_Level(TLevel{"demo.lvl", "Tester", "15.06.1995", "keiner", 64, 32});
    PPGrafik p = NewRecord<TPGrafik>();
    p->Name = "tiles.dat";
    void* tiles = nullptr;
    // The tile block and the cell map below come from the same heap as a loaded level's, because
    // Kill_Level frees them in TearDown.
    GetMem(tiles, PatternBytes);
    p->Grafik = static_cast<Byte*>(tiles);
    for (size_t i = 0; i < PatternBytes; ++i) p->Grafik[i] = LevelFileBuilder::tile_byte(i, 9);
    Pattern_List_Insert(p);
    PEbene e = NewRecord<TEbene>();
    *e = TEbene{p, "tiles.dat", "noname", nullptr, CDraw, 1, 1, 1, nullptr};
    void* map = nullptr;
    GetMem(map, Word(CellMapBytes()));
    e->Daten = static_cast<Byte*>(map);
    // Cells have to be cleared by hand: GetMem promises nothing about the contents, and the
    // expected file has 0 in all cells but one.
    std::memset(e->Daten, 0, 4096);
    SetCellTile(*e, 63, 31, 17);
    Ebenen_List_Insert(e);
    Level_Geaendert = true;

    std::vector<Byte> cells(4096, 0);
    // SetCellTile(63, 31) addresses the last cell: 2 * (31 * 64 + 63) = 4094, the low byte of the
    // final pair in a map of 64 * 32 * 2 = 4096 bytes.
    cells[2 * (31 * 64 + 63)] = 17;
    const LevelFileBuilder b;
    LevelBytes expected = b.header(64, 32);
    expected.chunk(b.pattern("tiles.dat", 9)).chunk(b.ebene("tiles.dat", "noname", CDraw, 1, 1, 1, cells));

    const std::vector<Byte> file = saved();
    // The header of 1028 bytes, then per chunk a 2-byte identifier, the fixed record and its data:
    // 61440 tile bytes, 4096 cell bytes.
    EXPECT_EQ(file.size(), 1028u + 2 + 264 + 61440 + 2 + 532 + 4096);
    EXPECT_EQ(file, expected.bytes);
    EXPECT_FALSE(Level_Geaendert);
}

TEST_F(LevelFileTest, AnyChunkOrderAndUnknownIdentifiersLoadTheSameLevel) {
    const LevelBytes canonical = full_level();
    const LevelFileBuilder b;
    struct Case {
        const char* what;
        std::vector<size_t> order;
        // An unknown identifier is skipped as two bytes with nothing after it; the reader goes on
        // with the very next word. A file has no length field that could tell it to skip more.
        std::vector<Word> unknown;  // put before every chunk
    };
    for (const Case& c : {Case{"hero first", {5, 0, 1, 2, 3, 4}, {}}, Case{"reversed", {5, 4, 3, 2, 1, 0}, {}},
                          Case{"layer before tile set", {1, 3, 0, 4, 2, 5}, {}},
                          Case{"unknown identifiers", {0, 1, 2, 3, 4, 5}, {7, 0, 0xFFFF}}}) {
        SCOPED_TRACE(c.what);
        LevelBytes f = b.header(3, 2);
        for (size_t i : c.order) {
            for (Word id : c.unknown) f.chunk({Byte(id), Byte(id >> 8)});
            f.chunk(canonical.chunk_at(i));
        }
        ASSERT_TRUE(load(f.bytes).ok);
        // The writer goes through the lists by kind, so the order of the chunks in the file that
        // was read leaves no trace.
        EXPECT_EQ(saved(), canonical.bytes);
        Kill_Level();
    }
}

TEST_F(LevelFileTest, LayersReferToTheLastTileSetOfTheirName) {
    const LevelFileBuilder b;
    LevelBytes f = b.header(1, 1);
    f.chunk(b.pattern("x.dat", 1)).chunk(b.pattern("x.dat", 2)).chunk(b.pattern("y.dat", 3));
    // The third name differs from the first in case alone. It must find no tile set, as names are
    // compared exactly.
    for (const char* name : {"x.dat", "y.dat", "X.DAT"}) f.chunk(b.ebene(name, name, 0, 1, 1, 1, {0, 0}));
    ASSERT_TRUE(load(f.bytes).ok);
    const PPGrafik first = Pattern_List_Anfang->Next;
    const PEbene x = Ebenen_List_Anfang->Next;
    // The second "x.dat" wins, here first->Next, because a later tile set of the same name hides
    // the earlier one.
    EXPECT_EQ(x->Pattern, first->Next);
    EXPECT_EQ(x->Next->Pattern, first->Next->Next);
    EXPECT_EQ(x->Next->Next->Pattern, nullptr);
    // Both sets of one name and the layer without a set are written back unchanged: the layer is
    // saved with its PatternName, not with the name of the set it points to.
    EXPECT_EQ(saved(), f.bytes);
}

TEST_F(LevelFileTest, HeroChunkOverwritesTheExistingHeroInPlace) {
    Held = NewRecord<THeld>();
    const PHeld hero = Held;
    Held->Leben = 99;
    const LevelFileBuilder b;
    std::vector<Word> second = HeldWords;
    second[0] = 8;

    ASSERT_TRUE(load(b.header(1, 1).bytes).ok);
    // A file without a hero chunk leaves an existing hero as he was.
    EXPECT_EQ(Held->Leben, 99);
    // Unlike Kill_Level, this keeps the hero record, so the next load has one to overwrite.
    Game_Kill_Level();

    LevelBytes two = b.header(1, 1);
    two.chunk(b.held(HeldWords, "a.cel")).chunk(b.held(second, "b.cel"));
    ASSERT_TRUE(load(two.bytes).ok);
    // Still the same record after two hero chunks: pointers to the hero stay valid, and the last
    // chunk's values count.
    EXPECT_EQ(Held, hero);
    EXPECT_EQ(Held->Leben, 8);
    EXPECT_EQ(Held->EditName, "b.cel");
}

TEST_F(LevelFileTest, HeaderOnlyFileIsAnEmptyLevel) {
    const std::vector<Byte> header = LevelFileBuilder().header(64, 32).bytes;
    ASSERT_TRUE(load(header).ok);
    EXPECT_EQ(Pattern_List_Anfang->Next, Pattern_List_Ende);
    EXPECT_EQ(Ebenen_List_Anfang->Next, Ebenen_List_Ende);
    EXPECT_EQ(Sign_List_Anfang->Next, Sign_List_Ende);
    EXPECT_EQ(Plat_List_Anfang->Next, Plat_List_Ende);
    EXPECT_EQ(Wesen_List_Anfang->Next, Wesen_List_Ende);
    EXPECT_EQ(Held, nullptr);
    EXPECT_EQ(saved(), header);
}

TEST_F(LevelFileTest, DamagedFilesAreRefusedAndLeaveNothingBehind) {
    const std::map<Byte, std::string> block = {{1, "Pattern"},   {2, "Ebenen"}, {3, "Schild"},
                                               {4, "Plattform"}, {5, "Helden"}, {6, "Wesen"}};
    // Sizes of the fixed records without the identifier. Only kinds 1 and 2 are followed by more
    // data, the tiles and the cells.
    const std::map<Byte, size_t> record = {{1, 264}, {2, 532}, {3, 272}, {4, 547}, {5, 286}, {6, 282}};
    const LevelBytes full = full_level();
    struct Case {
        std::vector<Byte> bytes;
        std::string expected;  // "" = loads
    };
    std::vector<Case> cases;
    const auto cut = [&](size_t size, const std::string& expected) {
        cases.push_back({std::vector<Byte>(full.bytes.begin(), full.bytes.begin() + long(size)), expected});
    };
    cut(0, "Datei endet im Kopf.");
    cut(1027, "Datei endet im Kopf.");
    for (size_t i = 0; i < full.chunk_starts.size(); ++i) {
        const size_t start = full.chunk_starts[i];
        const size_t end = start + full.chunk_at(i).size();
        const Byte id = full.bytes[start];
        const std::string inside = "Datei endet mitten im " + block.at(id) + "-Block.";
        // A cut exactly between two chunks leaves a shorter but valid file, since nothing in the
        // header says how many chunks follow.
        cut(start, "");
        cut(start + 1, "Datei endet mitten in einer Blockkennung.");
        // Cuts right after the identifier, one byte before the end of the fixed record and one
        // byte before the end of the chunk. For kinds without further data the last two are the
        // same place.
        for (size_t at : {start + 2, start + 2 + record.at(id) - 1, end - 1}) cut(at, inside);
    }
    cut(full.bytes.size(), "");
    std::vector<Byte> stray = full.bytes;
    stray.push_back(3);
    cases.push_back({stray, "Datei endet mitten in einer Blockkennung."});
    // Zero in either direction is refused, and so is a cell map over 65535 bytes: 182 * 181 * 2 =
    // 65884, while 181 * 181 * 2 = 65522 would still fit.
    for (auto [dX, dY] : {std::pair<Word, Word>{0, 32}, {64, 0}, {182, 181}, {65535, 65535}})
        cases.push_back({LevelFileBuilder().header(dX, dY).bytes, "ist unzulässig."});

    Held = NewRecord<THeld>();
    Held->Leben = 99;
    const PHeld hero = Held;
    // Measured with the hero in place, as a refused load has to give back all it took and leave
    // him alone.
    const int32_t with_hero = platform::mem_avail();
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.bytes.size()) + ": " + c.expected);
        for (auto reader : {Load, Read_Level_For_Editor}) {
            test::write_file("demo.lvl", c.bytes);
            const LevelReadResult r = reader("demo.lvl");
            if (c.expected.empty()) {
                EXPECT_TRUE(r.ok) << r.message;
                Game_Kill_Level();
                // A good load may have overwritten the hero from the file, and the editor's reader
                // sets Level_Da. Both are put back so that the next refused file starts from known
                // values.
                Held->Leben = 99;
                Level_Da = false;
                continue;
            }
            EXPECT_FALSE(r.ok);
            // A file cut inside its header or with no level's size is none.
            const bool no_level = c.expected == "Datei endet im Kopf." || c.expected == "ist unzulässig.";
            EXPECT_EQ(r.message.find(no_level ? "demo.lvl ist keine Leveldatei: " : "Level demo.lvl ist beschädigt: "),
                      0u)
                << r.message;
            EXPECT_NE(r.message.find(c.expected), std::string::npos) << r.message;
            EXPECT_EQ(r.note, no_level ? "DAS IST KEINE LEVELDATEI." : "DIE LEVELDATEI IST BESCHAEDIGT.");
            EXPECT_EQ(Level, nullptr);
            // Even the dummy records at the list ends are gone, not just the records between them.
            EXPECT_EQ(Ebenen_List_Anfang, nullptr);
            EXPECT_EQ(Held, hero);
            EXPECT_EQ(Held->Leben, 99);
            EXPECT_FALSE(Level_Da);
            EXPECT_EQ(platform::mem_avail(), with_hero);
        }
    }
    const LevelReadResult missing = Load("fehlt.lvl");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "Level fehlt.lvl lässt sich nicht lesen: Datei nicht gefunden.");
    EXPECT_EQ(missing.note, "LEVELDATEI NICHT LESBAR.");
    EXPECT_EQ(Level, nullptr);
}

TEST_F(LevelFileTest, EntityPicturesArePlainNamesAndLoadedPerReader) {
    const std::vector<Byte> cel = test::image_file(4, 2, test::pattern_pixels(4, 2));
    for (const char* name : {"geld.cel", "schalt.cel", "plat.cel", "hai.cel", "held.cel"}) test::write_file(name, cel);
    std::filesystem::create_directory("sub");
    test::write_file("sub/geld.cel", cel);
    const LevelFileBuilder b;
    LevelBytes f = full_level();
    // sub/geld.cel exists, so a missing picture there shows that a name with a directory in it is
    // refused, not that the file was not found.
    for (const char* bad : {"sub/geld.cel", "../geld.cel", "fehlt.cel", ""}) f.chunk(b.sign(0, 0, 1, 0, bad));

    struct Case {
        LevelReadResult (*reader)(const std::string&);
        bool editor;
    };
    for (const Case& c : {Case{Load, false}, Case{Read_Level_For_Editor, true}}) {
        SCOPED_TRACE(c.editor ? "editor" : "game");
        test::write_file("demo.lvl", f.bytes);
        ASSERT_TRUE(c.reader("demo.lvl").ok);
        EXPECT_EQ(Level_Da, c.editor);
        EXPECT_FALSE(Level_Geaendert);
        const PSign geld = Sign_List_Anfang->Next;
        ASSERT_NE(geld->EditPic, nullptr);
        EXPECT_EQ(geld->EditPic->dX, 4);
        for (PSign s = geld->Next; s != Sign_List_Ende; s = s->Next) EXPECT_EQ(s->EditPic, nullptr) << s->EditName;
        EXPECT_NE(Wesen_List_Anfang->Next->EditPic, nullptr);
        // The game's reader loads pictures for signs and creatures; those of platforms, switches
        // and the hero are loaded by the editor's reader alone.
        EXPECT_EQ(Plat_List_Anfang->Next->EditPic != nullptr, c.editor);
        EXPECT_EQ(Plat_List_Anfang->Next->SchalterPic != nullptr, c.editor);
        EXPECT_EQ(Held->EditPic != nullptr, c.editor);
        Kill_Level();
    }
}

// Signs naming one picture: its file is read once per load (the files a load
// opens and closes are as many for one sign as for 64), yet each sign gets a
// picture of its own, costing the heap what a single load costs; a picture
// that cannot be loaded stays nil for every sign that names it.
TEST_F(LevelFileTest, APictureNamedByManySignsIsReadOncePerLoad) {
    const std::vector<Byte> pixels = test::pattern_pixels(4, 2);
    const std::vector<Byte> cel = test::image_file(4, 2, pixels);
    test::write_file("bonus.cel", cel);
    // One pixel short of what its header announces, so loading it fails although the file exists.
    test::write_file("kurz.cel", std::vector<Byte>(cel.begin(), cel.end() - 1));
    TCel single = LoadEntityPic("bonus.cel");
    const int32_t holding_it = platform::mem_avail();
    FreeCel(single);
    // The heap one loaded picture takes, measured by freeing it, so the test does not depend on
    // how blocks are rounded.
    const int32_t one_picture = platform::mem_avail() - holding_it;

    struct Loaded {
        uint32_t file_operations;
        int32_t heap_used;
    };
    const auto load_signs = [](int Count, const std::vector<std::string>& Names) {
        const LevelFileBuilder b;
        LevelBytes f = b.header(3, 2);
        for (int i = 0; i < Count; ++i)
            for (const std::string& name : Names) f.chunk(b.sign(Integer(i), 0, C_Bonus_Sign, 0, name));
        test::write_file("demo.lvl", f.bytes);
        const int32_t before = platform::mem_avail();
        // Armed with 0 no operation fails, as the load below has to succeed; it serves to count
        // the file operations.
        platform::arm_file_fault(0, platform::FileFault::DiskFull);
        EXPECT_TRUE(Load("demo.lvl").ok);
        const Loaded loaded{platform::file_operations_counted(), before - platform::mem_avail()};
        platform::disarm_file_fault();
        return loaded;
    };
    const std::vector<std::string> names = {"bonus.cel", "kurz.cel", "fehlt.cel"};
    const Loaded one = load_signs(1, names);
    Kill_Level();
    // The same 192 sign records without picture names. Subtracting their heap use from that of the
    // named load leaves the cost of the pictures alone.
    const Loaded unnamed = load_signs(64, {"", "", ""});
    Kill_Level();
    const Loaded many = load_signs(64, names);
    EXPECT_EQ(many.file_operations, one.file_operations);
    // Failed pictures must cost nothing: 64 signs each name bonus.cel, kurz.cel and fehlt.cel, but
    // just the first adds to the heap.
    EXPECT_EQ(many.heap_used - unnamed.heap_used, 64 * one_picture);

    std::set<Word> blocks;
    for (PSign s = Sign_List_Anfang->Next; s != Sign_List_Ende; s = s->Next) {
        SCOPED_TRACE(s->EditName + " at " + std::to_string(s->pX));
        if (s->EditName != "bonus.cel") {
            EXPECT_EQ(s->EditPic, nullptr);
            continue;
        }
        ASSERT_NE(s->EditPic, nullptr);
        EXPECT_EQ(s->EditPic->dX, 4);
        // Image is a block number, not an address; a second insert of the same number would mean
        // two signs share a block, which would then be freed twice.
        EXPECT_TRUE(blocks.insert(s->EditPic->Image).second) << "a block of its own";
        const Byte* at = VMM_Pointer(s->EditPic->Image);
        EXPECT_EQ(std::vector<Byte>(at, at + pixels.size()), pixels);
    }
    EXPECT_EQ(blocks.size(), 64u);
}

TEST_F(LevelFileTest, FailedSaveLeavesTheOldFileAndTheLevel) {
    const std::vector<Byte> old_file = LevelFileBuilder().header(9, 9, "alt").bytes;
    ASSERT_TRUE(load(full_level().bytes).ok);
    // Replaced after loading, so the file on disk differs from the level in memory and a save that
    // touched it would show.
    test::write_file("demo.lvl", old_file);
    Level_Geaendert = true;

    // Writing past the file size limit raises this signal, which would end the test program.
    // Ignored, the write returns an error instead, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    // Far below the 61440 tile bytes, so the save fails partway through, after some of the file
    // has been written.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const LevelWriteResult full_disk = Write_Level("demo.lvl");
    // Has to be lifted before the next files are written; the limit holds for the whole process.
    setrlimit(RLIMIT_FSIZE, &limit);
    const LevelWriteResult no_directory = Write_Level("fehlt/demo.lvl");
    test::write_file("schutz.lvl", old_file);
    ASSERT_EQ(chmod("schutz.lvl", 0444), 0);
    const LevelWriteResult write_protected = Write_Level("schutz.lvl");

    for (const LevelWriteResult& r : {full_disk, no_directory, write_protected}) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("nicht gespeichert"), std::string::npos) << r.message;
    }
    EXPECT_EQ(full_disk.note, "NICHT GESPEICHERT: FEHLER BEIM SCHREIBEN.");
    EXPECT_EQ(no_directory.note, "NICHT GESPEICHERT: DATEI LAESST SICH NICHT ANLEGEN.");
    EXPECT_EQ(write_protected.note, "NICHT GESPEICHERT: DATEI IST SCHREIBGESCHUETZT.");
    EXPECT_EQ(test::read_file("demo.lvl"), old_file);
    EXPECT_EQ(test::read_file("schutz.lvl"), old_file);
    struct stat st {};
    EXPECT_TRUE(stat("schutz.lvl", &st) == 0 && (st.st_mode & 0777) == 0444);
    EXPECT_EQ(test::temporary_files(), std::vector<std::string>{});
    // A failed save must leave the mark set, or the editor would take the changes for saved.
    EXPECT_TRUE(Level_Geaendert);
    EXPECT_EQ(Pattern_List_Anfang->Next->Name, "tiles.dat");

    ASSERT_EQ(chmod("demo.lvl", 0640), 0);
    ASSERT_TRUE(Write_Level("demo.lvl").ok);
    EXPECT_EQ(test::read_file("demo.lvl"), full_level().bytes);
    EXPECT_TRUE(stat("demo.lvl", &st) == 0 && (st.st_mode & 0777) == 0640);  // the file's permissions kept
    EXPECT_FALSE(Level_Geaendert);
}

}  // namespace
