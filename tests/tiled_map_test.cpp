// Tiled maps: TMX and JSON read into the same document, every layer data
// encoding, external tile sets beside the map, the TMX writer read back, and
// refusals of damaged or hostile files.
#include "tools/lvltool/tiled_map.h"

#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "tests/test_support.h"

namespace tiled {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// Map. Moved into the unnamed namespace below, it would no longer be found that way, and a failed
// comparison of two maps would lose its readable TMX text.
void PrintTo(const Map& M, std::ostream* Out) { *Out << Tmx_Text(M); }
}  // namespace tiled

namespace {

using tiled::Map;
using tiled::MapRead;

// Binary mode writes the text byte for byte, so the file on disk holds the same bytes as the
// string the in-memory tests pass directly.
void WriteText(const std::string& Path, const std::string& Text) {
    const std::filesystem::path path(Path);
    // An output stream creates no folders, so the parents are made first. A bare name such as
    // karte.tmx has an empty parent path, and the check skips it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// Serves the given files and refuses every other name; remembers what was asked for.
struct Files {
    // Keyed by the path exactly as the reader asks for it. Nothing is normalised, so
    // "sets/ground.tsx" and "welt/sets/ground.tsx" are different files.
    std::map<std::string, std::string> Served;
    // In order of asking, with repeats kept, so a test can prove both which names were opened and
    // how often.
    std::vector<std::string> Asked;

    // The returned function holds a pointer to this object, so the Files must outlive it and stay
    // in place. Passing Files{}.Opener() straight to a read works because the temporary lives
    // until the end of that full expression.
    tiled::FileOpener Opener() {
        return [this](const std::string& Path, std::string& Why) -> std::optional<std::string> {
            // Recorded before the lookup, so refused names show up too. The test of relative and
            // absolute tile set paths depends on that.
            Asked.push_back(Path);
            const auto it = Served.find(Path);
            if (it != Served.end()) return it->second;
            // Gives the reason without file name or full stop. The messages expected further down
            // have the path in front and the full stop behind, so the reader adds both.
            Why = "lässt sich nicht lesen: Datei nicht gefunden";
            return std::nullopt;
        };
    }
};

// The raw form of tile layer data: four bytes a gid, lowest byte first, whatever the byte order of
// the host. 0x80000001 becomes 01 00 00 80.
std::string LittleEndian(const std::vector<uint32_t>& Gids) {
    std::string bytes;
    for (const uint32_t g : Gids)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(g >> shift));
    return bytes;
}

// Encodes with padding and without line breaks; empty input gives empty text. A single byte 0xFF
// makes the group 0xFF0000, whose top six-bit parts are 63 and 48, so the result is "/w==".
std::string Base64(const std::string& Bytes) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < Bytes.size(); i += 3) {
        uint32_t group = 0;
        // The last group may hold just one or two bytes; n says how many are real.
        const size_t n = std::min<size_t>(3, Bytes.size() - i);
        // Missing bytes count as zero, so the real ones keep their place at the top of the 24
        // bits. The cast to uint8_t stops a char above 0x7F from being sign-extended over the
        // bytes before it.
        for (size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? uint8_t(Bytes[i + k]) : 0);
        // n bytes need n + 1 characters, hence k <= n, and the rest of the four is padding. The
        // shift binds tighter than the mask, so each step takes six bits, from bit 18 down to bit
        // 0.
        for (size_t k = 0; k < 4; ++k) text.push_back(k <= n ? alphabet[group >> (18 - 6 * k) & 63] : '=');
    }
    return text;
}

// Deflated as a zlib stream (WindowBits 15) or a gzip member (31).
std::string Deflated(const std::string& Bytes, int WindowBits) {
    // Zeroing matters: deflateInit2 reads the allocator fields, and null there selects the default
    // ones of zlib.
    z_stream s{};
    if (deflateInit2(&s, 9, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    // Asked after deflateInit2, so the bound covers the chosen wrapper and settings. A buffer of
    // that size lets one deflate call with Z_FINISH complete the stream, which is why there is no
    // loop.
    std::string out(deflateBound(&s, uLong(Bytes.size())), '\0');
    // The cast is there because next_in may be declared without const; deflate reads the input and
    // does not write to it.
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.data()));
    s.avail_in = uInt(Bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // The bound is an upper limit, so the string is cut to the bytes really produced. Left over
    // zeros would otherwise follow the stream into the Base64 text.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
std::string Zlib(const std::string& Bytes) { return Deflated(Bytes, 15); }
std::string Gzip(const std::string& Bytes) { return Deflated(Bytes, 31); }
std::string Zstd(const std::string& Bytes) {
    // ZSTD_compressBound gives the worst-case size, so one call is enough. The string then shrinks
    // to the size that call returns.
    std::string out(ZSTD_compressBound(Bytes.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), Bytes.data(), Bytes.size(), 3));
    return out;
}

// ---------------------------------------------------------------- fixtures

const std::string GroundTsx = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="ground" tilewidth="16" tileheight="16" tilecount="240" columns="16">
 <properties>
  <property name="pattern" value="ground.dat"/>
 </properties>
 <image source="ground.png" width="256" height="240"/>
</tileset>
)";

// Must describe the same tile set as GroundTsx, since the two maps are later compared as a whole.
// Margin and spacing are spelled out as 0 here and absent there, so the reader has to give both
// forms the same values.
const std::string GroundTsj = R"({ "columns":16, "image":"ground.png", "imageheight":240, "imagewidth":256,
 "margin":0, "name":"ground",
 "properties":[{ "name":"pattern", "type":"string", "value":"ground.dat" }],
 "spacing":0, "tilecount":240, "tiledversion":"1.8.2", "tileheight":16, "tilewidth":16,
 "type":"tileset", "version":"1.8" })";

// Twelve cells for a 4 x 3 layer. They include 241, the first gid of the second tile set, and gid
// 1 with bit 30 set, which has to survive the reading unchanged.
const std::vector<uint32_t> SkyGids = {0, 0, 0, 0, 9, 10, 11, 12, 0x40000001, 0, 0, 241};

// The map as the map editor writes it: an external and an embedded tile set,
// properties of each kind, a tile layer, an image layer, a group with a
// hidden layer and an object group.
std::string KarteTmx() {
    // Several tests lean on details here. The two objects with a kind name it once as type and
    // once as class, and both must end up in Type. The Base64 text has line breaks and spaces
    // around it, which the reader must skip. Hidden group and layer each have parallaxy 0.5, so
    // the flattened layer gets 0.25. A change here must be repeated in KarteJson.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="4" height="3" tilewidth="16" tileheight="16" infinite="0" nextlayerid="6" nextobjectid="4">
 <properties>
  <property name="autor" value="Ä &amp; &lt;x&gt; &quot;y&quot;"/>
  <property name="b" type="bool" value="true"/>
  <property name="f" type="float" value="1.5"/>
  <property name="n" type="int" value="-12"/>
  <property name="o" type="object" value="2"/>
  <property name="zeilen">eins
zwei</property>
 </properties>
 <tileset firstgid="1" source="sets/ground.tsx"/>
 <tileset firstgid="241" name="dinge" tilewidth="32" tileheight="48" tilecount="2" columns="0" objectalignment="bottom">
  <grid orientation="orthogonal" width="1" height="1"/>
  <tile id="0">
   <image width="32" height="32" source="a.png"/>
  </tile>
  <tile id="1" type="wesen">
   <properties>
    <property name="EditName" value="hai.cel"/>
   </properties>
   <image width="16" height="48" source="b.png"/>
  </tile>
 </tileset>
 <layer id="1" name="Boden" width="4" height="3" parallaxx="0.5">
  <properties>
   <property name="flags" type="int" value="3"/>
  </properties>
  <data encoding="csv">
1,2,3,4,
0,0,2147483649,5,
6,7,8,240
</data>
 </layer>
 <imagelayer id="5" name="Bild">
  <image source="bild.png" width="64" height="48"/>
 </imagelayer>
 <group id="3" name="g" visible="0" parallaxy="0.5">
  <layer id="4" name="Himmel" width="4" height="3" parallaxy="0.5">
   <data encoding="base64" compression="zlib">
   )" + Base64(Zlib(LittleEndian(SkyGids))) +
           R"(
  </data>
  </layer>
 </group>
 <objectgroup id="2" name="Wesen">
  <object id="1" name="held" type="hero" gid="241" x="16" y="32" width="32" height="32">
   <properties>
    <property name="leben" type="int" value="3"/>
   </properties>
  </object>
  <object id="2" name="p" class="marke" x="5" y="6">
   <point/>
  </object>
  <object id="3" name="r" x="1.5" y="2" width="10" height="20" visible="0"/>
 </objectgroup>
</map>
)";
}

// The same map as JSON, its external tile set as .tsj.
std::string KarteJson() {
    return R"({ "compressionlevel":-1, "height":3, "infinite":false,
 "layers":[
  { "data":[1, 2, 3, 4, 0, 0, 2147483649, 5, 6, 7, 8, 240], "height":3, "id":1, "name":"Boden", "opacity":1,
    "parallaxx":0.5, "properties":[{ "name":"flags", "type":"int", "value":3 }],
    "type":"tilelayer", "visible":true, "width":4, "x":0, "y":0 },
  { "id":5, "image":"bild.png", "name":"Bild", "opacity":1, "type":"imagelayer", "visible":true, "x":0, "y":0 },
  { "id":3, "name":"g", "opacity":1, "parallaxy":0.5, "type":"group", "visible":false, "x":0, "y":0,
    "layers":[
     { "compression":"zlib", "data":")" +
           Base64(Zlib(LittleEndian(SkyGids))) + R"(", "encoding":"base64",
       "height":3, "id":4, "name":"Himmel", "opacity":1, "parallaxy":0.5, "type":"tilelayer", "visible":true,
       "width":4, "x":0, "y":0 }] },
  { "draworder":"topdown", "id":2, "name":"Wesen", "opacity":1, "type":"objectgroup", "visible":true, "x":0, "y":0,
    "objects":[
     { "gid":241, "height":32, "id":1, "name":"held", "rotation":0, "type":"hero", "visible":true, "width":32,
       "x":16, "y":32, "properties":[{ "name":"leben", "type":"int", "value":3 }] },
     { "height":0, "id":2, "name":"p", "point":true, "rotation":0, "class":"marke", "visible":true, "width":0,
       "x":5, "y":6 },
     { "height":20, "id":3, "name":"r", "rotation":0, "type":"", "visible":false, "width":10, "x":1.5, "y":2 }] }],
 "nextlayerid":6, "nextobjectid":4, "orientation":"orthogonal",
 "properties":[
  { "name":"autor", "type":"string", "value":"\u00c4 & <x> \"y\"" },
  { "name":"b", "type":"bool", "value":true },
  { "name":"f", "type":"float", "value":1.5 },
  { "name":"n", "type":"int", "value":-12 },
  { "name":"o", "type":"object", "value":2 },
  { "name":"zeilen", "type":"string", "value":"eins\nzwei" }],
 "renderorder":"right-down", "tiledversion":"1.8.2", "tileheight":16,
 "tilesets":[
  { "firstgid":1, "source":"sets\/ground.tsj" },
  { "columns":0, "firstgid":241, "grid":{ "height":1, "orientation":"orthogonal", "width":1 }, "margin":0,
    "name":"dinge", "objectalignment":"bottom", "spacing":0, "tilecount":2, "tileheight":48, "tilewidth":32,
    "tiles":[{ "id":0, "image":"a.png", "imageheight":32, "imagewidth":32 },
             { "id":1, "image":"b.png", "imageheight":48, "imagewidth":16, "type":"wesen",
               "properties":[{ "name":"EditName", "type":"string", "value":"hai.cel" }] }] }],
 "tilewidth":16, "type":"map", "version":"1.8", "width":4 })";
}

// Serves both forms of the external tile set, so one Files can be used for the TMX and the JSON
// map. The names have no folder in front and therefore fit a map that is itself named without a
// folder.
Files KarteFiles() {
    Files f;
    f.Served = {{"sets/ground.tsx", GroundTsx}, {"sets/ground.tsj", GroundTsj}};
    return f;
}

TEST(TiledMapRead, TmxHoldsEveryPartOfTheMap) {
    Files files = KarteFiles();
    // The map comes as text under a name. The name matters for messages and for the folder from
    // which tile sets are looked up, which is empty here.
    const MapRead r = tiled::Read_Map("karte.tmx", KarteTmx(), files.Opener());
    ASSERT_TRUE(r.ok) << r.why;
    const Map& m = r.map;
    // Comparing tuples checks several fields in one statement, and a failure prints the whole
    // group of values.
    EXPECT_EQ(std::make_tuple(m.Width, m.Height, m.TileWidth, m.NextLayerId, m.NextObjectId, m.Infinite),
              std::make_tuple(4, 3, 16, 6, 4, false));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would split it into further macro arguments. Values stay text whatever
    // their type, and a value given as element content keeps its line break.
    EXPECT_EQ(m.Props, (tiled::Properties{{"autor", "string", "Ä & <x> \"y\""},
                                          {"b", "bool", "true"},
                                          {"f", "float", "1.5"},
                                          {"n", "int", "-12"},
                                          {"o", "object", "2"},
                                          {"zeilen", "string", "eins\nzwei"}}));
    ASSERT_EQ(m.Tilesets.size(), 2u);
    const tiled::Tileset& ground = m.Tilesets[0];
    // FirstGid and Source come from the map, the other values from the tile set's own file. Image
    // stays as written there, and BaseDir names the folder it is relative to.
    EXPECT_EQ(std::make_tuple(ground.FirstGid, ground.Source, ground.Name, ground.TileCount, ground.Columns,
                              ground.Image, ground.ImageWidth, ground.BaseDir),
              std::make_tuple(1, std::string("sets/ground.tsx"), std::string("ground"), 240, 16,
                              std::string("ground.png"), 256, std::string("sets")));
    EXPECT_EQ(tiled::Find(ground.Props, "pattern")->Value, "ground.dat");
    const tiled::Tileset& things = m.Tilesets[1];
    EXPECT_EQ(things.Tiles,
              (std::vector<tiled::TileImage>{{0, "a.png", 32, 32, "", {}},
                                             {1, "b.png", 16, 48, "wesen", {{"EditName", "string", "hai.cel"}}}}));
    // An embedded tile set has an empty Source, and its images are relative to the map. The map
    // has no folder here, so BaseDir is empty as well.
    EXPECT_EQ(std::make_tuple(things.FirstGid, things.Source, things.ObjectAlignment, things.BaseDir),
              std::make_tuple(241, std::string(), std::string("bottom"), std::string()));

    // The file holds five layer elements, but three layers result: the image layer is dropped, and
    // the group gives way to the layer inside it. The order of the file is kept.
    ASSERT_EQ(m.Layers.size(), 3u);
    const tiled::Layer &ground_layer = m.Layers[0], &sky = m.Layers[1], &things_layer = m.Layers[2];
    // 2147483649 in the CSV is 0x80000001. The high bit stays in the stored gid and is not split
    // off by the reader.
    EXPECT_EQ(ground_layer.Gids, (std::vector<uint32_t>{1, 2, 3, 4, 0, 0, 0x80000001u, 5, 6, 7, 8, 240}));
    // Exact comparison of doubles works here because 0.5, and the product 0.25 below, are exact in
    // binary.
    EXPECT_EQ(ground_layer.ParallaxX, 0.5);
    EXPECT_EQ(tiled::Find(ground_layer.Props, "flags")->Type, "int");
    // Flattened out of its group: hidden, the parallax factors multiplied.
    EXPECT_EQ(std::make_tuple(sky.Name, sky.Id, sky.Visible, sky.ParallaxX, sky.ParallaxY, sky.Gids),
              std::make_tuple(std::string("Himmel"), 4, false, 1.0, 0.25, SkyGids));
    EXPECT_EQ(things_layer.Kind, tiled::LayerKind::Objects);
    ASSERT_EQ(things_layer.Objects.size(), 3u);
    const tiled::Object &hero = things_layer.Objects[0], &mark = things_layer.Objects[1],
                        &box = things_layer.Objects[2];
    EXPECT_EQ(std::make_tuple(hero.Type, hero.Gid, hero.X, hero.Y, hero.Width, hero.Props.size()),
              std::make_tuple(std::string("hero"), 241u, 16.0, 32.0, 32.0, size_t(1)));
    EXPECT_EQ(std::make_tuple(mark.Type, mark.Point, mark.Gid), std::make_tuple(std::string("marke"), true, 0u));
    EXPECT_EQ(std::make_tuple(box.X, box.Height, box.Visible), std::make_tuple(1.5, 20.0, false));
    // A dropped image layer is not an error: the read succeeds and leaves one note that names file
    // and layer.
    EXPECT_EQ(r.notes, std::vector<std::string>{"karte.tmx: Bildebene Bild ausgelassen."});
}

TEST(TiledMapRead, JsonReadsToTheSameMapAsTmx) {
    Files files = KarteFiles();
    const MapRead tmx = tiled::Read_Map("karte.tmx", KarteTmx(), files.Opener());
    // Not const, because the one expected difference is evened out before the comparison.
    MapRead json = tiled::Read_Map("karte.json", KarteJson(), files.Opener());
    ASSERT_TRUE(json.ok) << json.why;
    EXPECT_EQ(json.map.Tilesets[0].Source, "sets/ground.tsj");
    json.map.Tilesets[0].Source = "sets/ground.tsx";  // the one difference: the tile set's file
    // Compares the whole map, so a field read in just one of the formats fails here too. BaseDir
    // needs no change, as both tile set files lie in "sets".
    EXPECT_EQ(json.map, tmx.map);
    EXPECT_EQ(json.notes, std::vector<std::string>{"karte.json: Bildebene Bild ausgelassen."});
}

// ---------------------------------------------------------------- layer data

const std::vector<uint32_t> DataGids = {0, 1, 240, 0x80000001u, 0x4000000Au, 0xFFFFFFFFu};

// Wraps the given element in a map with one 3 x 2 layer named L, so correct data has six cells, or
// 24 bytes when raw. Data is inserted unescaped and may be something other than a data element, as
// the case with nested groups shows.
std::string TmxWithData(const std::string& Data) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" width="3" height="2" tilewidth="16" tileheight="16" infinite="0">
 <layer id="1" name="L" width="3" height="2">
  )" + Data +
           R"(
 </layer>
</map>
)";
}

// The JSON counterpart with the same size and layer name. Data is one or more members of the layer
// object without a comma at the end, since they come last.
std::string JsonWithData(const std::string& Data) {
    return R"({ "type":"map", "width":3, "height":2, "tilewidth":16, "tileheight":16, "infinite":false,
  "layers":[{ "type":"tilelayer", "id":1, "name":"L", "width":3, "height":2, )" +
           Data + " }] }";
}

// With no compression the attribute is left out altogether. The line breaks and spaces around the
// Base64 text are deliberate, as the reader has to accept them.
std::string TmxBase64(const std::string& Compression, const std::string& Bytes) {
    return R"(<data encoding="base64")" + (Compression.empty() ? "" : R"( compression=")" + Compression + "\"") +
           ">\n   " + Base64(Bytes) + "\n  </data>";
}

// Unlike the TMX form, this writes an empty compression member when there is none. The reader must
// take that as uncompressed data.
std::string JsonBase64(const std::string& Compression, const std::string& Bytes) {
    return R"("encoding":"base64", "compression":")" + Compression + R"(", "data":")" + Base64(Bytes) + "\"";
}

TEST(TiledMapRead, EveryDataEncodingGivesTheSameGids) {
    // The text cases below repeat these gids in decimal, so they must change along with DataGids:
    // 0x4000000A is 1073741834 and 0xFFFFFFFF is 4294967295. The latter and 2147483649 do not fit
    // a signed 32-bit integer, so reading through one would show up.
    const std::string raw = LittleEndian(DataGids);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tmx csv", TmxWithData("<data encoding=\"csv\">\n0,1,240,\n2147483649,1073741834,4294967295\n</data>")},
        {"tmx base64", TmxWithData(TmxBase64("", raw))},
        {"tmx zlib", TmxWithData(TmxBase64("zlib", Zlib(raw)))},
        {"tmx gzip", TmxWithData(TmxBase64("gzip", Gzip(raw)))},
        {"tmx zstd", TmxWithData(TmxBase64("zstd", Zstd(raw)))},
        {"tmx tiles", TmxWithData("<data>\n<tile/><tile gid=\"1\"/><tile gid=\"240\"/>\n<tile gid=\"2147483649\"/>"
                                  "<tile gid=\"1073741834\"/><tile gid=\"4294967295\"/></data>")},
        {"json array", JsonWithData(R"("data":[0, 1, 240, 2147483649, 1073741834, 4294967295])")},
        {"json base64", JsonWithData(JsonBase64("", raw))},
        {"json zlib", JsonWithData(JsonBase64("zlib", Zlib(raw)))},
        {"json gzip", JsonWithData(JsonBase64("gzip", Gzip(raw)))},
        {"json zstd", JsonWithData(JsonBase64("zstd", Zstd(raw)))},
    };
    // The label also serves as the file name. It has no .tmx or .json ending, so the read cannot
    // rely on the extension to tell the formats apart.
    for (const auto& [name, text] : cases) {
        // These maps name no tile sets, so an opener that refuses every name is enough.
        const MapRead r = tiled::Read_Map(name, text, Files{}.Opener());
        ASSERT_TRUE(r.ok) << name << ": " << r.why;
        // Stops the test here, because the next line indexes the first layer.
        ASSERT_EQ(r.map.Layers.size(), 1u) << name;
        EXPECT_EQ(r.map.Layers[0].Gids, DataGids) << name;
    }
}

TEST(TiledMapRead, InfiniteMapKeepsNoChunks) {
    // The chunk holds one value although it claims 16 x 16 cells. The read still succeeds, so the
    // usual count of cells is not applied to an infinite map.
    const MapRead r =
        tiled::Read_Map("endlos.tmx", R"(<map width="3" height="2" tilewidth="16" tileheight="16" infinite="1">
 <layer id="1" name="L" width="3" height="2"><data encoding="csv"><chunk x="0" y="0" width="16" height="16">1</chunk></data></layer>
</map>)",
                        Files{}.Opener());
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_TRUE(r.map.Infinite);
    // The layer itself is kept, with no gids rather than with six zeros. Code that goes by Width
    // and Height must look at Infinite first. Using at() turns a missing layer into an exception
    // instead of a read past the end.
    EXPECT_TRUE(r.map.Layers.at(0).Gids.empty());
}

// ---------------------------------------------------------------- files

TEST(TiledMapFile, ExternalTileSetsLieRelativeToTheMap) {
    const test::TempDir dir;
    WriteText("welt/karte.tmx", KarteTmx());
    WriteText("welt/sets/ground.tsx", GroundTsx);
    WriteText("welt/karte.json", KarteJson());
    WriteText("welt/sets/ground.tsj", GroundTsj);
    // Both formats go through the same checks: the external tile set takes its folder from its own
    // path, the embedded one from the map.
    for (const std::string name : {"welt/karte.tmx", "welt/karte.json"}) {
        const MapRead r = tiled::Read_Map_File(name);
        ASSERT_TRUE(r.ok) << r.why;
        EXPECT_EQ(r.map.Tilesets[0].BaseDir, "welt/sets");
        EXPECT_EQ(r.map.Tilesets[0].Image, "ground.png");
        EXPECT_EQ(r.map.Tilesets[1].BaseDir, "welt");
    }

    // A map opens exactly the files it names: relative to its folder, absolute as they are.
    const std::string absolute = dir.path() + "/welt/sets/ground.tsx";
    std::string map = KarteTmx();
    // 15 is the length of "sets/ground.tsx". The replaced text is the first occurrence, in the
    // tile set element of the map.
    map.replace(map.find("sets/ground.tsx"), 15, absolute);
    Files files = KarteFiles();
    files.Served[absolute] = GroundTsx;
    // The opener has "sets/ground.tsx" but not "oben/sets/ground.tsx". The read must fail instead
    // of falling back to the path without the folder.
    EXPECT_FALSE(tiled::Read_Map("oben/karte.tmx", KarteTmx(), files.Opener()).ok);
    EXPECT_TRUE(tiled::Read_Map("oben/karte.tmx", map, files.Opener()).ok);
    // One request for each of the two reads: no second guess after the refusal, and no folder put
    // before the absolute path.
    EXPECT_EQ(files.Asked, (std::vector<std::string>{"oben/sets/ground.tsx", absolute}));
}

// A tile set named again is the one read before, with its own gids; what
// each copy holds counts against the read's memory.
TEST(TiledMapFile, ATileSetNamedAgainIsReadOnce) {
    // Builds a map naming the same file Times times. Each tile set begins 240 gids after the last,
    // matching the tile count of the file, so the first gids are 1, 241, 481 and so on.
    const auto naming = [](int Times) {
        std::string map = R"(<map width="1" height="1" tilewidth="16" tileheight="16">)";
        for (int i = 0; i < Times; ++i)
            map += "<tileset firstgid=\"" + std::to_string(1 + 240 * i) + "\" source=\"sets/ground.tsx\"/>";
        return map + "</map>";
    };
    Files files = KarteFiles();
    const MapRead r = tiled::Read_Map("karte.tmx", naming(3), files.Opener());
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(files.Asked, std::vector<std::string>{"sets/ground.tsx"});
    ASSERT_EQ(r.map.Tilesets.size(), 3u);
    // The third copy has its own first gid, 1 + 2 * 240 = 481, but the name and folder from the
    // single read.
    EXPECT_EQ(std::make_tuple(r.map.Tilesets[2].FirstGid, r.map.Tilesets[2].Name, r.map.Tilesets[2].BaseDir),
              std::make_tuple(481, std::string("ground"), std::string("sets")));

    std::string heavy = GroundTsx;
    // Adds a property value of 6 MiB just before the closing tag. Five copies hold 30 MiB and stay
    // below the limit of 32; six would hold 36, although the file is read just once.
    heavy.insert(heavy.find("</properties>"), "<property name=\"lang\" value=\"" + std::string(6 << 20, 'x') + "\"/>");
    Files heavy_files;
    heavy_files.Served["sets/ground.tsx"] = heavy;
    EXPECT_TRUE(tiled::Read_Map("karte.tmx", naming(5), heavy_files.Opener()).ok);
    EXPECT_EQ(tiled::Read_Map("karte.tmx", naming(6), heavy_files.Opener()).why,
              "karte.tmx: braucht zum Lesen mehr als 32 MB Speicher.");
    // Two reads used this opener and each asked once. A tile set is remembered within a read, not
    // from one read to the next.
    EXPECT_EQ(heavy_files.Asked, (std::vector<std::string>{"sets/ground.tsx", "sets/ground.tsx"}));  // once a read
}

TEST(TiledMapFile, RefusesMissingAndOversizedFiles) {
    const test::TempDir dir;
    // The name in the message is that of the file which failed: here the map itself, below the
    // tile set that the map names.
    EXPECT_EQ(tiled::Read_Map_File("fehlt.tmx").why, "fehlt.tmx lässt sich nicht lesen: Datei nicht gefunden.");
    WriteText("karte.tmx", KarteTmx());
    EXPECT_EQ(tiled::Read_Map_File("karte.tmx").why, "sets/ground.tsx lässt sich nicht lesen: Datei nicht gefunden.");
    // Refused by its size before it is read: the file is sparse.
    WriteText("gross.tmx", "<map/>");
    // Grows the six bytes to one byte more than allowed, without writing the rest. Computed from
    // MaxFileBytes, while the message below spells the numbers out, so a new limit needs both
    // expected numbers changed.
    ASSERT_EQ(truncate("gross.tmx", off_t(tiled::MaxFileBytes + 1)), 0);
    EXPECT_EQ(tiled::Read_Map_File("gross.tmx").why, "gross.tmx ist mit 16777217 Bytes zu groß (höchstens 16777216).");
}

// ---------------------------------------------------------------- the writer

TEST(TiledMapWrite, TmxAndTsxReadBackEqual) {
    Files files = KarteFiles();
    MapRead original = tiled::Read_Map("karte.tmx", KarteTmx(), files.Opener());
    ASSERT_TRUE(original.ok) << original.why;
    // A name with angle brackets, an ampersand, quotes and an umlaut, which comes back unchanged
    // only if the writer escapes what XML reserves.
    original.map.Layers[2].Objects[0].Name = "<held & \"böse\">";

    // The writer gets the flattened map, so the group is not written again: its layer stands at
    // the top level with its own visible="0" and the product 0.25 as parallaxy. The object's class
    // is written as type.
    const std::string tmx = tiled::Tmx_Text(original.map);
    Files written;
    // Holds nothing but the newly written tile set, under the folder the map is read from next.
    // The original fixture therefore cannot stand in for it.
    written.Served = {{"neu/sets/ground.tsx", tiled::Tsx_Text(original.map.Tilesets[0])}};
    MapRead back = tiled::Read_Map("neu/karte.tmx", tmx, written.Opener());
    ASSERT_TRUE(back.ok) << back.why << "\n" << tmx;
    EXPECT_EQ(back.map.Tilesets[0].BaseDir, "neu/sets");
    EXPECT_EQ(back.map.Tilesets[1].BaseDir, "neu");
    // BaseDir depends on where the files were read from, not on their content. It is checked above
    // and then set to the original values, so that the comparison below covers the rest.
    for (size_t i = 0; i < back.map.Tilesets.size(); ++i)
        back.map.Tilesets[i].BaseDir = original.map.Tilesets[i].BaseDir;
    EXPECT_EQ(back.map, original.map);

    // As the map editor writes it.
    for (const char* line : {
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" orientation=\"orthogonal\" "
             "renderorder=\"right-down\" width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\" "
             "nextlayerid=\"6\" nextobjectid=\"4\">\n <properties>\n",
             "  <property name=\"autor\" value=\"Ä &amp; &lt;x&gt; &quot;y&quot;\"/>\n",
             "  <property name=\"zeilen\">eins\nzwei</property>\n",
             " <tileset firstgid=\"1\" source=\"sets/ground.tsx\"/>\n",
             " <layer id=\"1\" name=\"Boden\" width=\"4\" height=\"3\" parallaxx=\"0.5\">\n",
             "  <data encoding=\"csv\">\n1,2,3,4,\n0,0,2147483649,5,\n6,7,8,240\n</data>\n",
             " <layer id=\"4\" name=\"Himmel\" width=\"4\" height=\"3\" visible=\"0\" parallaxy=\"0.25\">\n",
             " <objectgroup id=\"2\" name=\"Wesen\" draworder=\"index\">\n",
             "  <object id=\"2\" name=\"p\" type=\"marke\" x=\"5\" y=\"6\">\n   <point/>\n  </object>\n",
         })
        EXPECT_NE(tmx.find(line), std::string::npos) << line << "\nnot in\n" << tmx;
    // A string property is written without its type, since string is what the format assumes when
    // none is given.
    EXPECT_EQ(tmx.find("type=\"string\""), std::string::npos);
}

// ---------------------------------------------------------------- refusals

std::string TmxSized(const std::string& Size) {
    // Size is the attribute text itself, which lets a case pass a value that is no number. The
    // layer holds a single cell, but the cases using this expect a refusal for the map's size.
    return "<map " + Size +
           R"( tilewidth="16" tileheight="16"><layer id="1" name="L"><data encoding="csv">1</data></layer></map>)";
}

std::string Repeated(const std::string& Text, int Times) {
    std::string text;
    for (int i = 0; i < Times; ++i) text += Text;
    return text;
}

// Writes the openings first and the closings after them. With an empty Close it simply repeats
// Open. The loops keep even a depth of 200000 from using the stack here.
std::string Nested(const std::string& Open, const std::string& Close, int Depth) {
    std::string text;
    for (int i = 0; i < Depth; ++i) text += Open;
    for (int i = 0; i < Depth; ++i) text += Close;
    return text;
}

// Each case must fail with a message naming the file at fault, which for a tile set is not the
// map.
TEST(TiledMapRead, RefusesDamagedFilesNamingThem) {
    // 8 MiB of zeros are 2097152 cells for a layer of six, and they compress to a tiny fraction of
    // that.
    const std::string zeros(8 << 20, '\0');
    const std::string group = R"({"type":"group","layers":[)";
    struct Case {
        const char* name;
        // Just the start is compared, because after "ist beschädigt: " some cases leave the
        // remaining wording open.
        std::string file, text, why;  // why: the message's start
    };
    // Many values sit right at a limit. 4294967297 would wrap to a valid width of 1 in 32 bits,
    // and the gid 4294967296 to 0. 22 bytes are five and a half cells, 28 bytes are seven. A side
    // of 181 gives 32761 cells, just within 32767; 128 such layers make 4193408 cells, still
    // within 4194304, and the next one passes it.
    const std::vector<Case> cases = {
        {"too few cells", "karte.tmx", TmxWithData("<data encoding=\"csv\">1,2,3,4,5</data>"),
         "karte.tmx: Ebene L hat 5 statt 6 Zellen."},
        {"too many cells", "karte.tmx", TmxWithData("<data encoding=\"csv\">1,2,3,4,5,6,7</data>"),
         "karte.tmx: Ebene L hat mehr als 6 Zellen."},
        {"too many tiles", "karte.tmx", TmxWithData("<data>" + Nested("<tile/>", "", 7) + "</data>"),
         "karte.tmx: Ebene L hat mehr als 6 Zellen."},
        {"too few array cells", "karte.json", JsonWithData(R"("data":[1])"),
         "karte.json: Ebene L hat 1 statt 6 Zellen."},
        {"zlib bomb", "karte.tmx", TmxWithData(TmxBase64("zlib", Zlib(zeros))),
         "karte.tmx: Ebene L hat mehr als 6 Zellen."},
        {"gzip bomb", "karte.json", JsonWithData(JsonBase64("gzip", Gzip(zeros))),
         "karte.json: Ebene L hat mehr als 6 Zellen."},
        {"zstd bomb", "karte.tmx", TmxWithData(TmxBase64("zstd", Zstd(zeros))),
         "karte.tmx: Ebene L hat mehr als 6 Zellen."},
        {"plain base64 too long", "karte.tmx", TmxWithData(TmxBase64("", std::string(28, '\0'))),
         "karte.tmx: Ebene L hat mehr als 6 Zellen."},
        {"half a cell", "karte.tmx", TmxWithData(TmxBase64("", std::string(22, '\0'))),
         "karte.tmx ist beschädigt: Daten der Ebene L: keine ganzen Zellen."},
        {"cut zlib", "karte.tmx", TmxWithData(TmxBase64("zlib", Zlib(std::string(24, '\0')).substr(0, 6))),
         "karte.tmx ist beschädigt: Daten der Ebene L: zlib lässt sich nicht entpacken."},
        {"cut zstd", "karte.json", JsonWithData(JsonBase64("zstd", Zstd(std::string(24, '\1')).substr(0, 8))),
         "karte.json ist beschädigt: Daten der Ebene L: zstd lässt sich nicht entpacken."},
        {"bad base64", "karte.tmx", TmxWithData("<data encoding=\"base64\">AAAA*AAA</data>"),
         "karte.tmx ist beschädigt: Daten der Ebene L: kein gültiges Base64."},
        {"unknown compression", "karte.tmx", TmxWithData(TmxBase64("lzma", "")),
         "karte.tmx ist beschädigt: Daten der Ebene L: unbekannte Kompression „lzma“."},
        {"truncated tmx", "karte.tmx", KarteTmx().substr(0, 700), "karte.tmx ist beschädigt: "},
        {"truncated json", "karte.json", KarteJson().substr(0, 700), "karte.json ist beschädigt: "},
        {"bad number", "karte.tmx", TmxSized(R"(width="1x" height="1")"),
         "karte.tmx ist beschädigt: <map> width=„1x“ ist keine Zahl."},
        {"number too big", "karte.tmx", TmxSized(R"(width="4294967297" height="1")"),
         "karte.tmx ist beschädigt: <map> width=„4294967297“ ist keine Zahl."},
        {"bad gid", "karte.tmx", TmxWithData("<data encoding=\"csv\">1,2,x3,4,5,6</data>"),
         "karte.tmx ist beschädigt: Daten der Ebene L: „x3“ ist keine Kachelnummer."},
        {"gid too big", "karte.tmx", TmxWithData("<data encoding=\"csv\">1,2,4294967296,4,5,6</data>"),
         "karte.tmx ist beschädigt: Daten der Ebene L: „4294967296“ ist keine Kachelnummer."},
        {"negative json gid", "karte.json", JsonWithData(R"("data":[1,2,-3,4,5,6])"),
         "karte.json ist beschädigt: Daten der Ebene L: ein Wert der Art number ist keine Kachelnummer."},
        {"json text for a number", "karte.json", R"({"width":"4","height":3,"tilewidth":16,"tileheight":16})",
         "karte.json ist beschädigt: „width“ keine passende ganze Zahl."},
        {"json layer not an object", "karte.json",
         R"({"width":4,"height":3,"tilewidth":16,"tileheight":16,"layers":[7]})",
         "karte.json ist beschädigt: Ebene ist kein Objekt."},
        {"no map", "karte.tmx", "<tileset/>", "karte.tmx ist beschädigt: kein <map>."},
        {"empty map", "karte.tmx", TmxSized(R"(width="0" height="3")"),
         "karte.tmx: Kartengröße 0 x 3 ist ungültig (1 bis 32767 Zellen)."},
        {"huge map", "karte.json", R"({"width":200,"height":200,"tilewidth":16,"tileheight":16})",
         "karte.json: Kartengröße 200 x 200 ist ungültig (1 bis 32767 Zellen)."},
        // Counted before the data is read: the last layer's is no valid zstd.
        {"too many cells in all layers", "karte.tmx",
         "<map width=\"181\" height=\"181\" tilewidth=\"16\" tileheight=\"16\">" +
             Repeated("<layer name=\"L\">" + TmxBase64("zstd", Zstd(std::string(181 * 181 * 4, '\0'))) + "</layer>",
                      128) +
             "<layer name=\"L\"><data encoding=\"base64\" compression=\"zstd\">AAAA</data></layer></map>",
         "karte.tmx: mit Ebene L haben die Kachelebenen zusammen mehr als 4194304 Zellen."},
        {"xml of small elements", "karte.tmx", TmxWithData(Repeated("<p/>", 250000)),
         "karte.tmx: braucht zum Lesen mehr als 32 MB Speicher."},
        {"json of small objects", "karte.json",
         R"({"width":1,"height":1,"tilewidth":16,"tileheight":16,"properties":[)" + Repeated("{},", 300000) + "{}]}",
         "karte.json: braucht zum Lesen mehr als 32 MB Speicher."},
        {"missing tile set", "welt/karte.tmx", KarteTmx(),
         "welt/sets/ground.tsx lässt sich nicht lesen: Datei nicht gefunden."},
        {"damaged tile set", "karte.tmx", KarteTmx(), "sets/ground.tsx ist beschädigt: "},
        {"deep json", "karte.json", Nested("[", "]", 200000), "karte.json ist beschädigt: Die Karte ist kein Objekt."},
        {"deep groups", "karte.json",
         R"({"width":1,"height":1,"tilewidth":16,"tileheight":16,"layers":[)" + Nested(group, "]}", 100) + "]}",
         "karte.json ist beschädigt: Gruppen mehr als 64 tief."},
        {"deep xml", "karte.tmx", TmxWithData(Nested("<group>", "</group>", 200)), "karte.tmx ist beschädigt: "},
    };
    for (const Case& c : cases) {
        Files files;
        // The tile set is served without a folder in its name, which is what makes the case with
        // the map in "welt" fail to find it. For the damaged one, 90 characters end inside the
        // tileset start tag. Comparing with a std::string compares the text, not the pointers.
        files.Served["sets/ground.tsx"] =
            c.name == std::string("damaged tile set") ? GroundTsx.substr(0, 90) : GroundTsx;
        const MapRead r = tiled::Read_Map(c.file, c.text, files.Opener());
        EXPECT_FALSE(r.ok) << c.name;
        // Taking substr from the start is fine even if the message is shorter than expected; the
        // comparison then fails and prints the whole message.
        EXPECT_EQ(r.why.substr(0, c.why.size()), c.why) << c.name << ": " << r.why;
        // A refused read hands out nothing half read: no layers, no tile sets and no notes, even
        // when the fault came late in the file.
        EXPECT_TRUE(r.map.Layers.empty() && r.map.Tilesets.empty() && r.notes.empty()) << c.name;
    }
}

// A DOCTYPE's entities stay unexpanded: the "billion laughs" costs nothing.
TEST(TiledMapRead, EntityBombIsHarmless) {
    std::string doctype = "<!DOCTYPE map [<!ENTITY lol \"lol\">";
    for (int i = 1; i < 10; ++i) {
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
        // Each entity refers ten times to the one before; the first refers to plain lol, which has
        // no number. Fully expanded, lol9 would be a thousand million copies of three letters.
        for (int k = 0; k < 10; ++k) doctype += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        doctype += "\">";
    }
    doctype += "]>\n";
    // The entity is used in an attribute and in the layer data. The property alone would not show
    // how it was read, but the cell has to be a number and so puts the text into the message.
    const std::string map = doctype + R"(<map width="1" height="1" tilewidth="16" tileheight="16">
 <properties><property name="p" value="&lol9;"/></properties>
 <layer id="1" name="L"><data encoding="csv">&lol9;</data></layer>
</map>)";
    // The steady clock is not affected when the system time is changed. The one-second limit is
    // generous for a file this small, but far too short for a real expansion.
    const auto start = std::chrono::steady_clock::now();
    const MapRead r = tiled::Read_Map("bombe.tmx", map, Files{}.Opener());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(r.ok);
    // The reference appears in the message letter for letter, which proves that it was not
    // expanded. The read fails because that text is no tile number, not because of the DOCTYPE.
    EXPECT_EQ(r.why, "bombe.tmx ist beschädigt: Daten der Ebene L: „&lol9;“ ist keine Kachelnummer.");
}

}  // namespace
