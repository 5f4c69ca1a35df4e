/*
 * Converts the loaded level into a Tiled map with its pictures and tile set files, and a Tiled map
 * back into the loaded level. Both directions go through the global Level, its linked lists and
 * Held, and both use Walk_Fields for the records, so property names agree. Export hands out gid
 * ranges first and then writes cells and objects with them. Import checks the whole map before it
 * allocates, keeps the first fault and clears the level again if there was one. Place_Map_Files
 * then settles the final file names of an export.
 */
#include "tools/lvltool/level_map.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "gfx/picture_file.h"
#include "gfx/png_read.h"
#include "level/level_file.h"
#include "level/level_lists.h"
#include "level/record_fields.h"
#include "memory/heap.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace {

using tiled::Properties;
using tiled::Property;

constexpr Word MaxTextLength = 255;
// The tiles a frame of the game reads of each layer: its view of 19 x 11.
constexpr size_t GameViewCells = 19 * 11;
// Most tile layers times GameViewCells: the layers of the smallest level (one
// cell, its map a heap block of 8 bytes) that fill the default heap, which no
// level the editor makes there can pass.
const size_t MaxFrameCells = size_t(platform::Options{}.heap) / (TEbeneSize + 8) * GameViewCells;
constexpr size_t MaxUtf8Bytes = 3;            // of a code page 437 glyph
constexpr size_t MostPictureBytes = 4 << 20;  // far above a 320 x 192 sheet
const std::string PictureFolder = "_bilder/";

// Object types of the records and of a platform's switch and range.
const std::string SignType = "schild", PlatType = "plattform", SwitchType = "schalter", RangeType = "bereich",
                  WesenType = "wesen", HeldType = "held";

// The fields the map holds as places and sizes, not as properties.
bool IsPlace(const std::string& Field) {
    // PropertyWriter and PropertyReader both ask here, so a place is neither written as a property
    // nor reported as missing on the way back. A field added to this set must get its value from
    // the map's geometry instead.
    static const std::set<std::string> places = {"pX",   "pY",   "SchalterX", "SchalterY", "minX",
                                                 "minY", "maxX", "maxY",      "dX",        "dY"};
    return places.count(Field) != 0;
}

// A name fit for a file: letters, digits, '-' and '_' kept, anything else '_'.
std::string FileStem(const std::string& Name) {
    const size_t dot = Name.rfind('.');
    // The last extension goes, but a leading dot does not count as one: "a.b.dat" becomes "a_b",
    // ".dat" becomes "_dat". A name without a dot is kept whole, and an empty one becomes "_".
    std::string stem = Name.substr(0, dot == 0 ? Name.size() : dot);
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return stem.empty() ? "_" : stem;
}

// Stems made unique by a number: "ground", "ground_2", ...
class UniqueStems {
public:
    std::string Take(const std::string& Name) {
        const std::string stem = FileStem(Name);
        std::string unique = stem;
        // insert refuses a stem already handed out, so the number rises until one is free:
        // "ground.dat" and then "ground.pic" give "ground" and "ground_2".
        for (int n = 2; !taken_.insert(unique).second; ++n) unique = stem + "_" + std::to_string(n);
        return unique;
    }

private:
    std::set<std::string> taken_;
};

std::string AsText(const std::vector<Byte>& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

// ---------------------------------------------------------------- level to map

// The fields of a record as properties, places left out; texts as UTF-8.
class PropertyWriter {
public:
    explicit PropertyWriter(Properties& Out) : out_(Out) {}
    void Number(const char* Name, Longint Value) {
        if (!IsPlace(Name)) out_.push_back({Name, "int", std::to_string(Value)});
    }
    void Flag(const char* Name, bool Value) { out_.push_back({Name, "bool", Value ? "true" : "false"}); }
    void Text(const char* Name, const std::string& Value) {
        out_.push_back({Name, "string", platform::cp437_to_utf8_glyphs(Value)});
    }
    void Link(const char*) {}

private:
    Properties& out_;
};

// Walk_Fields calls the writer once for each field of the record. ReadFields walks the same fields
// with a PropertyReader, which is what keeps export and import in step when a record changes.
template <class R> Properties FieldProperties(const R& Record) {
    Properties props;
    PropertyWriter writer(props);
    Walk_Fields(writer, Record);
    return props;
}

Property IntProperty(const std::string& Name, Longint Value) { return {Name, "int", std::to_string(Value)}; }
Property BoolProperty(const std::string& Name, bool Value) { return {Name, "bool", Value ? "true" : "false"}; }

// The layer flags as booleans; bits without a name as one number.
struct FlagName {
    const char* Name;
    Word Bit;
};
constexpr FlagName LayerFlags[] = {{"Solid", CSolid}, {"Draw", CDraw}, {"Back", CBack}, {"Sprites", CSprites}};
// The bits outside this mask travel as one number under OtherFlags. Import masks that number
// again, so a named bit in it cannot override the boolean property of the same flag.
constexpr Word NamedFlags = CSolid | CDraw | CBack | CSprites;
const char* const OtherFlags = "WeitereFlags";

// The game's divisor as Tiled's factor: Gran 2 gives 0.5. Zero and negative values give 1, which
// moves with the view. Importer::GranFrom is the way back.
double Parallax(Integer Gran) { return Gran > 0 ? 1.0 / Gran : 1.0; }

// Works for one Run, which moves the result out. The gid tables are filled while tile sets and
// pictures are added, and read when cells and objects are written, so a set has to exist before
// anything that refers to it.
class Exporter {
public:
    Exporter(const std::string& Stem, const TColor& Palette) : stem_(Stem), palette_(Palette) {}

    // Needs a loaded level. Tile sets come before the layers because Gids looks up their first
    // gid, and pictures before the objects because PlacedObject needs their gid and size.
    // NextLayerId is set last, when the object layer has been counted too.
    MapExport Run() {
        tiled::Map& m = out_.Map;
        m.Width = Level->dX;
        m.Height = Level->dY;
        m.Props = FieldProperties(*Level);
        // Layers of every parallax factor line up where the game's screen has
        // its top left corner when the view is centred on the screen's middle.
        m.ParallaxOriginX = platform::kScreenWidth / 2;
        m.ParallaxOriginY = platform::kScreenHeight / 2;
        AddTileSets();
        AddMissingTileSets();
        // The level's lists run between two sentinel nodes, so a walk starts behind Anfang and
        // stops at Ende; an empty list gives no turns.
        for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) AddLayer(*E);
        AddPictureSets();
        AddObjects();
        m.NextLayerId = int(m.Layers.size()) + 1;
        return std::move(out_);
    }

private:
    // Reserves a full block of 240 gids for each set: the first gets 1 to 240, the next 241 to
    // 480. The returned reference points into the vector and holds only until the next tile set is
    // added.
    tiled::Tileset& NewTileSet(const std::string& Name) {
        tiled::Tileset set;
        set.FirstGid = next_gid_;
        set.Name = stems_.Take(Name);
        set.Source = stem_ + "_" + set.Name + ".tsx";
        set.TileWidth = set.TileHeight = TileSetSide;
        set.TileCount = TileSetTiles;
        set.Columns = TileSheetColumns;
        set.Image = stem_ + "_" + set.Name + ".png";
        set.ImageWidth = TileSheetColumns * TileSetSide;
        set.ImageHeight = TileSetTiles / TileSheetColumns * TileSetSide;
        next_gid_ += TileSetTiles;
        out_.Map.Tilesets.push_back(set);
        return out_.Map.Tilesets.back();
    }

    void AddTileSet(const std::string& Name, const Byte* Tiles, bool Missing) {
        tiled::Tileset& set = NewTileSet(Name);
        // The set's own name has been cut down to a file stem, so the level's exact name is kept
        // as a property. Import reads it from there, and a set without it counts as new.
        set.Props.push_back({"Name", "string", platform::cp437_to_utf8_glyphs(Name)});
        if (Missing) set.Props.push_back(BoolProperty("Fehlt", true));
        IndexedPicture sheet = Tile_Sheet(Tiles);
        sheet.Palette = palette_;
        out_.Files.push_back({set.Image, AsText(Picture_Png(sheet, true))});  // colour 0 shows what lies below
        // This text names the picture by the wanted path. Place_Map_Files does not place this
        // entry as it is but makes the text again, once it knows where the picture went.
        out_.Files.push_back({set.Source, tiled::Tsx_Text(set)});
    }

    void AddTileSets() {
        for (PPGrafik P = Pattern_List_Anfang->Next; P != Pattern_List_Ende; P = P->Next) {
            first_gid_[P] = next_gid_;
            AddTileSet(P->Name, P->Grafik, false);
        }
    }

    // Looks at the tile byte of each two-byte cell and ignores the second one. Daten must not be
    // null; the caller tests that first.
    static bool HasCells(const TEbene& E) {
        const Longint bytes = CellMapBytes();
        for (Longint i = 0; i < bytes; i += 2)
            if (E.Daten[i] != 0) return true;
        return false;
    }

    // A layer whose tile set the level lacks keeps its cells in a tile set
    // marked as missing, with empty tiles; it does not come back as a tile set.
    void AddMissingTileSets() {
        const std::vector<Byte> empty(PatternBytes);
        for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
            if (E->Pattern || !E->Daten || !HasCells(*E) || missing_gid_.count(E->PatternName)) continue;
            missing_gid_[E->PatternName] = next_gid_;
            AddTileSet(E->PatternName, empty.data(), true);
        }
    }

    int FirstGidOf(const TEbene& E) const {
        if (E.Pattern) return first_gid_.at(E.Pattern);
        const auto missing = missing_gid_.find(E.PatternName);
        return missing == missing_gid_.end() ? 0 : missing->second;
    }

    void AddLayer(const TEbene& E) {
        tiled::Layer layer;
        layer.Id = int(out_.Map.Layers.size()) + 1;
        layer.Name = platform::cp437_to_utf8_glyphs(E.EbenenName);
        // Drawing is recorded twice, as Tiled's visibility and as the Draw property below. Import
        // compares the two and lets the property win.
        layer.Visible = (E.Flags & CDraw) != 0;
        layer.ParallaxX = Parallax(E.GranX);
        layer.ParallaxY = Parallax(E.GranY);
        layer.Props.push_back({"PatternName", "string", platform::cp437_to_utf8_glyphs(E.PatternName)});
        for (const FlagName& flag : LayerFlags) layer.Props.push_back(BoolProperty(flag.Name, E.Flags & flag.Bit));
        if (E.Flags & ~NamedFlags) layer.Props.push_back(IntProperty(OtherFlags, E.Flags & ~NamedFlags));
        layer.Props.push_back(IntProperty("Prioritaet", E.Prioritaet));
        layer.Props.push_back(IntProperty("GranX", E.GranX));
        layer.Props.push_back(IntProperty("GranY", E.GranY));
        layer.Gids = Gids(E);
        out_.Map.Layers.push_back(std::move(layer));
    }

    // Turns tile numbers into gids: tile 5 of a set that starts at 241 becomes 246. Tile 0 means
    // an empty cell and stays gid 0 instead of becoming the set's first tile. Whatever cannot be
    // carried over is counted and reported in one note per layer, not one per cell.
    std::vector<uint32_t> Gids(const TEbene& E) {
        const Longint cells = CellMapBytes() / 2;
        std::vector<uint32_t> gids(size_t(cells), 0);
        if (!E.Daten) return gids;
        const uint32_t first = uint32_t(FirstGidOf(E));
        Longint beyond = 0, high = 0;
        for (Longint i = 0; i < cells; ++i) {
            const Byte tile = E.Daten[2 * i];
            high += E.Daten[2 * i + 1] != 0;
            if (tile >= TileSetTiles)
                ++beyond;
            else if (tile != 0)
                gids[size_t(i)] = first + tile;
        }
        const std::string layer = "Ebene " + platform::cp437_to_utf8(E.EbenenName) + ": ";
        if (beyond)
            out_.Notes.push_back(layer + std::to_string(beyond) +
                                 " Zellen mit Kachelnummer ab 240 als leer geschrieben (das Spiel zeigt sie leer).");
        if (high)
            out_.Notes.push_back(layer + "bei " + std::to_string(high) +
                                 " Zellen ist das zweite Byte nicht 0; es fällt weg, die Kachel bleibt.");
        return gids;
    }

    // ------------------------------------------------------------ entities

    // Pictures of the entities: one collection for those centred on their
    // place, one for those standing on it.
    void AddPictureSets() {
        // The order of these walks decides two things: the order of the pictures in their set, and
        // which entity type a shared picture is given, since Want keeps the first.
        for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next)
            Want(centred_, S->EditPic, S->EditName, SignType);
        for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) {
            Want(centred_, P->EditPic, P->EditName, PlatType);
            // A picture shown only by a switch gets no type, so Describe leaves its tile without
            // type and EditName.
            Want(centred_, P->SchalterPic, P->SchalterName, "");
        }
        for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next)
            Want(standing_, W->EditPic, W->EditName, WesenType);
        if (Held) Want(standing_, Held->EditPic, Held->EditName, HeldType);
        AddPictureSet(centred_, "Bilder", "center");
        AddPictureSet(standing_, "Bilder stehend", "bottom");
    }

    struct PictureSet {
        std::map<std::string, int> gid;  // by cel name
        std::vector<std::string> names;
        std::map<std::string, std::string> type;  // the first entity type showing it, by cel name
    };

    // A picture an entity of Type shows; "" for a switch.
    static void Want(PictureSet& Set, TCel Picture, const std::string& Name, const std::string& Type) {
        if (!Picture) return;
        // 0 marks a picture that is wanted but has no gid yet. AddPictureSet replaces it or erases
        // the entry, and PlacedObject treats a missing entry and a 0 alike.
        if (Set.gid.emplace(Name, 0).second) Set.names.push_back(Name);
        if (!Type.empty()) Set.type.emplace(Name, Type);
    }

    // A tile dragged from the picture set onto the map is an entity of the
    // type that showed it first, with its picture's name.
    static void Describe(tiled::TileImage& Tile, const PictureSet& Set, const std::string& Cel) {
        const auto type = Set.type.find(Cel);
        if (type == Set.type.end()) return;
        Tile.Type = type->second;
        Tile.Props.push_back({"EditName", "string", platform::cp437_to_utf8_glyphs(Cel)});
    }

    // Reads each wanted cel and gives it a tile. A cel that cannot be read is a note and not a
    // failure: its gid entry goes, and the entities that show it become points.
    void AddPictureSet(PictureSet& Set, const std::string& Name, const std::string& Alignment) {
        if (Set.names.empty()) return;
        tiled::Tileset set;
        set.FirstGid = next_gid_;
        set.Name = Name;
        set.ObjectAlignment = Alignment;
        for (const std::string& cel : Set.names) {
            IndexedPicture picture;
            std::string why;
            if (!Read_Picture_File(cel, PictureKind::Cel, picture, why)) {
                out_.Notes.push_back("Bild " + cel + " " + why + "; die Figur steht als Punkt in der Karte.");
                Set.gid.erase(cel);
                continue;
            }
            picture.Palette = palette_;
            const std::string file = PictureFile(cel);
            out_.Files.push_back({file, AsText(Picture_Png(picture, true))});
            // The id is taken only after the picture was read, so the ids stay dense: if the
            // second of three cels fails, the other two get 0 and 1.
            const int id = set.TileCount++;
            set.Tiles.push_back({id, file, int(picture.Width), int(picture.Height), "", {}});
            Describe(set.Tiles.back(), Set, cel);
            Set.gid[cel] = set.FirstGid + id;
            set.TileWidth = std::max(set.TileWidth, int(picture.Width));
            set.TileHeight = std::max(set.TileHeight, int(picture.Height));
            size_[cel] = {picture.Width, picture.Height};
        }
        set.Columns = 0;
        next_gid_ += set.TileCount;
        out_.Map.Tilesets.push_back(std::move(set));
    }

    // Both picture sets take their names from the same pictures_, so a cel shown centred and
    // standing is written to two files, such as "x.png" and "x_2.png".
    std::string PictureFile(const std::string& Cel) { return stem_ + PictureFolder + pictures_.Take(Cel) + ".png"; }

    // The reference points into the layer's vector and is gone with the next object added to it.
    // Callers copy the id or keep an index when they add more.
    tiled::Object& NewObject(tiled::Layer& Layer, const std::string& Type, Longint X, Longint Y) {
        tiled::Object object;
        object.Id = out_.Map.NextObjectId++;
        object.Type = Type;
        object.X = X;
        object.Y = Y;
        Layer.Objects.push_back(std::move(object));
        return Layer.Objects.back();
    }

    // An object at the entity's place showing its picture, a point without one.
    tiled::Object& PlacedObject(tiled::Layer& Layer, const std::string& Type, Longint X, Longint Y,
                                const PictureSet& Set, const std::string& Picture) {
        tiled::Object& object = NewObject(Layer, Type, X, Y);
        const auto found = Set.gid.find(Picture);
        if (found == Set.gid.end() || found->second == 0) {
            object.Point = true;
        } else {
            object.Gid = uint32_t(found->second);
            object.Width = size_.at(Picture).first;
            object.Height = size_.at(Picture).second;
        }
        return object;
    }

    void AddPlat(tiled::Layer& Layer, const TPlat& P) {
        // Adds three objects: the platform, its switch and its range. The platform's links can be
        // written only when the other two have ids.
        tiled::Object& plat = PlacedObject(Layer, PlatType, P.pX, P.pY, centred_, P.EditName);
        plat.Props = FieldProperties(P);
        // An index, because adding the switch and the range may move the objects and leave the
        // reference above dangling.
        const size_t at = Layer.Objects.size() - 1;
        const int switch_id = PlacedObject(Layer, SwitchType, P.SchalterX, P.SchalterY, centred_, P.SchalterName).Id;
        // A rectangle cannot have a negative size, so swapped bounds are sorted and marked: minX
        // 50 and maxX 20 give X 20, Width 30 and minXgroesser, from which TakePlat restores 50 and
        // 20.
        tiled::Object& range = NewObject(Layer, RangeType, std::min(P.minX, P.maxX), std::min(P.minY, P.maxY));
        range.Width = std::abs(P.maxX - P.minX);
        range.Height = std::abs(P.maxY - P.minY);
        if (P.minX > P.maxX) range.Props.push_back(BoolProperty("minXgroesser", true));
        if (P.minY > P.maxY) range.Props.push_back(BoolProperty("minYgroesser", true));
        const int range_id = range.Id;
        Layer.Objects[at].Props.push_back({"Schalter", "object", std::to_string(switch_id)});
        Layer.Objects[at].Props.push_back({"Bereich", "object", std::to_string(range_id)});
    }

    void AddObjects() {
        tiled::Layer layer;
        layer.Kind = tiled::LayerKind::Objects;
        layer.Id = int(out_.Map.Layers.size()) + 1;
        layer.Name = "Figuren";
        for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next)
            PlacedObject(layer, SignType, S->pX, S->pY, centred_, S->EditName).Props = FieldProperties(*S);
        for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) AddPlat(layer, *P);
        for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next)
            PlacedObject(layer, WesenType, W->pX, W->pY, standing_, W->EditName).Props = FieldProperties(*W);
        if (Held)
            PlacedObject(layer, HeldType, Held->pX, Held->pY, standing_, Held->EditName).Props = FieldProperties(*Held);
        out_.Map.Layers.push_back(std::move(layer));
    }

    std::string stem_;
    // Only a reference: the caller's palette must outlive the exporter.
    const TColor& palette_;
    MapExport out_;
    // Starts at 1 because gid 0 is Tiled's empty cell.
    int next_gid_ = 1;
    UniqueStems stems_, pictures_;
    // Keyed by record and not by name, so two tile sets of the same name keep separate gid ranges.
    std::map<PPGrafik, int> first_gid_;
    std::map<std::string, int> missing_gid_;
    PictureSet centred_, standing_;
    std::map<std::string, std::pair<Longint, Longint>> size_;
};

// ---------------------------------------------------------------- map to level

std::string Codepoint(char32_t C) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(C));
    return text;
}

// Reading fields from properties, then from those inherited (when given);
// the first fault is kept in Why.
class PropertyReader {
public:
    PropertyReader(const Properties& Props, const std::string& Owner, std::string& Why,
                   const Properties* Inherited = nullptr)
        : props_(Props), inherited_(Inherited), owner_(Owner), why_(Why) {}

    void Number(const char* Name, Word& Value) {
        Longint v = 0;
        if (Whole(Name, 0, 65535, v)) Value = Word(v);
    }
    void Number(const char* Name, Integer& Value) {
        Longint v = 0;
        if (Whole(Name, -32768, 32767, v)) Value = Integer(v);
    }
    void Flag(const char* Name, bool& Value) {
        const Property* p = Find(Name);
        if (!p) return;
        if (p->Value == "true" || p->Value == "1")
            Value = true;
        else if (p->Value == "false" || p->Value == "0")
            Value = false;
        else
            Fault(Name, "ist weder true noch false");
    }
    void Text(const char* Name, std::string& Value) {
        const Property* p = Find(Name);
        if (p) Value = Cp437(Name, p->Value);
    }
    void Link(const char*) {}

    // The text as the level stores it: code page 437, at most 255 bytes.
    std::string Cp437(const std::string& Name, const std::string& Utf8) {
        // 255 characters of at most 3 bytes make 765; anything longer is refused before the
        // conversion is tried.
        if (Utf8.size() > MaxTextLength * MaxUtf8Bytes) {  // too long whatever it holds
            TooLong(Name);
            return "";
        }
        char32_t bad = 0;
        const std::optional<std::string> text = platform::utf8_glyphs_to_cp437(Utf8, bad);
        if (!text) {
            Fault(Name, "enthält das Zeichen " + Codepoint(bad) + ", das Codepage 437 nicht kennt");
            return "";
        }
        // Too long is a fault, yet the text is still cut, so whoever stores it never holds more
        // than 255 bytes.
        if (text->size() > MaxTextLength) TooLong(Name);
        return text->substr(0, MaxTextLength);
    }

    const Property* Find(const std::string& Name) {
        // Places leave before the bookkeeping below, so they do not turn up in Missing.
        if (IsPlace(Name)) return nullptr;
        const Property* found = tiled::Find(props_, Name);
        if (!found && inherited_) found = tiled::Find(*inherited_, Name);
        if (!found) missing_ += (missing_.empty() ? "" : ", ") + Name;
        return found;
    }

    // The fields asked for that have no property, by name.
    const std::string& Missing() const { return missing_; }

    void Fault(const std::string& Name, const std::string& What) {
        if (why_.empty()) why_ = owner_ + ": " + Name + " " + What + ".";
    }

private:
    void TooLong(const std::string& Name) { Fault(Name, "ist länger als 255 Zeichen"); }

    // The number must fill the whole property: "12a", " 12" and an empty text are faults, and so
    // is 70000 for a Word. Value may have been written even when the result is false, which is why
    // the callers read into a local first.
    bool Whole(const char* Name, Longint Low, Longint High, Longint& Value) {
        const Property* p = Find(Name);
        if (!p) return false;
        const char* end = p->Value.data() + p->Value.size();
        const auto [at, error] = std::from_chars(p->Value.data(), end, Value);
        if (error != std::errc{} || at != end || Value < Low || Value > High) {
            Fault(Name, "ist keine ganze Zahl von " + std::to_string(Low) + " bis " + std::to_string(High));
            return false;
        }
        return true;
    }

    const Properties& props_;
    const Properties* inherited_;
    std::string owner_;
    std::string& why_;
    std::string missing_;
};

// The fields of Record from Props, then Inherited; the names of those both
// lack in Missing.
template <class R>
void ReadFields(R& Record, const Properties& Props, const Properties* Inherited, const std::string& Owner,
                std::string& Why, std::string* Missing = nullptr) {
    PropertyReader reader(Props, Owner, Why, Inherited);
    Walk_Fields(reader, Record);
    if (Missing) *Missing = reader.Missing();
}

// "maps" and "a.png" give "maps/a.png", with or without a slash at the end of the folder. Absolute
// and empty paths pass unchanged.
std::string Resolved(const std::string& BaseDir, const std::string& Path) {
    if (Path.empty() || Path[0] == '/' || BaseDir.empty()) return Path;
    return BaseDir.back() == '/' ? BaseDir + Path : BaseDir + "/" + Path;
}

// Whether Picture holds Count tiles of 16 x 16 in rows of Columns; sizes as
// the file declares them, so reckoned without overflow.
bool HoldsTileGrid(const IndexedPicture& Picture, int64_t Columns, int64_t Count) {
    if (Columns < 1) return false;
    // Rounds up, so a last row that is only partly filled counts: 25 tiles in 10 columns need (25
    // + 9) / 10 = 3 rows.
    const int64_t rows = (Count + Columns - 1) / Columns;
    return Picture.Width >= Columns * TileSetSide && Picture.Height >= rows * TileSetSide;
}

// A map coordinate as a level's Integer.
bool Place(double Value, Integer& Out) {
    // Comparisons with NaN are false, so the limits alone would let it through. The upper limit is
    // where rounding would reach 32768, one more than an Integer holds.
    if (!std::isfinite(Value) || Value < -32768.5 || Value >= 32767.5) return false;
    Out = Integer(std::lround(Value));
    return true;
}

// Builds the global level from one map. The steps share why_: empty means no fault so far, and
// later steps are skipped once it is set. The map is held by reference, and the figures point into
// it, so it must stay unchanged until Run returns.
class Importer {
public:
    Importer(const tiled::Map& M, const std::string& Name, const TColor* Palette)
        : m_(M), name_(Name), palette_(Palette) {}

    // Figures are collected first because both checks count them, and the size check comes before
    // Start_Level so that nothing is allocated for a map that cannot fit. Tile sets come before
    // the layers, which look up their names in uses_. Any level loaded before is gone, even if the
    // import fails.
    MapImport Run() {
        Kill_Level();
        if (!CheckMap()) return Finish();
        CollectFigures();
        if (!CheckPlayable() || !CheckLevelSize()) return Finish();
        Start_Level(Header());
        if (why_.empty()) TakeTileSets();
        for (const tiled::Layer& layer : m_.Layers)
            if (why_.empty() && layer.Kind == tiled::LayerKind::Tiles) TakeLayer(layer);
        if (why_.empty()) TakeFigures();
        LinkLayers();
        return Finish();
    }

private:
    // The first fault is kept; Finish puts the map's name before it.
    bool Fail(const std::string& What) {
        // Later faults often follow from the first, so only that one is reported. The constant
        // result lets a check return the call directly.
        if (why_.empty()) why_ = What;
        return false;
    }

    void Note(const std::string& What) { result_.Notes.push_back(name_ + ": " + What); }

    MapImport Finish() {
        result_.ok = why_.empty();
        if (!result_.ok) result_.why = name_ + ": " + why_;
        // A failed import leaves no half-built level behind. The test for Level covers the checks
        // that fail before Start_Level, when there is nothing to clear.
        if (!result_.ok && Level) Kill_Level();
        return std::move(result_);
    }

    bool CheckMap() {
        if (m_.Orientation != "orthogonal")
            return Fail("Die Karte ist nicht rechtwinklig (orientation " + m_.Orientation + ").");
        if (m_.Infinite) return Fail("Die Karte ist unendlich; ein Level hat eine feste Größe.");
        if (m_.TileWidth != TileSetSide || m_.TileHeight != TileSetSide)
            return Fail("Die Kacheln der Karte sind " + std::to_string(m_.TileWidth) + " x " +
                        std::to_string(m_.TileHeight) + " statt 16 x 16 Bildpunkte groß.");
        // The limits are tested as int before the cast, since 65537 as a Word would be 1 and pass
        // for a valid width.
        if (m_.Width < 1 || m_.Height < 1 || m_.Width > 65535 || m_.Height > 65535 ||
            !LevelSizeValid(Word(m_.Width), Word(m_.Height)))
            return Fail("Die Karte ist " + std::to_string(m_.Width) + " x " + std::to_string(m_.Height) +
                        " Zellen groß; ein Level hat höchstens 32767 Zellen.");
        return true;
    }

    size_t TileLayers() const {
        return size_t(std::count_if(m_.Layers.begin(), m_.Layers.end(),
                                    [](const tiled::Layer& l) { return l.Kind == tiled::LayerKind::Tiles; }));
    }

    // A hero, and no more to draw in a frame than a level the editor makes.
    bool CheckPlayable() {
        // Only a map without a hero is refused here; a second hero is found by TakeFigure.
        if (FiguresOf(HeldType) == 0)
            return Fail("Die Karte hat keinen Helden (ein Objekt vom Typ held); das Spiel kann sie nicht spielen.");
        const size_t layers = TileLayers();
        if (layers * GameViewCells > MaxFrameCells)
            return Fail("Die Karte hat " + std::to_string(layers) + " Kachelebenen; ein Bild des Spiels zeichnet " +
                        "höchstens " + std::to_string(MaxFrameCells / GameViewCells) + ".");
        return true;
    }

    // The level's records and blocks on the heap, and its file, before any is made.
    bool CheckLevelSize() {
        // This condition must match the sets TakeTileSets turns into records; otherwise the sizes
        // below are reckoned for another level than the one built.
        const size_t sets = size_t(std::count_if(m_.Tilesets.begin(), m_.Tilesets.end(), [](const tiled::Tileset& T) {
            return !IsPictureSet(T) && !IsMissing(T) && HoldsTiles(T);
        }));
        const size_t layers = TileLayers(), map_bytes = 2 * size_t(m_.Width) * size_t(m_.Height);
        const size_t signs = FiguresOf(SignType), plats = FiguresOf(PlatType), wesen = FiguresOf(WesenType);
        const size_t records = TLevelSize + sets * TPGrafikSize + layers * TEbeneSize + signs * TSignSize +
                               plats * TPlatSize + wesen * TWesenSize + THeldSize;
        // Heap and file differ for the same content: blocks on the heap take their rounded size,
        // while the file holds the plain bytes plus an identifier for each chunk. A level can
        // therefore pass one limit and fail the other.
        const size_t heap = records + sets * RoundedHeapSize(PatternBytes) + layers * RoundedHeapSize(Word(map_bytes));
        // The 1 stands for the hero, which CheckPlayable has made sure of.
        const size_t chunks = sets + layers + signs + plats + wesen + 1;
        const size_t file = records + sets * PatternBytes + layers * map_bytes + chunks * LevelChunkIdentifierBytes;
        const std::string what = std::to_string(sets) + " Kachelsätze, " + std::to_string(layers) + " Ebenen und " +
                                 std::to_string(signs + plats + wesen + 1) + " Figuren";
        if (heap > size_t(platform::mem_avail()))
            return Fail("Der Level braucht für " + what + " " + std::to_string(heap) + " Bytes Heap; frei sind " +
                        std::to_string(platform::mem_avail()) + ".");
        if (file > size_t(MaxLevelFileBytes))
            return Fail("Die Leveldatei würde mit " + what + " " + std::to_string(file) +
                        " Bytes groß; das Spiel liest höchstens " + std::to_string(MaxLevelFileBytes) + ".");
        return true;
    }

    TLevel Header() {
        TLevel kopf;
        ReadFields(kopf, m_.Props, nullptr, "Karte", why_);
        // The size comes from the map itself. Its fields count as places, so ReadFields has not
        // touched them.
        kopf.dX = Word(m_.Width);
        kopf.dY = Word(m_.Height);
        return kopf;
    }

    // ------------------------------------------------------------ tile sets

    static bool IsPictureSet(const tiled::Tileset& T) { return T.Image.empty(); }
    static bool IsMissing(const tiled::Tileset& T) {
        const Property* p = tiled::Find(T.Props, "Fehlt");
        return p && p->Value == "true";
    }
    // The limit of 240 is the same one Gids applies on export: the game shows cells with higher
    // tile numbers as empty.
    static bool HoldsTiles(const tiled::Tileset& T) {
        return T.TileWidth == TileSetSide && T.TileHeight == TileSetSide && T.TileCount <= TileSetTiles;
    }

    // uses_ runs parallel to the map's tile sets, so the index SetOf returns is valid for both.
    struct SetUse {
        std::string PatternName;  // the name layers of this tile set get
        bool Tiles = false;       // becomes a tile set of the level
    };

    void TakeTileSets() {
        for (const tiled::Tileset& T : m_.Tilesets) {
            // Each way through the loop adds exactly one entry, also for sets the level does not
            // take; otherwise later indexes would shift. A fault in TakeTiles may end the loop
            // early, as no layer is taken after that.
            SetUse use;
            const Property* name = tiled::Find(T.Props, "Name");
            PropertyReader reader(T.Props, "Kachelsatz " + T.Name, why_);
            // Without the property the name is made from the set's own: "ground tiles" becomes
            // "ground_tiles.dat".
            use.PatternName = name ? reader.Cp437("Name", name->Value) : FileStem(T.Name) + ".dat";
            if (IsPictureSet(T) || IsMissing(T)) {
                uses_.push_back(use);
                continue;
            }
            if (!HoldsTiles(T)) {
                Note("Kachelsatz " + T.Name +
                     " hat keine 16 x 16 Bildpunkte großen Kacheln oder mehr als 240; er "
                     "wird kein Kachelsatz des Levels.");
                uses_.push_back(use);
                continue;
            }
            use.Tiles = true;
            uses_.push_back(use);
            if (!TakeTiles(T, use.PatternName, name == nullptr)) return;
        }
    }

    // The picture at Path, read once however many tile sets show it; nullptr
    // when it cannot be read.
    const IndexedPicture* Picture(const std::string& Path, const tiled::Tileset& T) {
        if (const auto known = pictures_.find(Path); known != pictures_.end()) return &known->second;
        std::string why;
        const std::optional<std::string> png = platform::read_whole_file(Path, MostPictureBytes, why);
        if (!png) {
            Fail("Das Bild " + Path + " des Kachelsatzes " + T.Name + " " + why + ".");
            return nullptr;
        }
        const Byte* bytes = reinterpret_cast<const Byte*>(png->data());
        // A picture without a palette of its own needs the level's colours to be turned into
        // palette indexes, so it is refused when none were given.
        if (!Png_Is_Indexed(bytes, png->size()) && !palette_) {
            Fail("Das Bild " + Path + " hat keine Palette, und lib.pic für die Farben fehlt.");
            return nullptr;
        }
        PngConversion read = Picture_From_Png(bytes, png->size(), PictureKind::Cel, palette_ ? *palette_ : TColor{});
        if (!read.ok) {
            Fail("Das Bild " + Path + " " + read.why + ".");
            return nullptr;
        }
        // The pointer stays valid while more pictures are added, because a std::map does not move
        // its entries.
        return &pictures_.emplace(Path, std::move(read.picture)).first->second;
    }

    bool TakeTiles(const tiled::Tileset& T, const std::string& PatternName, bool New) {
        const std::string path = Resolved(T.BaseDir, T.Image);
        const IndexedPicture* picture = Picture(path, T);
        if (!picture) return false;
        // A set that does not state its columns gets as many as fit the picture: 320 pixels give
        // 20.
        const int columns = T.Columns > 0 ? T.Columns : int(picture->Width / TileSetSide);
        if (!HoldsTileGrid(*picture, columns, T.TileCount))
            return Fail("Das Bild " + path + " ist kleiner als die " + std::to_string(T.TileCount) +
                        " Kacheln des Kachelsatzes " + T.Name + ".");
        const std::vector<Byte> tiles = Tiles_From_Picture(*picture, columns, T.TileCount);
        PPGrafik P = NewRecord<TPGrafik>();
        P->Name = PatternName;
        void* block = nullptr;
        GetMem(block, PatternBytes);
        P->Grafik = static_cast<Byte*>(block);
        std::copy(tiles.begin(), tiles.end(), P->Grafik);
        Pattern_List_Insert(P);
        // Only a set without a Name property is reported, with its raw tiles, so that the caller
        // can treat it as a tile set that is not known yet.
        if (New) result_.NewTileSets.push_back({PatternName, AsText(tiles)});
        return true;
    }

    // The tile set holding gid, or -1.
    int SetOf(uint32_t Gid) const {
        for (int i = int(m_.Tilesets.size()) - 1; i >= 0; --i) {
            const tiled::Tileset& T = m_.Tilesets[size_t(i)];
            if (Gid >= uint32_t(T.FirstGid)) return Gid < uint32_t(T.FirstGid) + uint32_t(T.TileCount) ? i : -1;
        }
        return -1;
    }

    // ------------------------------------------------------------ layers

    std::string CellPlace(size_t Cell) const {
        return "Zeile " + std::to_string(Cell / size_t(m_.Width) + 1) + ", Spalte " +
               std::to_string(Cell % size_t(m_.Width) + 1);
    }

    // The one tile set the layer's cells come from (-1 when it has none).
    bool CellsSet(const tiled::Layer& L, int& Set) {
        Set = -1;
        uint32_t first = 0, end = 0;  // the gids of Set
        for (size_t i = 0; i < L.Gids.size(); ++i) {
            const uint32_t gid = L.Gids[i];
            // Most cells repeat the set already found, so its gid range is kept to spare the
            // search. The range is empty at first, and thus the first tile always goes through
            // SetOf.
            if (gid == 0 || (gid >= first && gid < end)) continue;
            if (gid & tiled::FlipBits)
                return Fail("Ebene " + L.Name + ": gespiegelte oder gedrehte Kachel in " + CellPlace(i) +
                            "; das Spiel kann sie nicht zeichnen.");
            const int set = SetOf(gid);
            if (set < 0)
                return Fail("Ebene " + L.Name + ": gid " + std::to_string(gid) + " in " + CellPlace(i) +
                            " liegt in keinem Kachelsatz.");
            if (Set >= 0 && set != Set)
                return Fail("Ebene " + L.Name + ": Kacheln aus zwei Kachelsätzen (" + m_.Tilesets[size_t(Set)].Name +
                            " und " + m_.Tilesets[size_t(set)].Name + ").");
            Set = set;
            first = uint32_t(m_.Tilesets[size_t(set)].FirstGid);
            end = first + uint32_t(m_.Tilesets[size_t(set)].TileCount);
        }
        if (Set >= 0 && !uses_[size_t(Set)].Tiles && !IsMissing(m_.Tilesets[size_t(Set)]))
            return Fail("Ebene " + L.Name + ": der Kachelsatz " + m_.Tilesets[size_t(Set)].Name +
                        " hat keine 16 x 16 Bildpunkte großen Kacheln in einem Bild.");
        return true;
    }

    // The cells are checked before the record is made. Every value then gets a default from
    // Tiled's own settings first, and the properties overwrite it, so a layer drawn in Tiled
    // without any properties works too.
    void TakeLayer(const tiled::Layer& L) {
        int set = -1;
        if (!CellsSet(L, set)) return;
        const std::string owner = "Ebene " + L.Name;
        PropertyReader reader(L.Props, owner, why_);
        PEbene E = NewRecord<TEbene>();
        E->EbenenName = reader.Cp437("Name", L.Name);
        E->Prioritaet = 1;
        E->GranX = GranFrom(L.ParallaxX);
        E->GranY = GranFrom(L.ParallaxY);
        reader.Text("PatternName", E->PatternName);
        reader.Number("Prioritaet", E->Prioritaet);
        TakeGran(L, reader, "GranX", L.ParallaxX, E->GranX);
        TakeGran(L, reader, "GranY", L.ParallaxY, E->GranY);
        E->Flags = LayerFlagsOf(L, reader);
        // The set the tiles come from decides the layer's PatternName, because the tile numbers
        // have a meaning only there. The property counts for a layer without tiles.
        if (set >= 0) {
            const std::string& cells = uses_[size_t(set)].PatternName;
            if (tiled::Find(L.Props, "PatternName") && E->PatternName != cells)
                Note(owner + ": die Kacheln kommen aus " + platform::cp437_to_utf8(cells) + ", nicht aus PatternName " +
                     platform::cp437_to_utf8(E->PatternName) + "; die Kacheln gelten.");
            E->PatternName = cells;
        }
        void* block = nullptr;
        // The cast loses nothing: at most 32767 cells of two bytes make 65534.
        GetMem(block, Word(CellMapBytes()));
        E->Daten = static_cast<Byte*>(block);
        const uint32_t first = set >= 0 ? uint32_t(m_.Tilesets[size_t(set)].FirstGid) : 0;
        for (size_t i = 0; i < L.Gids.size(); ++i) {
            // The reverse of Exporter::Gids: 246 in a set that starts at 241 is tile 5. The set's
            // first tile becomes 0 and so reads as an empty cell. The block is sized by the level
            // and the loop by Gids, so a layer must hold one gid per cell of the map.
            E->Daten[2 * i] = L.Gids[i] == 0 ? 0 : Byte(L.Gids[i] - first);
            E->Daten[2 * i + 1] = 0;
        }
        Ebenen_List_Insert(E);
    }

    static Integer GranFrom(double Parallax) {
        // Written as a negation so that NaN ends here too, along with zero and negative factors.
        // Below, 0.3 gives round(3.33) = 3, and very small factors stop at 32767.
        if (!(Parallax > 0)) return 1;
        return Integer(std::clamp<double>(std::round(1 / Parallax), 1, 32767));
    }

    void TakeGran(const tiled::Layer& L, PropertyReader& Reader, const char* Name, double Parallax, Integer& Gran) {
        if (!tiled::Find(L.Props, Name)) return;
        Reader.Number(Name, Gran);
        // The exact divisor is kept as a property because the factor is only its rounded
        // reciprocal; the tolerance absorbs digits lost in the file. The leading :: is needed
        // because the parameter hides the function of the same name.
        if (std::abs(Parallax - ::Parallax(Gran)) > 1e-6)
            Note("Ebene " + L.Name + ": Tileds Parallaxe " + std::to_string(Parallax) + " passt nicht zu " + Name +
                 " = " + std::to_string(Gran) + "; " + Name + " gilt.");
    }

    Word LayerFlagsOf(const tiled::Layer& L, PropertyReader& Reader) {
        Word flags = 0;
        for (const FlagName& flag : LayerFlags) {
            // Visibility in Tiled is the default for Draw alone; the other named flags stay off
            // unless a property sets them.
            bool on = flag.Bit == CDraw && L.Visible;
            Reader.Flag(flag.Name, on);
            if (on) flags |= flag.Bit;
        }
        Word other = 0;
        Reader.Number(OtherFlags, other);
        const bool draw = (flags & CDraw) != 0;
        if (tiled::Find(L.Props, "Draw") && draw != L.Visible)
            Note("Ebene " + L.Name + ": in Tiled " + (L.Visible ? "sichtbar" : "unsichtbar") +
                 ", die Eigenschaft Draw = " + (draw ? "true" : "false") + " gilt.");
        return Word(flags | (other & ~NamedFlags));
    }

    // Layers refer to the last tile set of their name, as when a level is read.
    void LinkLayers() {
        if (!Level) return;
        for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
            for (PPGrafik P = Pattern_List_Anfang->Next; P != Pattern_List_Ende; P = P->Next)
                if (P->Name == E->PatternName) E->Pattern = P;
    }

    // ------------------------------------------------------------ objects

    // An object of the map with what it takes from its tile: the type when it
    // has none, the properties it does not set itself (read through, not copied).
    struct Figure {
        const tiled::Object* O = nullptr;
        std::string Type;
        const Properties* TileProps = nullptr;

        // The object's own property hides the tile's, as in PropertyReader::Find, where the tile's
        // properties are the inherited ones.
        const Property* Find(const std::string& Name) const {
            const Property* own = tiled::Find(O->Props, Name);
            return own || !TileProps ? own : tiled::Find(*TileProps, Name);
        }
    };

    static std::string Owner(const Figure& F) {
        return "Objekt " + std::to_string(F.O->Id) + " (" + F.Type + (F.O->Name.empty() ? "" : " " + F.O->Name) + ")";
    }

    bool At(const Figure& F, double X, double Y, Integer& pX, Integer& pY) {
        if (Place(X, pX) && Place(Y, pY)) return true;
        return Fail(Owner(F) + " liegt außerhalb der Koordinaten eines Levels.");
    }

    // A fault is only recorded in why_ and the record is returned all the same, so callers insert
    // it without a test and Finish clears the whole level.
    template <class R> R* Record(const Figure& F) {
        R* record = NewRecord<R>();
        std::string missing;
        ReadFields(*record, F.O->Props, F.TileProps, Owner(F), why_, &missing);
        if (!missing.empty()) Note(Owner(F) + ": ohne Eigenschaft " + missing + "; diese Felder sind 0.");
        At(F, F.O->X, F.O->Y, record->pX, record->pY);
        return record;
    }

    const Figure* Linked(const Figure& Plat, const std::string& Link, const std::string& Type) {
        const Property* p = Plat.Find(Link);
        // Ids are compared as text: the property "12" finds the object whose id prints as 12. The
        // target must also have the right type, so a link to another kind of object counts as
        // missing.
        const auto found = p ? by_id_.find(p->Value) : by_id_.end();
        if (found == by_id_.end() || found->second->Type != Type) {
            Fail(Owner(Plat) + ": das verknüpfte Objekt " + Link + " (" + Type + ") fehlt.");
            return nullptr;
        }
        linked_.insert(found->second);
        return found->second;
    }

    void TakePlat(const Figure& F) {
        const Figure* schalter = Linked(F, "Schalter", SwitchType);
        const Figure* bereich = Linked(F, "Bereich", RangeType);
        // Both links are settled before the record is made, so a platform with a broken link never
        // reaches the list.
        if (!schalter || !bereich) return;
        PPlat P = Record<TPlat>(F);
        Plat_List_Insert(P);
        const tiled::Object &s = *schalter->O, &b = *bereich->O;
        At(*schalter, s.X, s.Y, P->SchalterX, P->SchalterY);
        At(*bereich, b.X, b.Y, P->minX, P->minY);
        // The far corner is the place plus the size: X 20 and Width 30 give maxX 50. The swap
        // below then applies the marks AddPlat left.
        At(*bereich, b.X + b.Width, b.Y + b.Height, P->maxX, P->maxY);
        const auto flipped = [&](const char* Name) {
            const Property* p = bereich->Find(Name);
            return p && p->Value == "true";
        };
        if (flipped("minXgroesser")) std::swap(P->minX, P->maxX);
        if (flipped("minYgroesser")) std::swap(P->minY, P->maxY);
    }

    void TakeFigure(const Figure& F) {
        if (F.Type == SignType) {
            Sign_List_Insert(Record<TSign>(F));
        } else if (F.Type == PlatType) {
            TakePlat(F);
        } else if (F.Type == WesenType) {
            Wesen_List_Insert(Record<TWesen>(F));
        } else if (F.Type == HeldType) {
            if (Held) {
                Fail(Owner(F) + ": die Karte hat mehr als einen Helden.");
                return;
            }
            // Held is set even if a field was faulty, so the level is cleared as a whole by
            // Finish.
            Held = Record<THeld>(F);
        } else if (F.Type != SwitchType && F.Type != RangeType) {
            Note(Owner(F) + ": keine Figur des Levels, übersprungen.");
        }
    }

    // The picture tile a tile object shows, or nullptr.
    const tiled::TileImage* TileOf(const tiled::Object& O) const {
        // A mirrored picture is still the same picture, so the flip bits are dropped here, whereas
        // CellsSet refuses them for cells.
        const uint32_t gid = O.Gid & ~tiled::FlipBits;
        for (auto T = m_.Tilesets.rbegin(); gid != 0 && T != m_.Tilesets.rend(); ++T) {
            if (gid < uint32_t(T->FirstGid)) continue;
            for (const tiled::TileImage& tile : T->Tiles)
                if (uint32_t(T->FirstGid) + uint32_t(tile.Id) == gid) return &tile;  // ids as the file has them
            return nullptr;
        }
        return nullptr;
    }

    // The objects of every object layer as figures, by id too.
    void CollectFigures() {
        for (const tiled::Layer& layer : m_.Layers)
            for (const tiled::Object& object : layer.Objects) {
                Figure f{&object, object.Type, nullptr};
                if (const tiled::TileImage* tile = TileOf(object)) {
                    if (f.Type.empty()) f.Type = tile->Type;
                    f.TileProps = &tile->Props;
                }
                figures_.push_back(std::move(f));
            }
        // The pointers are taken only when figures_ is complete, since adding to the vector could
        // move its elements. Nothing may be added to it after this; linked_ holds such pointers
        // too.
        for (const Figure& f : figures_) by_id_[std::to_string(f.O->Id)] = &f;
    }

    size_t FiguresOf(const std::string& Type) const {
        return size_t(std::count_if(figures_.begin(), figures_.end(), [&](const Figure& f) { return f.Type == Type; }));
    }

    void TakeFigures() {
        for (const Figure& f : figures_) {
            if (!why_.empty()) return;
            TakeFigure(f);
        }
        // A second pass, because a switch or range may stand before its platform in the map; only
        // after the last platform is it certain that nothing links to it.
        for (const Figure& f : figures_)
            if ((f.Type == SwitchType || f.Type == RangeType) && !linked_.count(&f))
                Note(Owner(f) + ": gehört zu keiner Plattform, übersprungen.");
    }

    const tiled::Map& m_;
    std::string name_;
    const TColor* palette_;
    std::string why_;
    MapImport result_;
    std::vector<SetUse> uses_;
    std::map<std::string, IndexedPicture> pictures_;  // the tile sets' pictures read, by path
    std::vector<Figure> figures_;
    std::map<std::string, const Figure*> by_id_;
    std::set<const Figure*> linked_;
};

}  // namespace

MapExport Level_To_Map(const std::string& Stem, const TColor& Palette) { return Exporter(Stem, Palette).Run(); }

MapImport Level_From_Map(const tiled::Map& M, const std::string& Name, const TColor* Palette) {
    return Importer(M, Name, Palette).Run();
}

// Works in two passes because a tile set file contains the path of its picture: first all other
// files are placed, then the sets are pointed at the paths given and their text is made and
// placed. Place may answer with another path than the one wanted. On false, files already placed
// stay and Export may be partly changed.
bool Place_Map_Files(MapExport& Export, const FilePlacer& Place) {
    std::vector<tiled::Tileset>& sets = Export.Map.Tilesets;
    const auto own_file_of_a_set = [&](const MapFile& f) {
        return std::any_of(sets.begin(), sets.end(), [&](const tiled::Tileset& T) { return T.Source == f.Path; });
    };
    std::map<std::string, std::string> given;  // by the path wanted
    for (const MapFile& f : Export.Files) {
        if (own_file_of_a_set(f)) continue;
        const std::optional<std::string> at = Place(f.Path, f.Bytes);
        if (!at) return false;
        given[f.Path] = *at;
    }
    const auto referred = [&](std::string& Path) {
        if (const auto at = given.find(Path); at != given.end()) Path = at->second;
    };
    for (tiled::Tileset& T : sets) {
        referred(T.Image);
        for (tiled::TileImage& tile : T.Tiles) referred(tile.Image);
        // A picture collection has no file of its own and stays inside the map, so only its image
        // paths change.
        if (T.Source.empty()) continue;
        const std::optional<std::string> at = Place(T.Source, tiled::Tsx_Text(T));
        if (!at) return false;
        T.Source = *at;
    }
    return true;
}

// Layers refer to tile sets by name when a level is read, so both sides must change together. The
// Pattern pointers need no update, as the records stay where they are.
void Rename_Tile_Set(const std::string& Old, const std::string& New) {
    for (PPGrafik P = Pattern_List_Anfang->Next; P != Pattern_List_Ende; P = P->Next)
        if (P->Name == Old) P->Name = New;
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if (E->PatternName == Old) E->PatternName = New;
}

std::vector<std::string> Map_Inputs(const tiled::Map& M, const std::string& Path) {
    const size_t slash = Path.rfind('/');
    // Keeps the slash: "maps/a.tmx" gives "maps/", and a bare file name gives "", which Resolved
    // leaves out. Tile set files are relative to the map's folder, pictures to the BaseDir of
    // their set.
    const std::string dir = slash == std::string::npos ? "" : Path.substr(0, slash + 1);
    std::vector<std::string> files;
    for (const tiled::Tileset& T : M.Tilesets) {
        if (!T.Source.empty()) files.push_back(Resolved(dir, T.Source));
        if (!T.Image.empty()) files.push_back(Resolved(T.BaseDir, T.Image));
        for (const tiled::TileImage& tile : T.Tiles) files.push_back(Resolved(T.BaseDir, tile.Image));
    }
    return files;
}
