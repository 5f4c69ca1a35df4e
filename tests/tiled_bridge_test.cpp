// A level out as a Tiled map and back: exact for every field, edits made in
// the map arrive, maps the game cannot hold are refused.
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "level/level_file.h"
#include "level/level_lists.h"
#include "tests/image_files.h"
#include "tests/level_files.h"
#include "tests/png_files.h"
#include "tests/test_support.h"
#include "tools/lvltool/level_map.h"
#include "ui/tak_start.h"

namespace {

using test::LevelBytes;
using test::LevelFileBuilder;

// Cells of a 4 x 2 map: tile numbers with their second bytes.
std::vector<Byte> cells(std::initializer_list<Byte> tiles) {
    std::vector<Byte> bytes;
    // Each tile number is followed by a zero second byte, so 8 numbers give the 16 bytes of a 4 x
    // 2 layer.
    for (Byte t : tiles) bytes.insert(bytes.end(), {t, 0});
    return bytes;
}

// Every kind of record with values no editor writes: two tile sets of one
// name (layers use the last), a layer whose tile set is missing, flags
// without a name, Gran 0 and -1, a reversed range, texts with control and
// upper-half bytes.
LevelBytes odd_level() {
    const LevelFileBuilder b;
    // The bytes 01, 81 and 7F in the name have no plain ASCII letter; TheMapShowsWhatTheLevelHolds
    // checks the Unicode characters they turn into.
    LevelBytes f = b.header(4, 2, "odd\x01\x81\x7f.lvl");
    f.chunk(b.pattern("tiles.dat", 1));
    f.chunk(b.pattern("tiles.dat", 2));
    f.chunk(b.pattern("unused.dat", 3));
    f.chunk(b.ebene("tiles.dat", "vorne", CDraw | CSprites, 1, 1, 2, cells({3, 0, 4, 239, 0, 0, 0, 1})));
    // No chunk defines weg.dat, so this layer keeps tile numbers without a tile set to draw them
    // from.
    f.chunk(b.ebene("weg.dat", "ohne Satz", CSolid | 0x8010, -2, 0, Word(-1), cells({5, 0, 0, 0, 0, 0, 0, 7})));
    f.chunk(b.ebene("", "leer", 0, 3, 2, 2, cells({0, 0, 0, 0, 0, 0, 0, 0})));
    f.chunk(b.sign(-20, 100, C_Bonus_Sign, CKreis, "geld.cel"));
    f.chunk(b.plat({Word(-3), 2, 300, 400, 10, 20, 150, 160, C_Kreis, 0x8001}, 1, 0x1234, "s.cel", "p.cel"));
    // The reversed range: maxX is 10 and minX is 300, while the platform before it has them the
    // right way round.
    f.chunk(b.plat({7, 8, 10, 20, 300, 400, 5, 6, C_LR, 0}, 0, 0, "", ""));
    f.chunk(b.wesen({1, 2, Word(-1), 3, 500, 96, G_Hai, GFallen, 4}, "hai.cel"));
    f.chunk(b.held({3, 100, 250, 1000, 7, 2, Word(-4), 5, 40, 300, 1, 18, 12}, "held\"\x81.cel"));
    return f;
}

class TiledBridge : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        // The modules start before the baseline is taken, so their own memory does not count as
        // the level's.
        Start_Modules(Modul::AFS);
        // Entry i is component i % 3 of colour i / 3, for 256 colours.
        for (size_t i = 0; i < 768; ++i) palette_[i / 3][i % 3] = test::palette_byte(i / 3, i % 3);
        baseline_ = platform::mem_avail();
    }

    void TearDown() override {
        // The level must be closed before the comparison. Free memory then has to be back at the
        // baseline, so each test also checks that import and export give back what they took.
        Kill_Level();
        EXPECT_EQ(platform::mem_avail(), baseline_);
        Headless::TearDown();
    }

    static std::vector<Byte> saved() {
        // Writes whatever level is open at the moment, so a test must not have closed it yet.
        const LevelWriteResult r = Write_Level("out.lvl");
        EXPECT_TRUE(r.ok) << r.message;
        return test::read_file("out.lvl");
    }

    // The file's level read, written as the editor writes it, and left open.
    static std::vector<Byte> opened(const LevelBytes& Level) {
        test::write_file("in.lvl", Level.bytes);
        const LevelReadResult r = Read_Level_For_Editor("in.lvl");
        EXPECT_TRUE(r.ok) << r.message;
        return saved();
    }

    // The open level out as karte.tmx with its files, closed, and the map read back.
    tiled::Map exported(std::vector<std::string>* Notes = nullptr) {
        // The export reads the open level, so it has to come before Kill_Level.
        const MapExport e = Level_To_Map("karte", palette_);
        if (Notes) *Notes = e.Notes;
        for (const MapFile& f : e.Files) {
            // A file's path may name a folder that does not exist yet, and write_file does not
            // create one.
            const std::filesystem::path folder = std::filesystem::path(f.Path).parent_path();
            if (!folder.empty()) std::filesystem::create_directories(folder);
            test::write_file(f.Path, std::vector<Byte>(f.Bytes.begin(), f.Bytes.end()));
        }
        const std::string tmx = tiled::Tmx_Text(e.Map);
        test::write_file("karte.tmx", std::vector<Byte>(tmx.begin(), tmx.end()));
        // With the level closed, a later import can take its data from the map and its files
        // alone.
        Kill_Level();
        // Reading the file back, rather than returning e.Map, sends the map through the TMX writer
        // and reader too.
        const tiled::MapRead read = tiled::Read_Map_File("karte.tmx");
        EXPECT_TRUE(read.ok) << read.why;
        return read.map;
    }

    // On success the new level is left open, ready for saved() or for a look at the lists; on
    // refusal Level stays null.
    MapImport imported(const tiled::Map& M) { return Level_From_Map(M, "karte.tmx", &palette_); }

    // The reference points into M.Layers and is lost when layers are inserted or removed.
    static tiled::Layer& layer(tiled::Map& M, const std::string& Name) {
        for (tiled::Layer& l : M.Layers)
            if (l.Name == Name) return l;
        throw std::runtime_error("no layer " + Name);
    }

    // A copy of the layer "leer" without properties.
    static tiled::Layer bare_layer(tiled::Map& M) {
        tiled::Layer l = layer(M, "leer");
        l.Props.clear();
        return l;
    }

    static tiled::Object bare_wesen(tiled::Map& M) {
        // A copy, so the original keeps its properties.
        tiled::Object o = object(M, "wesen");
        o.Props.clear();
        return o;
    }

    static tiled::Object& object(tiled::Map& M, const std::string& Type, int Nth = 0) {
        for (tiled::Layer& l : M.Layers)
            for (tiled::Object& o : l.Objects)
                if (o.Type == Type && Nth-- == 0) return o;
        throw std::runtime_error("no object " + Type);
    }

    TColor palette_{};
    int32_t baseline_ = 0;
};

TEST_F(TiledBridge, EveryFieldComesBackByteForByte) {
    // The reference is the editor's own output, not the built input, so both sides of the
    // comparison come from the same writer.
    const std::vector<Byte> before = opened(odd_level());
    std::vector<std::string> notes;
    tiled::Map map = exported(&notes);
    // notes[0] is evaluated only when the check fails, and then there is at least one note.
    EXPECT_TRUE(notes.empty()) << notes[0];
    const MapImport back = imported(map);
    ASSERT_TRUE(back.ok) << back.why;
    EXPECT_TRUE(back.NewTileSets.empty());
    EXPECT_EQ(saved(), before);
}

// Through the real map editor when it is installed (make tiled installs it):
// saved again by it as TMX and as JSON, the odd level still comes back whole.
TEST_F(TiledBridge, TiledKeepsEveryField) {
    if (std::system("command -v tiled >/dev/null 2>&1") != 0) GTEST_SKIP() << "tiled is not installed";
    const std::vector<Byte> before = opened(odd_level());
    // Only the files written to the directory matter here; the returned map is not needed.
    exported();
    for (const std::string format : {"tmx", "json"}) {
        const std::string again = "wieder." + format;
        // The offscreen platform lets the editor run without a display, and its runtime directory
        // is the test's own.
        const std::string command = "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + dir() + " tiled --export-map " +
                                    format + " karte.tmx " + again + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const tiled::MapRead read = tiled::Read_Map_File(again);
        ASSERT_TRUE(read.ok) << read.why;
        const MapImport back = imported(read.map);
        ASSERT_TRUE(back.ok) << back.why;
        EXPECT_EQ(saved(), before) << format;
        // Closes this format's level before the next one is imported.
        Kill_Level();
    }
}

TEST_F(TiledBridge, TheMapShowsWhatTheLevelHolds) {
    opened(odd_level());
    tiled::Map map = exported();
    EXPECT_EQ(map.Width, 4);
    // The name's bytes appear as the symbols of the DOS character set: 01 as a smiley, 81 as ü, 7F
    // as a house.
    EXPECT_EQ(tiled::Find(map.Props, "Name")->Value, "odd\u263A\u00FC\u2302.lvl");
    ASSERT_EQ(map.Tilesets.size(), 4u);  // three tile sets and the missing one; no pictures here
    EXPECT_EQ(tiled::Find(map.Tilesets[3].Props, "Fehlt")->Value, "true");
    const tiled::Layer& vorne = layer(map, "vorne");
    // Each tile set takes 240 gids: 1 to 240 for the first tiles.dat, 241 to 480 for the second.
    // Tile 3 becomes 241 + 3 = 244 and tile 239 becomes 480, while tile 0 is the empty cell, gid
    // 0.
    EXPECT_EQ(vorne.Gids, (std::vector<uint32_t>{244, 0, 245, 480, 0, 0, 0, 242}));  // the second tiles.dat
    EXPECT_TRUE(vorne.Visible);
    // The parallax factor is the inverse of the Gran value: 2 gives 0.5.
    EXPECT_DOUBLE_EQ(vorne.ParallaxY, 0.5);
    // Its flags lack CDraw, and that is what hides it in the map.
    EXPECT_FALSE(layer(map, "ohne Satz").Visible);
    const tiled::Object& held = object(map, "held");
    EXPECT_TRUE(held.Point);  // no picture in the data directory
    EXPECT_EQ(held.X, 40);
    EXPECT_EQ(held.Y, 300);
    EXPECT_EQ(tiled::Find(held.Props, "Energie")->Value, "100");
    // The position is held by the object's X and Y alone; a pX property beside them could
    // contradict a move made in the map.
    EXPECT_EQ(tiled::Find(held.Props, "pX"), nullptr);
    // The second platform's range has its ends swapped. The rectangle runs from 10 to 300, so its
    // width is 290, and the property remembers that minX was the greater one.
    const tiled::Object& range = object(map, "bereich", 1);
    EXPECT_EQ(range.X, 10);
    EXPECT_EQ(range.Width, 290);
    EXPECT_EQ(tiled::Find(range.Props, "minXgroesser")->Value, "true");
}

TEST_F(TiledBridge, CellsAMapCannotHoldAreNamed) {
    const LevelFileBuilder b;
    LevelBytes f = b.header(2, 1);
    f.chunk(b.pattern("tiles.dat", 1));
    // The first cell is tile 250, above the highest number 239; the second is tile 9 with a second
    // byte of 1. Each one triggers its own note, and tile 9 survives as gid 1 + 9 = 10.
    f.chunk(b.ebene("tiles.dat", "vorne", CDraw, 1, 1, 1, {250, 0, 9, 1}));
    opened(f);
    std::vector<std::string> notes;
    tiled::Map map = exported(&notes);
    EXPECT_EQ(layer(map, "vorne").Gids, (std::vector<uint32_t>{0, 10}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0],
              "Ebene vorne: 1 Zellen mit Kachelnummer ab 240 als leer geschrieben (das Spiel zeigt sie leer).");
    EXPECT_EQ(notes[1], "Ebene vorne: bei 1 Zellen ist das zweite Byte nicht 0; es fällt weg, die Kachel bleibt.");
}

TEST_F(TiledBridge, EditsMadeInTheMapArrive) {
    // With this picture present the creature is exported with an image, by which the copy without
    // a type is recognised further down.
    test::write_file("hai.cel", test::image_file(8, 4, test::pattern_pixels(8, 4)));
    opened(odd_level());
    tiled::Map map = exported();
    // The second tiles.dat starts at gid 241, so 241 + 9 = 250.
    layer(map, "vorne").Gids[1] = 250;      // painted: tile 9 of the second tiles.dat
    object(map, "held").X += 7;             // moved
    // The range was 10 to 300; 32 more makes its right end 332.
    object(map, "bereich", 0).Width += 32;  // range stretched
    tiled::Object& wesen = object(map, "wesen");
    for (tiled::Property& p : wesen.Props)
        if (p.Name == "Leben") p.Value = "9";  // a changed property
    tiled::Layer added;
    added.Id = 99;
    added.Name = "neu";
    added.ParallaxX = 0.25;
    // unused.dat is the third set and starts at gid 481, so tile 3 is 484.
    added.Gids = {0, 0, 0, 0, 0, 0, 0, 484};  // unused.dat, tile 3
    map.Layers.insert(map.Layers.begin(), added);
    // After the insertion the order is neu, vorne, ohne Satz, leer, Figuren. The swap puts ohne
    // Satz before vorne, which leaves leer at index 3 for the next line.
    std::swap(map.Layers[1], map.Layers[2]);   // reordered
    map.Layers.erase(map.Layers.begin() + 3);  // "leer" deleted
    layer(map, "vorne").Name = "Vorne";        // renamed
    // This reference is taken after the last change to map.Layers, since inserting or erasing
    // layers would invalidate it.
    tiled::Layer& figures = layer(map, "Figuren");
    figures.Objects.erase(figures.Objects.begin());  // the sign deleted
    tiled::Object note;
    note.Id = 500;
    note.Type = "notiz";
    figures.Objects.push_back(note);
    // A copy by value, so clearing its type and properties leaves the original creature alone.
    tiled::Object shark = object(map, "wesen");  // a creature's picture put on the map: no type, no properties
    shark.Id = 501;
    shark.Type.clear();
    shark.Props.clear();
    shark.X = 64;
    figures.Objects.push_back(shark);

    const MapImport back = imported(map);
    ASSERT_TRUE(back.ok) << back.why;
    // Both notes are remarks, not refusals: the foreign object is skipped, and the creature is
    // kept with its missing fields at 0.
    EXPECT_EQ(back.Notes, (std::vector<std::string>{
                              "karte.tmx: Objekt 500 (notiz): keine Figur des Levels, übersprungen.",
                              "karte.tmx: Objekt 501 (wesen): ohne Eigenschaft Leben, R, vX, vY, Art, Flags, Counter; "
                              "diese Felder sind 0."}));
    std::vector<std::string> names;
    // The lists have a fixed node at each end that holds no layer, so the walk starts after Anfang
    // and stops at Ende.
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) names.push_back(E->EbenenName);
    EXPECT_EQ(names, (std::vector<std::string>{"neu", "ohne Satz", "Vorne"}));
    const TEbene& neu = *Ebenen_List_Anfang->Next;
    EXPECT_EQ(neu.PatternName, "unused.dat");
    // ParallaxX 0.25 turns back into 1 / 0.25 = 4.
    EXPECT_EQ(neu.GranX, 4);
    // The added layer had no properties at all; being visible is enough to give it CDraw.
    EXPECT_EQ(neu.Flags, CDraw);
    // A cell takes two bytes, so the last of the 8 cells, index 7, starts at byte 14.
    EXPECT_EQ(neu.Daten[14], 3);
    const TEbene& vorne = *neu.Next->Next;
    EXPECT_EQ(CellTile(vorne, 1, 0), 9);
    // The hero stood at 40 and was moved by 7.
    EXPECT_EQ(Held->pX, 47);
    EXPECT_EQ(Plat_List_Anfang->Next->maxX, 332);
    EXPECT_EQ(Wesen_List_Anfang->Next->Leben, 9);
    const TWesen& added_shark = *Wesen_List_Anfang->Next->Next;
    EXPECT_EQ(added_shark.EditName, "hai.cel");
    EXPECT_EQ(added_shark.pX, 64);
    EXPECT_EQ(added_shark.Leben, 0);
    // The level's one sign was deleted, so the start node is followed directly by the end node.
    EXPECT_EQ(Sign_List_Anfang->Next, Sign_List_Ende);
}

TEST_F(TiledBridge, MapsTheGameCannotHoldAreRefused) {
    struct Case {
        std::function<void(tiled::Map&)> edit;
        std::string why;
    };
    // Changes a property that is already there and adds none. With a misspelt name the map would
    // stay valid, and the case would fail on back.ok.
    const auto set_prop = [](tiled::Properties& props, const std::string& name, const std::string& value) {
        for (tiled::Property& p : props)
            if (p.Name == name) p.Value = value;
    };
    // Each case spoils one thing in an otherwise good map. Width 20000 on 2 rows makes 40000
    // cells, above 32767. Gid 5000 lies beyond the four sets, which end at 960. Gid 2 belongs to
    // the first tiles.dat while the rest of vorne uses the second. The 31069 added layers and the
    // 3 existing ones make 31072.
    const Case cases[] = {
        {[](tiled::Map& m) { m.Orientation = "isometric"; }, "nicht rechtwinklig"},
        {[](tiled::Map& m) { m.Infinite = true; }, "unendlich"},
        {[](tiled::Map& m) { m.TileWidth = 32; }, "32 x 16 statt 16 x 16"},
        {[](tiled::Map& m) { m.Width = 20000; }, "höchstens 32767 Zellen"},
        {[](tiled::Map& m) { layer(m, "vorne").Gids[0] |= 0x80000000u; },
         "gespiegelte oder gedrehte Kachel in Zeile 1, Spalte 1"},
        {[](tiled::Map& m) { layer(m, "vorne").Gids[1] = 5000; }, "gid 5000 in Zeile 1, Spalte 2 liegt in keinem"},
        {[](tiled::Map& m) { layer(m, "vorne").Gids[1] = 2; }, "Kacheln aus zwei Kachelsätzen"},
        {[](tiled::Map& m) { layer(m, "Figuren").Objects.push_back(object(m, "held")); }, "mehr als einen Helden"},
        {[&](tiled::Map& m) { set_prop(object(m, "plattform").Props, "Schalter", "9999"); },
         "Schalter (schalter) fehlt"},
        {[&](tiled::Map& m) { set_prop(object(m, "wesen").Props, "Leben", "40000"); },
         "Leben ist keine ganze Zahl von -32768 bis 32767"},
        {[&](tiled::Map& m) { set_prop(object(m, "wesen").Props, "Art", "-1"); },
         "Art ist keine ganze Zahl von 0 bis 65535"},
        {[&](tiled::Map& m) { set_prop(m.Props, "Kommentar", "5 \u20AC"); }, "Zeichen U+20AC"},
        {[&](tiled::Map& m) { set_prop(m.Props, "Kommentar", std::string(256, 'x')); }, "länger als 255"},
        {[](tiled::Map& m) { object(m, "held").X = 1e6; }, "außerhalb der Koordinaten"},
        {[](tiled::Map& m) { std::filesystem::remove("karte_tiles_2.png"), (void)m; }, "karte_tiles_2.png"},
        {[](tiled::Map& m) { m.Tilesets[0].Columns = 200000000; }, "ist kleiner als die 240 Kacheln"},
        {[](tiled::Map& m) { std::erase_if(layer(m, "Figuren").Objects, [](auto& o) { return o.Type == "held"; }); },
         "keinen Helden"},
        {[](tiled::Map& m) { m.Layers.insert(m.Layers.end(), 31069, bare_layer(m)); },
         "31072 Kachelebenen; ein Bild des Spiels zeichnet höchstens 31068."},
        {[](tiled::Map& m) {
             // The 62000 creatures join the sign, two platforms, creature and hero of odd_level,
             // which gives the 62005 figures of the message.
             std::vector<tiled::Object>& figures = layer(m, "Figuren").Objects;
             figures.insert(figures.end(), 62000, bare_wesen(m));
         },
         "Der Level braucht für 3 Kachelsätze, 3 Ebenen und 62005 Figuren"},
    };
    for (const Case& c : cases) {
        // Level, map and picture files are made anew for each case, so the picture deleted in one
        // case is back for the next.
        opened(odd_level());
        tiled::Map map = exported();
        c.edit(map);
        const MapImport back = imported(map);
        EXPECT_FALSE(back.ok) << c.why;
        EXPECT_NE(back.why.find(c.why), std::string::npos) << back.why;
        // rfind with start 0 can match only at the very beginning, so this checks that the message
        // opens with the map's name.
        EXPECT_EQ(back.why.rfind("karte.tmx: ", 0), 0u) << back.why;  // the map first
        // A refused map must leave no half-built level open.
        EXPECT_EQ(Level, nullptr) << c.why;
    }
}

TEST_F(TiledBridge, ATileSetAddedFromAnyPngBecomesOneOfTheLevel) {
    opened(odd_level());
    tiled::Map map = exported();
    // Two tiles side by side in true colour: palette colour 5, then transparent.
    std::vector<uint16_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool left = x < 16;
            // Widens a 6-bit colour component to 8 bits by repeating its top bits below: 63
            // becomes 252 + 3 = 255, and 0 stays 0.
            for (int k = 0; k < 3; ++k) rgba.push_back(left ? palette_[5][k] << 2 | palette_[5][k] >> 4 : 0);
            rgba.push_back(left ? 255 : 0);
        }
    test::PngLayout layout;
    layout.width = 32;
    layout.height = 16;
    test::write_file("meine.png", test::png_file(layout, rgba));
    tiled::Tileset mine;
    // Well above the gids of the four sets already in the map, so the ranges do not overlap.
    mine.FirstGid = 2000;
    mine.Name = "meine";
    mine.TileWidth = mine.TileHeight = 16;
    mine.TileCount = 2;
    mine.Columns = 2;
    mine.Image = "meine.png";
    // The image name is relative and is looked up from this directory.
    mine.BaseDir = dir();
    map.Tilesets.push_back(mine);
    // All cells of leer were empty, so the layer now uses the new set alone and does not mix two
    // sets.
    layer(map, "leer").Gids[2] = 2000;

    const MapImport back = imported(map);
    ASSERT_TRUE(back.ok) << back.why;
    ASSERT_EQ(back.NewTileSets.size(), 1u);
    EXPECT_EQ(back.NewTileSets[0].Path, "meine.dat");
    // The picture has two tiles, yet the result has the full size of a tile set.
    ASSERT_EQ(back.NewTileSets[0].Bytes.size(), size_t(PatternBytes));
    // The opaque colour is found again as palette index 5. Byte 256 is the first pixel of the
    // second tile, where transparent becomes 0.
    EXPECT_EQ(Byte(back.NewTileSets[0].Bytes[0]), 5);
    EXPECT_EQ(Byte(back.NewTileSets[0].Bytes[256]), 0);
    // The third layer is leer, after vorne and ohne Satz.
    PEbene E = Ebenen_List_Anfang->Next->Next->Next;
    EXPECT_EQ(E->PatternName, "meine.dat");
    // The open level is already linked to the new graphics, besides the bytes handed back in
    // NewTileSets.
    ASSERT_NE(E->Pattern, nullptr);
    EXPECT_EQ(E->Pattern->Grafik[0], 5);
}

}  // namespace
