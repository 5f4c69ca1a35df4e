// Tiled maps: TMX read with tinyxml2, JSON with nlohmann-json, both into one
// Map; TMX and TSX written through tinyxml2's printer.
#include "tools/lvltool/tiled_map.h"

#include <tinyxml2.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/platform.h"

namespace tiled {

// Turns Tiled maps in XML or JSON into one Map structure and writes such a Map back as XML.
// Read_Map_File loads the bytes and hands them to Read_Map, where a Reader checks the size, tells
// the two formats apart and walks the document, opening external tile sets on the way. Anything
// wrong is thrown as a Refusal from wherever it is found and becomes the message of the result.
// During the walk the Reader keeps a running estimate of the memory in use and stops at fixed
// limits. Writing goes the other way through TmxPrinter, which collects the text in one string.
const Property* Find(const Properties& List, const std::string& Name) {
    for (const Property& p : List)
        if (p.Name == Name) return &p;
    return nullptr;
}

namespace {

using nlohmann::json;
using tinyxml2::XMLElement;

// ---------------------------------------------------------------- refusals

// Unwinds a read to Read_Map with the whole message.
struct Refusal {
    // Reaches the caller unchanged as MapRead::why, so it has to be a complete sentence that names
    // the file.
    std::string why;
};

// For input that is beyond what this reader takes, such as too many cells; Damaged below is for
// content that breaks the format. Both are noreturn, which is why callers can end without a return
// value after them.
[[noreturn]] void Refuse(const std::string& File, const std::string& What) { throw Refusal{File + ": " + What + "."}; }
[[noreturn]] void Damaged(const std::string& File, const std::string& What) {
    throw Refusal{File + " ist beschädigt: " + What + "."};
}

// A piece of the input quoted in a message: at most 24 bytes.
std::string Quoted(std::string_view Text) { return "„" + std::string(Text.substr(0, 24)) + "“"; }

// ---------------------------------------------------------------- numbers and paths

// The whole text as a number of type T, nothing before or after it, in range.
template <class T> std::optional<T> Number(std::string_view Text) {
    T value{};
    const char* end = Text.data() + Text.size();
    // from_chars knows no locale and accepts neither leading blanks nor a plus sign, so the same
    // text reads the same everywhere. For "12a" it stops at the a, stop differs from end and the
    // text is refused.
    const auto [stop, error] = std::from_chars(Text.data(), end, value);
    if (Text.empty() || error != std::errc() || stop != end) return std::nullopt;
    // from_chars also parses "inf" and "nan" for floating-point types. Letting them through would
    // put values into coordinates that no later comparison handles.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The shortest text that reads back as Value ("1.5", "16").
std::string NumberText(double Value) {
    // The shortest form of a double needs at most 24 characters, so to_chars cannot run out of
    // room here.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, Value).ptr);
}

// The directory part of Path with its separator dropped; "" for none.
std::string DirOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    // "k/a.tmx" gives "k". For "/a.tmx" the slash is at 0, and the lower limit of 1 keeps "/"
    // instead of "", which would mean the current directory.
    return slash == std::string::npos ? "" : Path.substr(0, std::max<size_t>(slash, 1));
}

// Name relative to Dir, or Name itself when absolute or Dir is "".
std::string PathIn(const std::string& Dir, const std::string& Name) {
    // The parts are only joined, not simplified: "k" and "../t.tsx" give "k/../t.tsx".
    if (Dir.empty() || (!Name.empty() && Name[0] == '/')) return Name;
    return Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

bool LooksLikeXml(std::string_view Bytes) {
    // A UTF-8 byte order mark may stand before the first tag and has to go first, since it is not
    // among the blanks skipped next. Text without a leading '<', an empty one included, is left to
    // the JSON parser, which then reports what is wrong.
    if (Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
    const size_t first = Bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && Bytes[first] == '<';
}

// Why a file of Bytes is too large to read, to follow its name; "" when it is not.
std::string TooLarge(uint64_t Bytes) {
    if (Bytes <= MaxFileBytes) return "";
    return "ist mit " + std::to_string(Bytes) + " Bytes zu groß (höchstens " + std::to_string(MaxFileBytes) + ")";
}

void CheckFileSize(const std::string& File, size_t Bytes) {
    // Thrown directly instead of through Refuse because the reason continues the sentence after
    // the file's name, with no colon between them.
    if (const std::string why = TooLarge(Bytes); !why.empty()) throw Refusal{File + " " + why + "."};
}

// ---------------------------------------------------------------- memory

size_t Occurrences(std::string_view Text, char C) { return size_t(std::count(Text.begin(), Text.end(), C)); }

// The most the XML library holds for a document of Text: its copy of the
// text, a node for each '<' and an attribute for each '='.
size_t XmlDocumentBytes(std::string_view Text) {
    // An estimate from counting characters, made before the parser allocates anything. Closing
    // tags are counted as nodes too, so it leans to the high side. The ten bytes <a b="1"/> come
    // to 10 + 136 + 96 = 242.
    return Text.size() + 136 * Occurrences(Text, '<') + 96 * Occurrences(Text, '=');
}

// The same for the JSON library: a value for each ',', more for each object,
// array, member and string.
size_t JsonDocumentBytes(std::string_view Text) {
    // One more value than there are commas, as in a list. The text [1,2] counts 5 + 24 * 2 + 64 =
    // 117 bytes.
    return Text.size() + 24 * (Occurrences(Text, ',') + 1) + 96 * Occurrences(Text, '{') + 64 * Occurrences(Text, '[') +
           80 * Occurrences(Text, ':') + 32 * Occurrences(Text, '"');
}

size_t PropertyBytes(const Property& P) { return sizeof P + P.Name.size() + P.Type.size() + P.Value.size(); }

size_t PropertiesBytes(const Properties& List) {
    size_t bytes = 0;
    for (const Property& p : List) bytes += PropertyBytes(p);
    return bytes;
}

size_t TilesetBytes(const Tileset& T) {
    // Used when a tile set already read is copied for a second reference: the copy owns strings
    // and tiles of its own and is charged in full.
    size_t bytes = sizeof T + T.Source.size() + T.Name.size() + T.Image.size() + T.BaseDir.size() +
                   T.ObjectAlignment.size() + PropertiesBytes(T.Props);
    for (const TileImage& tile : T.Tiles)
        bytes += sizeof tile + tile.Image.size() + tile.Type.size() + PropertiesBytes(tile.Props);
    return bytes;
}

// ---------------------------------------------------------------- checked access

// The attributes of one XML element, read strictly; a bad one is a refusal naming File.
class XmlFields {
public:
    // Keeps references to both arguments, so the object must not outlive the file name or the
    // parsed document.
    XmlFields(const std::string& File, const XMLElement& E) : File_(File), E_(E) {}

    // The default stands in for a missing attribute only. One that is present but not a number is
    // refused even when there is a default, so a typing error does not silently become 0.
    template <class T> T Num(const char* Name, std::optional<T> Default = std::nullopt) const {
        const char* text = E_.Attribute(Name);
        if (!text) {
            if (!Default) Damaged(File_, "<" + std::string(E_.Name()) + "> ohne " + Name);
            return *Default;
        }
        const std::optional<T> value = Number<T>(text);
        if (!value) Damaged(File_, "<" + std::string(E_.Name()) + "> " + Name + "=" + Quoted(text) + " ist keine Zahl");
        return *value;
    }
    // A size or count: not below 0.
    int Count(const char* Name) const {
        const int value = Num<int>(Name, 0);
        if (value < 0) Damaged(File_, "<" + std::string(E_.Name()) + "> " + Name + " ist negativ");
        return value;
    }
    // A missing attribute and an empty one look the same in the result; callers that have to tell
    // them apart ask the element itself.
    std::string Text(const char* Name, const char* Default = "") const {
        const char* text = E_.Attribute(Name);
        return text ? text : Default;
    }
    // Expects a number as TMX writes it, so "0" is false and "1" is true, while the word "true" is
    // refused.
    bool Flag(const char* Name, bool Default) const { return Num<int>(Name, Default) != 0; }

private:
    const std::string& File_;
    const XMLElement& E_;
};

// The members of one JSON object, read strictly; a wrong type is a refusal naming File.
class JsonFields {
public:
    JsonFields(const std::string& File, const json& Value, const char* What) : File_(File), V_(Value) {
        // Checked once here, because the lookups in the other methods need an object.
        if (!Value.is_object()) Damaged(File, std::string(What) + " ist kein Objekt");
    }

    // Returns null only for a key that is absent. A key with the JSON value null is found and then
    // fails the type test of the method that asked.
    const json* Member(const char* Key) const {
        const auto it = V_.find(Key);
        return it == V_.end() ? nullptr : &*it;
    }
    template <class T> T Num(const char* Key, std::optional<T> Default = std::nullopt) const {
        const json* m = Member(Key);
        if (!m) {
            if (!Default) Wrong(Key, "fehlt");
            return *Default;
        }
        // The parser stores numbers without a minus sign as unsigned, so they are compared as
        // uint64_t first. For int, 4294967295 fails here, is shut out of the signed branch below
        // and ends as a refusal instead of wrapping to -1.
        if (m->is_number_unsigned() && m->get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max()))
            return T(m->get<uint64_t>());
        // Takes the negative numbers: -5 fits an int, but for uint32_t it lies below the minimum
        // of 0 and is refused. Fractions such as 1.5 pass neither test.
        if (m->is_number_integer() && !m->is_number_unsigned() && m->get<int64_t>() >= std::numeric_limits<T>::min() &&
            m->get<int64_t>() <= std::numeric_limits<T>::max())
            return T(m->get<int64_t>());
        Wrong(Key, "keine passende ganze Zahl");
    }
    int Count(const char* Key) const {
        const int value = Num<int>(Key, 0);
        if (value < 0) Wrong(Key, "negativ");
        return value;
    }
    double Real(const char* Key, double Default) const {
        const json* m = Member(Key);
        if (!m) return Default;
        // Whole numbers are accepted as well as fractions, since JSON may write a coordinate as 16
        // or 16.0.
        if (!m->is_number() || !std::isfinite(m->get<double>())) Wrong(Key, "keine Zahl");
        return m->get<double>();
    }
    std::string Text(const char* Key, const std::string& Default = "") const {
        const json* m = Member(Key);
        if (!m) return Default;
        if (!m->is_string()) Wrong(Key, "kein Text");
        return m->get<std::string>();
    }
    bool Flag(const char* Key, bool Default) const {
        const json* m = Member(Key);
        if (!m) return Default;
        if (!m->is_boolean()) Wrong(Key, "kein Wahrheitswert");
        return m->get<bool>();
    }
    // The array under Key; an empty one when it is missing.
    const json& Array(const char* Key) const {
        // Static so that the returned reference stays valid after the call; callers can loop over
        // the result without asking whether the key exists.
        static const json none = json::array();
        const json* m = Member(Key);
        if (!m) return none;
        if (!m->is_array()) Wrong(Key, "keine Liste");
        return *m;
    }

private:
    [[noreturn]] void Wrong(const char* Key, const char* What) const { Damaged(File_, Quoted(Key) + " " + What); }
    const std::string& File_;
    const json& V_;
};

// ---------------------------------------------------------------- layer data

struct LayerData {
    // Both names are references for use in messages, so a LayerData lives no longer than the layer
    // being read.
    const std::string& File;
    const std::string& Layer;
    size_t Cells;  // the map's width x height
};

[[noreturn]] void TooManyCells(const LayerData& D) {
    Refuse(D.File, "Ebene " + D.Layer + " hat mehr als " + std::to_string(D.Cells) + " Zellen");
}

void CheckCellCount(const LayerData& D, size_t Count) {
    // Too many cells gets the message without an exact count, because the readers that stop early
    // do not know the total; too few can be stated exactly.
    if (Count > D.Cells) TooManyCells(D);
    if (Count != D.Cells)
        Refuse(D.File,
               "Ebene " + D.Layer + " hat " + std::to_string(Count) + " statt " + std::to_string(D.Cells) + " Zellen");
}

[[noreturn]] void DamagedData(const LayerData& D, const std::string& What) {
    Damaged(D.File, "Daten der Ebene " + D.Layer + ": " + What);
}

void AddGid(const LayerData& D, std::vector<uint32_t>& Gids, uint32_t Gid) {
    // Tested before the append, so a list longer than the map stops at the first surplus cell and
    // the vector does not grow past the map's size.
    if (Gids.size() == D.Cells) TooManyCells(D);
    Gids.push_back(Gid);
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// "1,2,3,\n4,5,6": numbers between commas, blanks around them.
std::vector<uint32_t> CsvGids(const LayerData& D, std::string_view Text) {
    // Sized in advance and filled by index. The final count check guarantees that each entry was
    // written, so none of the initial zeros can pass for an empty cell.
    std::vector<uint32_t> gids(D.Cells);
    size_t count = 0;
    const char* p = Text.data();
    const char* end = p + Text.size();
    const auto skip_blanks = [&] {
        while (p != end && IsBlank(*p)) ++p;
    };
    // Reads p when it is called, so the message shows the text at the place where the reading
    // stopped.
    const auto word = [&] {
        const std::string_view rest(p, size_t(end - p));
        return Quoted(rest.substr(0, rest.find_first_of(", \t\r\n")));
    };
    skip_blanks();
    while (p != end) {
        const char* stop = p;
        uint64_t gid = 0;
        // Characters below '0' become large values in the uint8_t cast, so one comparison covers
        // both ends of the digit range: a comma gives 252. The loop also stops once gid exceeds 32
        // bits, which keeps the 64-bit sum from overflowing however many digits follow.
        for (; stop != end && uint8_t(*stop - '0') < 10 && gid <= UINT32_MAX; ++stop)
            gid = gid * 10 + uint8_t(*stop - '0');
        // Refuses an empty place as in "1,,2", a number too large such as 4294967296, and a number
        // with something stuck to it as in "12x".
        if (stop == p || gid > UINT32_MAX || (stop != end && *stop != ',' && !IsBlank(*stop)))
            DamagedData(D, word() + " ist keine Kachelnummer");
        // Must stay ahead of the next line, which would otherwise write behind the end of gids.
        if (count == D.Cells) TooManyCells(D);
        gids[count++] = uint32_t(gid);
        p = stop;
        skip_blanks();
        // The text may end only after a number. "1, 2" with a line end behind it passes for two
        // cells, "1 2" lacks the comma, and "1,2," is refused below because a comma promises
        // another number.
        if (p == end) break;
        if (*p != ',') DamagedData(D, "Komma fehlt vor " + word());
        ++p;
        skip_blanks();
        if (p == end) DamagedData(D, "Komma am Ende");
    }
    CheckCellCount(D, count);
    return gids;
}

// Standard base64 with padding; blanks anywhere are skipped.
std::optional<std::string> Base64Bytes(std::string_view Text) {
    // Built on the first call and shared afterwards. The value -1 marks the bytes that are not
    // part of the alphabet.
    static const auto values = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[uint8_t(alphabet[i])] = int8_t(i);
        return v;
    }();
    std::string bytes;
    bytes.reserve(Text.size() / 4 * 3);
    uint32_t bits = 0;
    int held = 0, symbols = 0, padding = 0;
    for (const char c : Text) {
        if (IsBlank(c)) continue;
        ++symbols;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int8_t value = values[uint8_t(c)];
        // Once a '=' was seen, a further symbol is refused, so padding can stand only at the end.
        if (value < 0 || padding) return std::nullopt;
        // Six bits come in per symbol and eight go out as soon as they are there. For "AQA=" the
        // values 0, 16, 0 give the byte 1 after the second symbol and 0 after the third; the two
        // bits left over are dropped. Older bits shifted out at the top have already been written.
        bits = bits << 6 | uint32_t(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(char(bits >> held & 0xFF));
        }
    }
    // The count includes the '=' signs but not the blanks, so text broken into lines is judged by
    // its symbols alone.
    if (symbols % 4 != 0 || padding > 2) return std::nullopt;
    return bytes;
}

// zlib or gzip data inflated to at most Limit bytes; nullopt when damaged.
std::optional<std::string> Inflated(const std::string& In, bool Gzip, size_t Limit) {
    z_stream s{};
    // Adding 16 to the window size makes zlib expect a gzip header and trailer; without it the
    // zlib wrapper is expected.
    if (inflateInit2(&s, Gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out(Limit, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
    s.avail_in = uInt(In.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(Limit);
    const int result = inflate(&s, Z_FINISH);
    // Called before the result is judged, so the stream's memory is released on the failing path
    // too.
    inflateEnd(&s);
    // Running out of room is accepted along with a proper end: the output then fills Limit, which
    // the caller recognises as too many cells. Input that breaks off earlier also gives
    // Z_BUF_ERROR, but with room left, and counts as damaged.
    if (result != Z_STREAM_END && !(result == Z_BUF_ERROR && s.avail_out == 0)) return std::nullopt;
    out.resize(Limit - s.avail_out);
    return out;
}

// zstd frames decompressed to at most Limit bytes; nullopt when damaged.
std::optional<std::string> Unzstd(const std::string& In, size_t Limit) {
    // The smart pointer frees the context on each way out of the loop below.
    const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    if (!context) return std::nullopt;
    std::string out(Limit, '\0');
    ZSTD_inBuffer in{In.data(), In.size(), 0};
    ZSTD_outBuffer to{out.data(), Limit, 0};
    for (;;) {
        const size_t result = ZSTD_decompressStream(context.get(), &to, &in);
        if (ZSTD_isError(result)) return std::nullopt;
        // Full output is tested first, so surplus data ends the loop without being called damaged.
        // A result of 0 means a frame is complete; if input remains, the loop goes on with the
        // next frame.
        if (to.pos == to.size || (result == 0 && in.pos == in.size)) break;
        if (in.pos == in.size) return std::nullopt;  // ends inside a frame
    }
    out.resize(to.pos);
    return out;
}

// Base64 text, compressed or not, as little-endian 32-bit gids. Decompression
// stops one byte behind the layer's size.
std::vector<uint32_t> Base64Gids(const LayerData& D, std::string_view Text, const std::string& Compression) {
    std::optional<std::string> bytes = Base64Bytes(Text);
    if (!bytes) DamagedData(D, "kein gültiges Base64");
    // The extra byte tells a layer that fits exactly from one that is too long. A map of 10 x 10
    // allows 401 bytes: 400 are right, 401 mean that more was coming, and however large the data
    // would unpack, no more than that is held.
    const size_t limit = D.Cells * 4 + 1;
    if (Compression == "zlib" || Compression == "gzip")
        bytes = Inflated(*bytes, Compression == "gzip", limit);
    else if (Compression == "zstd")
        bytes = Unzstd(*bytes, limit);
    else if (!Compression.empty())
        DamagedData(D, "unbekannte Kompression " + Quoted(Compression));
    // Base64 errors were handled above, so an empty optional here can only come from a
    // decompressor.
    if (!bytes) DamagedData(D, Compression + " lässt sich nicht entpacken");
    if (bytes->size() > D.Cells * 4) TooManyCells(D);
    if (bytes->size() % 4 != 0) DamagedData(D, "keine ganzen Zellen");
    CheckCellCount(D, bytes->size() / 4);
    std::vector<uint32_t> gids(D.Cells);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes->data());
    // Put together byte by byte, so the result does not depend on the machine's byte order: 05 01
    // 00 00 gives 261. The casts come before the shifts because a plain int could not hold a high
    // byte shifted by 24. The top bits, where Tiled keeps its flip flags, stay in the gid.
    for (size_t i = 0; i < D.Cells; ++i, b += 4)
        gids[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return gids;
}

// Layer data by its encoding: "csv", "base64" or "" (the caller reads the other forms).
std::vector<uint32_t> EncodedGids(const LayerData& D, const std::string& Encoding, std::string_view Text,
                                  const std::string& Compression) {
    // Compression is looked at for base64 only; for CSV it is ignored.
    if (Encoding == "csv") return CsvGids(D, Text);
    if (Encoding == "base64") return Base64Gids(D, Text, Compression);
    DamagedData(D, "unbekannte Kodierung " + Quoted(Encoding));
}

// ---------------------------------------------------------------- the reader

// The attributes of a map, named alike in TMX and JSON.
template <class Fields> void TakeMapAttributes(const Fields& f, Map& m) {
    // XmlFields and JsonFields offer the same method names, which is what lets one template serve
    // both formats. Width, height and the tile size have no default, so a map without one of them
    // is refused.
    m.Orientation = f.Text("orientation", "orthogonal");
    m.Infinite = f.Flag("infinite", false);
    m.Width = f.template Num<int>("width");
    m.Height = f.template Num<int>("height");
    m.TileWidth = f.template Num<int>("tilewidth");
    m.TileHeight = f.template Num<int>("tileheight");
    m.NextLayerId = f.template Num<int>("nextlayerid", 1);
    m.NextObjectId = f.template Num<int>("nextobjectid", 1);
}

// The attributes of a tile set, named alike in TMX and JSON.
template <class Fields> Tileset TilesetAttributes(const Fields& f) {
    Tileset t;
    t.Name = f.Text("name");
    // Count gives 0 for a missing attribute, so 0 in these four fields can mean that the file did
    // not say.
    t.TileWidth = f.Count("tilewidth");
    t.TileHeight = f.Count("tileheight");
    t.TileCount = f.Count("tilecount");
    t.Columns = f.Count("columns");
    t.ObjectAlignment = f.Text("objectalignment");
    return t;
}

struct GroupState {
    // The defaults describe the top level of a map, outside any group: visible, no change to the
    // parallax, depth 0.
    bool Visible = true;
    double ParallaxX = 1, ParallaxY = 1;
    int Depth = 0;
};

// Groups are read by recursion in TmxLayer and JsonLayer, so this also limits how deep the call
// stack grows.
constexpr int MaxGroupDepth = 64;

// A layer inside groups: hidden with its group, its parallax times theirs.
Layer NewLayer(const std::string& File, LayerKind Kind, const GroupState& Group, bool Visible, double ParallaxX,
               double ParallaxY) {
    Layer l;
    l.Kind = Kind;
    l.Visible = Group.Visible && Visible;
    // A layer with 0.5 in a group with 0.5 ends up at 0.25. Two finite factors can still multiply
    // to infinity, for example 1e200 times 1e200, which is why the products are tested and not
    // just the inputs.
    l.ParallaxX = Group.ParallaxX * ParallaxX;
    l.ParallaxY = Group.ParallaxY * ParallaxY;
    if (!std::isfinite(l.ParallaxX) || !std::isfinite(l.ParallaxY)) Damaged(File, "Parallaxe zu groß");
    return l;
}

GroupState Inner(const std::string& File, const Layer& Group, const GroupState& Outer) {
    // The outermost group is entered from depth 0, so 64 nested groups are accepted and the 65th
    // is refused.
    if (Outer.Depth == MaxGroupDepth) Damaged(File, "Gruppen mehr als " + std::to_string(MaxGroupDepth) + " tief");
    // Group went through NewLayer and already carries the factors and visibility of the groups
    // around it. Multiplying by Outer again here would count them twice.
    return GroupState{Group.Visible, Group.ParallaxX, Group.ParallaxY, Outer.Depth + 1};
}

void CheckMapSize(const std::string& File, const Map& M) {
    // The product is formed in 64 bits: 70000 x 70000 is 4900000000 and would overflow an int.
    // Both sides must be positive, so later code can rely on at least one cell.
    if (M.Width <= 0 || M.Height <= 0 || int64_t(M.Width) * M.Height > MaxCells)
        Refuse(File, "Kartengröße " + std::to_string(M.Width) + " x " + std::to_string(M.Height) +
                         " ist ungültig (1 bis " + std::to_string(MaxCells) + " Zellen)");
}

class Reader {
public:
    Reader(const FileOpener& Open, MapRead& Result) : Open_(Open), R_(Result) {}

    void ReadMap(const std::string& File, std::string Bytes) {
        CheckFileSize(File, Bytes.size());
        // The bytes are charged here and released by Drop once the document is parsed, so both
        // formats must call Drop exactly once for them.
        Hold(File, Bytes.size());
        if (LooksLikeXml(Bytes))
            TmxMap(File, Bytes);
        else
            JsonMap(File, Bytes);
        // Sorted only after the whole map is read, because read_sets_ refers to tile sets by their
        // position in the order read. The stable sort keeps the document's order for equal first
        // gids.
        std::stable_sort(R_.map.Tilesets.begin(), R_.map.Tilesets.end(),
                         [](const Tileset& a, const Tileset& b) { return a.FirstGid < b.FirstGid; });
    }

private:
    // ------------------------------------------------------------ memory

    // Bytes more held by the read; past MaxReadBytes, File is refused.
    void Hold(const std::string& File, size_t Bytes) {
        // Mostly called before the memory is taken, so the limit acts ahead of the allocation.
        // After a refusal the sum is not corrected, as the whole read ends with it.
        held_ += Bytes;
        if (held_ > MaxReadBytes)
            Refuse(File, "braucht zum Lesen mehr als " + std::to_string(MaxReadBytes >> 20) + " MB Speicher");
    }

    // Held while it lives: a parsed document.
    class Charge {
    public:
        // Charges in the constructor, so it has to be created before the document is parsed for
        // the limit to stop an oversized one in time.
        Charge(Reader& R, const std::string& File, size_t Bytes) : r_(R), bytes_(Bytes) { R.Hold(File, Bytes); }
        ~Charge() { r_.held_ -= bytes_; }
        // A copy would give the same bytes back a second time, and the unsigned sum would wrap.
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;

    private:
        Reader& r_;
        size_t bytes_;
    };

    // A file's text, parsed, given up.
    void Drop(std::string& Text) {
        // The size is subtracted first, since it is gone after the swap. Swapping with a temporary
        // really frees the buffer, where clear would keep it. Call it only after parsing, when the
        // document has its own copy of the text.
        held_ -= Text.size();
        std::string().swap(Text);
    }

    // A tile layer's cells, counted before they are read.
    void HoldCells(const std::string& File, const Layer& L) {
        // Summed over all tile layers, so many layers that are each within the map's limit cannot
        // add up without bound. cells_ must have been set by CheckCells before.
        layer_cells_ += int64_t(cells_);
        if (layer_cells_ > MaxLayerCells)
            Refuse(File, "mit Ebene " + L.Name + " haben die Kachelebenen zusammen mehr als " +
                             std::to_string(MaxLayerCells) + " Zellen");
        Hold(File, cells_ * sizeof(uint32_t));
    }

    // Each property is charged as it is added to a list, so an endless list is stopped on the way
    // and not after it is complete.
    Property Kept(const std::string& File, Property P) {
        Hold(File, PropertyBytes(P));
        return P;
    }

    // ------------------------------------------------------------ tile sets

    // An external tile set, relative to the file that names it; a file named
    // again is the tile set read before.
    Tileset External(const std::string& File, const std::string& Source) {
        if (Source.empty()) Refuse(File, "ein Kachelsatz nennt keine Datei (source ist leer)");
        // The joined path is also the key for recognising a set read before. It is compared as
        // text, so two spellings of the same file are read separately.
        const std::string path = PathIn(DirOf(File), Source);
        if (const auto known = read_sets_.find(path); known != read_sets_.end()) {
            // Copied from the map's list without opening the file again. Source takes the spelling
            // of this reference, and the caller sets the first gid, so only the contents are
            // shared with the earlier one.
            Tileset t = R_.map.Tilesets[known->second];
            t.Source = Source;
            Hold(File, TilesetBytes(t));
            return t;
        }
        std::string why;
        std::optional<std::string> bytes = Open_(path, why);
        if (!bytes) throw Refusal{path + " " + why + "."};
        CheckFileSize(path, bytes->size());
        Hold(path, bytes->size());
        Tileset t;
        if (LooksLikeXml(*bytes)) {
            tinyxml2::XMLDocument doc;
            // Charged before XmlRoot parses. The root refers into doc, so the tile set has to be
            // built inside this block.
            const Charge document(*this, path, XmlDocumentBytes(*bytes));
            const XMLElement& root = XmlRoot(path, *bytes, doc, "tileset");
            Drop(*bytes);
            t = TsxTileset(path, root);
        } else {
            const Charge document(*this, path, JsonDocumentBytes(*bytes));
            const json doc = JsonDocument(path, *bytes);
            Drop(*bytes);
            t = JsonTileset(path, doc);
        }
        t.Source = Source;
        t.BaseDir = DirOf(path);
        // Only the structure itself: its tiles and properties were charged while they were read.
        Hold(path, sizeof t);
        // Holds only if the caller appends the returned set to the list next, before another one
        // is read. Otherwise a later reference would copy the wrong set.
        read_sets_[path] = R_.map.Tilesets.size();  // where the caller puts it
        return t;
    }

    void CheckCells(const std::string& File) {
        CheckMapSize(File, R_.map);
        // Needed by the layer readers, so this has to run after the map's attributes and before
        // the first layer.
        cells_ = size_t(R_.map.Width) * size_t(R_.map.Height);
    }

    void ImageLayerNote(const std::string& File, const std::string& Name) {
        R_.notes.push_back(File + ": Bildebene " + Name + " ausgelassen.");
    }

    // ------------------------------------------------------------ TMX

    // The parsed document's root, which must be named Root. tinyxml2 knows
    // only the predefined entities and leaves a DOCTYPE's ones unexpanded.
    static const XMLElement& XmlRoot(const std::string& File, const std::string& Bytes, tinyxml2::XMLDocument& Doc,
                                     const char* Root) {
        // The returned element belongs to Doc, which is why the caller supplies the document and
        // must keep it while the element is used.
        if (Doc.Parse(Bytes.data(), Bytes.size()) != tinyxml2::XML_SUCCESS)
            Damaged(File,
                    "kein gültiges XML in Zeile " + std::to_string(Doc.ErrorLineNum()) + " (" + Doc.ErrorName() + ")");
        const XMLElement* root = Doc.RootElement();
        // The view makes this a comparison of text; two char pointers would be compared as
        // addresses.
        if (!root || std::string_view(root->Name()) != Root) Damaged(File, "kein <" + std::string(Root) + ">");
        return *root;
    }

    Properties XmlProperties(const std::string& File, const XMLElement& E) {
        Properties list;
        // Looks at direct children only, so the properties of a tile or object inside are not
        // mixed with those of the element itself.
        const XMLElement* block = E.FirstChildElement("properties");
        if (!block) return list;
        for (const XMLElement* p = block->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
            const XmlFields f(File, *p);
            // The type defaults to string as in the format, where the writer below leaves it out
            // as well. A property of type class stays in the list with an empty value, so its name
            // is not lost.
            Property property{f.Text("name"), f.Text("type", "string"), ""};
            if (property.Type == "class") {
                // members in nested properties: not kept
            } else if (const char* value = p->Attribute("value")) {
                property.Value = value;
            } else if (const char* text = p->GetText()) {
                property.Value = text;  // a text of several lines
            }
            list.push_back(Kept(File, std::move(property)));
        }
        return list;
    }

    // Serves sets embedded in the map and the roots of external files alike; the first gid is set
    // by TmxTileset, since it belongs to the map.
    Tileset TsxTileset(const std::string& File, const XMLElement& E) {
        const XmlFields f(File, E);
        Tileset t = TilesetAttributes(f);
        if (const XMLElement* image = E.FirstChildElement("image")) {
            const XmlFields i(File, *image);
            t.Image = i.Text("source");
            t.ImageWidth = i.Count("width");
            t.ImageHeight = i.Count("height");
        }
        for (const XMLElement* tile = E.FirstChildElement("tile"); tile; tile = tile->NextSiblingElement("tile")) {
            const XMLElement* image = tile->FirstChildElement("image");
            // Only tiles with a picture of their own are kept. What is said about a tile of a
            // common sheet, its properties included, is not read.
            if (!image) continue;
            // The f declared here belongs to the tile and hides the one of the tile set above.
            const XmlFields i(File, *image), f(File, *tile);
            // The kind may stand under either of two attribute names; type is used when it is
            // present, even if it is empty.
            t.Tiles.push_back(TileImage{f.Num<int>("id"), i.Text("source"), i.Count("width"), i.Count("height"),
                                        tile->Attribute("type") ? f.Text("type") : f.Text("class"),
                                        XmlProperties(File, *tile)});
            HoldTile(File, t.Tiles.back());
        }
        t.Props = XmlProperties(File, E);
        t.BaseDir = DirOf(File);
        return t;
    }

    void HoldTile(const std::string& File, const TileImage& T) {
        // The tile's properties are missing from this sum on purpose, as Kept has charged them one
        // by one.
        Hold(File, sizeof T + T.Image.size() + T.Type.size());
    }

    Tileset TmxTileset(const std::string& File, const XMLElement& E) {
        const XmlFields f(File, E);
        const int first_gid = f.Num<int>("firstgid");
        // Gid 0 stands for an empty cell, so no tile set can begin there.
        if (first_gid < 1) Damaged(File, "firstgid " + std::to_string(first_gid) + " ist kleiner als 1");
        Tileset t = E.Attribute("source") ? External(File, f.Text("source")) : TsxTileset(File, E);
        t.FirstGid = first_gid;
        return t;
    }

    std::vector<uint32_t> TmxGids(const std::string& File, const Layer& L, const XMLElement& Data) {
        // The cells are charged before anything is decoded, for all the forms the data can have.
        HoldCells(File, L);
        const LayerData d{File, L.Name, cells_};
        const XmlFields f(File, Data);
        // With an encoding the cells are the element's text; without one there is a <tile> element
        // per cell, and one without a gid is an empty cell. GetText returns null for an empty
        // element, which becomes an empty text and then fails the cell count.
        if (Data.Attribute("encoding")) {
            const char* text = Data.GetText();
            return EncodedGids(d, f.Text("encoding"), text ? text : "", f.Text("compression"));
        }
        std::vector<uint32_t> gids;
        for (const XMLElement* t = Data.FirstChildElement("tile"); t; t = t->NextSiblingElement("tile"))
            AddGid(d, gids, XmlFields(File, *t).Num<uint32_t>("gid", 0));
        CheckCellCount(d, gids.size());
        return gids;
    }

    void HoldObject(const std::string& File, const Object& O) { Hold(File, sizeof O + O.Name.size() + O.Type.size()); }

    void HoldLayer(const std::string& File, const Layer& L) { Hold(File, sizeof L + L.Name.size()); }

    Object TmxObject(const std::string& File, const XMLElement& E) {
        const XmlFields f(File, E);
        Object o;
        o.Id = f.Num<int>("id", 0);
        o.Name = f.Text("name");
        o.Type = E.Attribute("type") ? f.Text("type") : f.Text("class");
        // Charged as soon as the two strings are known; the properties add their own share later.
        HoldObject(File, o);
        o.X = f.Num<double>("x", 0);
        o.Y = f.Num<double>("y", 0);
        o.Width = f.Num<double>("width", 0);
        o.Height = f.Num<double>("height", 0);
        o.Gid = f.Num<uint32_t>("gid", 0);
        // In TMX a point is marked by an empty child element, in JSON by a boolean member; both
        // end in the same field.
        o.Point = E.FirstChildElement("point") != nullptr;
        o.Visible = f.Flag("visible", true);
        o.Props = XmlProperties(File, E);
        return o;
    }

    void TmxLayer(const std::string& File, const XMLElement& E, const GroupState& Group) {
        const std::string_view kind = E.Name();
        const bool tiles = kind == "layer", objects = kind == "objectgroup", group = kind == "group";
        // A map's or group's children include elements such as properties, so anything unknown is
        // passed over silently instead of being refused.
        if (!tiles && !objects && !group && kind != "imagelayer") return;  // not a layer
        const XmlFields f(File, E);
        if (kind == "imagelayer") return ImageLayerNote(File, f.Text("name"));
        // A group gets a Layer as well, but only to combine its visibility and parallax with those
        // around it; it is not put into the map.
        Layer l = NewLayer(File, objects ? LayerKind::Objects : LayerKind::Tiles, Group, f.Flag("visible", true),
                           f.Num<double>("parallaxx", 1), f.Num<double>("parallaxy", 1));
        l.Id = f.Num<int>("id", 0);
        l.Name = f.Text("name");
        HoldLayer(File, l);
        if (group) {
            const GroupState inner = Inner(File, l, Group);
            // The layers inside are appended to the same flat list in document order, which keeps
            // the drawing order. The group's own properties are not read.
            for (const XMLElement* c = E.FirstChildElement(); c; c = c->NextSiblingElement()) TmxLayer(File, *c, inner);
            return;
        }
        l.Props = XmlProperties(File, E);
        if (objects) {
            for (const XMLElement* o = E.FirstChildElement("object"); o; o = o->NextSiblingElement("object"))
                l.Objects.push_back(TmxObject(File, *o));
        } else if (!R_.map.Infinite) {
            const XMLElement* data = E.FirstChildElement("data");
            if (!data) Damaged(File, "Ebene " + l.Name + " ohne <data>");
            l.Gids = TmxGids(File, l, *data);
        }
        R_.map.Layers.push_back(std::move(l));
    }

    void TmxMap(const std::string& File, std::string& Bytes) {
        tinyxml2::XMLDocument doc;
        const Charge document(*this, File, XmlDocumentBytes(Bytes));
        const XMLElement& root = XmlRoot(File, Bytes, doc, "map");
        // The parsed document has its own copy of the text. Dropping this one now means that the
        // two do not stay in memory together while the layers are read.
        Drop(Bytes);
        const XmlFields f(File, root);
        Map& m = R_.map;
        TakeMapAttributes(f, m);
        m.ParallaxOriginX = f.Num<double>("parallaxoriginx", 0);
        m.ParallaxOriginY = f.Num<double>("parallaxoriginy", 0);
        CheckCells(File);
        m.Props = XmlProperties(File, root);
        // Tile sets and layers are taken in a single pass in the order they stand. Gids are stored
        // as plain numbers, so a layer does not need its tile set to be read first.
        for (const XMLElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement()) {
            if (std::string_view(e->Name()) == "tileset")
                m.Tilesets.push_back(TmxTileset(File, *e));
            else
                TmxLayer(File, *e, GroupState{});
        }
    }

    // ------------------------------------------------------------ JSON

    // nlohmann's parser keeps its nesting on the heap: deep input cannot
    // overflow the stack.
    static json JsonDocument(const std::string& File, const std::string& Bytes) {
        try {
            return json::parse(Bytes);
        } catch (const json::exception& e) {
            std::string_view what = e.what();
            // The library starts its messages with a tag in square brackets, which means nothing
            // to the user; the text after it says what is wrong and where.
            const size_t tag_end = what.find("] ");
            if (tag_end != std::string_view::npos) what.remove_prefix(tag_end + 2);
            Damaged(File, std::string(what));
        }
    }

    // A property's value as TMX writes it.
    static std::string JsonValueText(const std::string& File, const json& Value, const std::string& Type) {
        if (Value.is_string()) return Value.get<std::string>();
        if (Value.is_boolean()) return Value.get<bool>() ? "true" : "false";
        // Has to come before the signed test, which is true for unsigned values too and would turn
        // the largest of them negative.
        if (Value.is_number_unsigned()) return std::to_string(Value.get<uint64_t>());
        if (Value.is_number_integer()) return std::to_string(Value.get<int64_t>());
        if (Value.is_number_float()) return NumberText(Value.get<double>());
        // A class value is an object whose members are dropped, giving the same empty value as in
        // TMX. Null, lists and objects under other types go on to the refusal below.
        if (Type == "class" && Value.is_object()) return "";  // members: not kept
        Damaged(File, "Eigenschaft mit einem Wert der Art " + std::string(Value.type_name()));
    }

    Properties JsonProperties(const std::string& File, const JsonFields& Owner) {
        Properties list;
        for (const json& p : Owner.Array("properties")) {
            const JsonFields f(File, p, "Eigenschaft");
            Property property{f.Text("name"), f.Text("type", "string"), ""};
            // A property without a value stays in the list with an empty text, as it does in TMX.
            if (const json* value = f.Member("value")) property.Value = JsonValueText(File, *value, property.Type);
            list.push_back(Kept(File, std::move(property)));
        }
        return list;
    }

    Tileset JsonTileset(const std::string& File, const json& Value) {
        const JsonFields f(File, Value, "Kachelsatz");
        Tileset t = TilesetAttributes(f);
        // In JSON the picture's file and size are members of the tile set itself, where TMX has an
        // element of its own for them.
        t.Image = f.Text("image");
        t.ImageWidth = f.Count("imagewidth");
        t.ImageHeight = f.Count("imageheight");
        for (const json& tile : f.Array("tiles")) {
            const JsonFields i(File, tile, "Kachel");
            // The same rule as for TMX: a tile entry without its own picture is passed over.
            if (!i.Member("image")) continue;
            t.Tiles.push_back(TileImage{i.Num<int>("id"), i.Text("image"), i.Count("imagewidth"),
                                        i.Count("imageheight"), i.Member("type") ? i.Text("type") : i.Text("class"),
                                        JsonProperties(File, i)});
            HoldTile(File, t.Tiles.back());
        }
        t.Props = JsonProperties(File, f);
        t.BaseDir = DirOf(File);
        return t;
    }

    Tileset JsonMapTileset(const std::string& File, const json& Value) {
        const JsonFields f(File, Value, "Kachelsatz");
        const int first_gid = f.Num<int>("firstgid");
        if (first_gid < 1) Damaged(File, "firstgid " + std::to_string(first_gid) + " ist kleiner als 1");
        // The presence of source decides, not its content: an empty one goes to External, which
        // refuses it, instead of being read as an embedded set.
        Tileset t = f.Member("source") ? External(File, f.Text("source")) : JsonTileset(File, Value);
        t.FirstGid = first_gid;
        return t;
    }

    std::vector<uint32_t> JsonGids(const std::string& File, const Layer& L, const JsonFields& F) {
        HoldCells(File, L);
        const LayerData d{File, L.Name, cells_};
        const json* data = F.Member("data");
        if (!data) Damaged(File, "Ebene " + L.Name + " ohne Daten");
        // A text is encoded data, taken as base64 when no encoding is named; a list holds the gids
        // as numbers and needs neither member.
        if (data->is_string())
            return EncodedGids(d, F.Text("encoding", "base64"), data->get<std::string>(), F.Text("compression"));
        if (!data->is_array()) DamagedData(d, "weder Liste noch Text");
        std::vector<uint32_t> gids;
        for (const json& gid : *data) {
            // Negative numbers and fractions are not stored as unsigned and fail the first test;
            // the second keeps the cast below from cutting off high bits.
            if (!gid.is_number_unsigned() || gid.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
                DamagedData(d, "ein Wert der Art " + std::string(gid.type_name()) + " ist keine Kachelnummer");
            AddGid(d, gids, uint32_t(gid.get<uint64_t>()));
        }
        CheckCellCount(d, gids.size());
        return gids;
    }

    Object JsonObject(const std::string& File, const json& Value) {
        const JsonFields f(File, Value, "Objekt");
        Object o;
        o.Id = f.Num<int>("id", 0);
        o.Name = f.Text("name");
        o.Type = f.Member("type") ? f.Text("type") : f.Text("class");
        // Charged before the properties are read, as in TmxObject.
        HoldObject(File, o);
        o.X = f.Real("x", 0);
        o.Y = f.Real("y", 0);
        o.Width = f.Real("width", 0);
        o.Height = f.Real("height", 0);
        o.Gid = f.Num<uint32_t>("gid", 0);
        o.Point = f.Flag("point", false);
        o.Visible = f.Flag("visible", true);
        o.Props = JsonProperties(File, f);
        return o;
    }

    void JsonLayer(const std::string& File, const json& Value, const GroupState& Group) {
        const JsonFields f(File, Value, "Ebene");
        const std::string kind = f.Text("type");
        if (kind == "imagelayer") return ImageLayerNote(File, f.Text("name"));
        const bool objects = kind == "objectgroup";
        // The list under layers holds nothing but layers, so an unknown kind is refused here,
        // while TMX has to pass over foreign elements.
        if (kind != "tilelayer" && !objects && kind != "group") Damaged(File, "unbekannte Ebenenart " + Quoted(kind));
        Layer l = NewLayer(File, objects ? LayerKind::Objects : LayerKind::Tiles, Group, f.Flag("visible", true),
                           f.Real("parallaxx", 1), f.Real("parallaxy", 1));
        l.Id = f.Num<int>("id", 0);
        l.Name = f.Text("name");
        HoldLayer(File, l);
        if (kind == "group") {
            // Inner refuses groups nested too deep before the recursion goes further.
            const GroupState inner = Inner(File, l, Group);
            for (const json& c : f.Array("layers")) JsonLayer(File, c, inner);
            return;
        }
        l.Props = JsonProperties(File, f);
        if (objects) {
            for (const json& o : f.Array("objects")) l.Objects.push_back(JsonObject(File, o));
        } else if (!R_.map.Infinite) {
            l.Gids = JsonGids(File, l, f);
        }
        R_.map.Layers.push_back(std::move(l));
    }

    void JsonMap(const std::string& File, std::string& Bytes) {
        const Charge document(*this, File, JsonDocumentBytes(Bytes));
        const json doc = JsonDocument(File, Bytes);
        Drop(Bytes);
        const JsonFields f(File, doc, "Die Karte");
        // A missing type is accepted as a map; another one, such as that of a tile set file, is
        // refused before its members are looked at.
        if (f.Text("type", "map") != "map") Damaged(File, "keine Karte");
        Map& m = R_.map;
        TakeMapAttributes(f, m);
        m.ParallaxOriginX = f.Real("parallaxoriginx", 0);
        m.ParallaxOriginY = f.Real("parallaxoriginy", 0);
        // Must come before the layers, whose readers use the number of cells for their limits.
        CheckCells(File);
        m.Props = JsonProperties(File, f);
        for (const json& t : f.Array("tilesets")) m.Tilesets.push_back(JsonMapTileset(File, t));
        for (const json& l : f.Array("layers")) JsonLayer(File, l, GroupState{});
    }

    const FileOpener& Open_;
    MapRead& R_;
    size_t cells_ = 0;         // of the map
    int64_t layer_cells_ = 0;  // of the tile layers read so far
    // The bytes estimated to be in use now, not a total of all that were read: it falls when a
    // text is dropped or a document's Charge ends.
    size_t held_ = 0;
    std::map<std::string, size_t> read_sets_;  // the tile sets read, by path: their place in the map
};

// The whole file, when it can be read and is not too large; else why not.
std::optional<std::string> FileText(const std::string& Path, std::string& Why) {
    platform::File file;
    const int64_t size = file.open_read(Path) ? file.size() : -1;
    // The size is judged before the buffer is allocated. Why is assigned inside the condition and
    // is left empty when the size is acceptable.
    if (size > 0 && !(Why = TooLarge(uint64_t(size))).empty()) return std::nullopt;
    std::string bytes(size_t(std::max<int64_t>(size, 0)), '\0');
    // A read that returns fewer bytes than the size promised counts as a failure, so a partly read
    // file is not parsed.
    if (size >= 0 && file.read(bytes.data(), bytes.size()) == bytes.size()) return bytes;
    Why = platform::why_not_readable(Path);
    return std::nullopt;
}

// ---------------------------------------------------------------- the writer

// Gids as the map editor writes CSV: a row a line, a comma after every gid
// but the last. Gids below 10000 (nearly all) come from a table.
class CsvCells {
public:
    CsvCells() {
        // Four digits and the comma fill the five bytes of a cell exactly, which is why the table
        // ends before 10000.
        for (uint32_t g = 0; g < TableSize; ++g) {
            char* end = std::to_chars(table_[g].text, table_[g].text + 4, g).ptr;
            *end++ = ',';
            table_[g].length = uint8_t(end - table_[g].text);
        }
    }
    // One row into Out, which has room for 11 bytes a gid and the line end.
    char* Row(const uint32_t* Gids, size_t Count, char* Out) const {
        for (const uint32_t* g = Gids; g != Gids + Count; ++g) {
            if (*g < TableSize) {
                // Copies all five bytes whatever the length, since a fixed size is cheap, and then
                // moves on by the length alone. For gid 7 that is two bytes; the rest is
                // overwritten by what follows. This is why Out needs room beyond the text itself.
                std::memcpy(Out, table_[*g].text, sizeof table_[*g].text);
                Out += table_[*g].length;
            } else {
                // The largest gid, 4294967295, has ten digits, so with its comma it takes the 11
                // bytes a gid is allowed.
                Out = std::to_chars(Out, Out + 10, *g).ptr;
                *Out++ = ',';
            }
        }
        *Out++ = '\n';
        return Out;
    }

private:
    static constexpr uint32_t TableSize = 10000;
    struct Cell {
        char text[5];
        uint8_t length;
    };
    std::array<Cell, TableSize> table_;
};

// tinyxml2's printer writing into one string, with one blank of indent per
// level as the map editor writes, and layer data formatted in place.
class TmxPrinter : public tinyxml2::XMLPrinter {
public:
    explicit TmxPrinter(size_t Reserve) {
        out_.reserve(Reserve);
        // The base class was given no file, so its output goes through the overrides below into
        // out_, which exists by the time this body runs.
        PushDeclaration(R"(xml version="1.0" encoding="UTF-8")");
    }

    void Attribute(const char* Name, const std::string& Value) { PushAttribute(Name, Value.c_str()); }
    // Callers with an int cast it to int64_t, because an int converts equally well to this
    // overload and to the one for double, and the call would be ambiguous.
    void Attribute(const char* Name, int64_t Value) { PushAttribute(Name, Value); }
    // Formatted here and not by the library, so that 16 is written as "16" and each value reads
    // back unchanged.
    void Attribute(const char* Name, double Value) { PushAttribute(Name, NumberText(Value).c_str()); }
    // The gids as CSV text on lines of their own.
    void Csv(const std::vector<uint32_t>& Gids, int Width) {
        static const CsvCells cells;
        // Besides the line break this closes the start tag of <data> and marks the element as
        // holding text, so its end tag gets no indent. The rows can then go straight into out_, as
        // digits, commas and line ends need no escaping.
        PushText("\n");
        // At least 1, because a width of 0 would keep the loop below from advancing.
        const size_t row = size_t(std::max(Width, 1));
        std::vector<char> line(row * 11 + 1);
        for (size_t at = 0; at < Gids.size(); at += row) {
            const char* end = cells.Row(Gids.data() + at, std::min(row, Gids.size() - at), line.data());
            out_.append(line.data(), size_t(end - line.data()));
        }
        // Each row ends with a comma and a line end, so the last comma is the second byte from the
        // end. Four gids 1 to 4 in rows of two give "1,2," and "3,4", each on its line.
        if (!Gids.empty()) out_.erase(out_.size() - 2, 1);  // no comma after the last gid
    }
    // Moves the string out, so it is the last call on a printer.
    std::string Text() { return std::move(out_); }

protected:
    void PrintSpace(int Depth) override { out_.append(size_t(Depth), ' '); }
    void Print(const char* Format, ...) override {
        va_list args;
        va_start(args, Format);
        char text[256];
        const int length = std::vsnprintf(text, sizeof text, Format, args);
        va_end(args);
        // vsnprintf returns the length the whole text would have, which can exceed the buffer; the
        // smaller value keeps the append within the 255 bytes that were written.
        if (length > 0) out_.append(text, std::min(size_t(length), sizeof text - 1));
    }
    void Write(const char* Data, size_t Size) override { out_.append(Data, Size); }
    void Putc(char C) override { out_.push_back(C); }

private:
    std::string out_;
};

void PrintProperties(TmxPrinter& P, const Properties& List) {
    // An empty block is left out. As opening a child element ends the start tag of its parent,
    // callers write all their attributes before they call this.
    if (List.empty()) return;
    P.OpenElement("properties");
    for (const Property& p : List) {
        P.OpenElement("property");
        P.Attribute("name", p.Name);
        if (p.Type != "string") P.Attribute("type", p.Type);
        // XML readers turn a line break inside an attribute into a blank, so a value of several
        // lines goes into the element's text. XmlProperties takes it from there when the value
        // attribute is missing.
        if (p.Value.find('\n') == std::string::npos)
            P.Attribute("value", p.Value);
        else
            P.PushText(p.Value.c_str());  // several lines: as the element's text
        P.CloseElement();
    }
    P.CloseElement();
}

void PrintImage(TmxPrinter& P, const std::string& Source, int Width, int Height) {
    P.OpenElement("image");
    P.Attribute("source", Source);
    P.Attribute("width", int64_t(Width));
    P.Attribute("height", int64_t(Height));
    P.CloseElement();
}

// The attributes after the first gid and the elements of a <tileset>.
void PrintTilesetBody(TmxPrinter& P, const Tileset& T) {
    // Shared by embedded and external sets. The caller has opened the element and may have written
    // attributes already, so the attributes here must stay ahead of the first child element.
    P.Attribute("name", T.Name);
    P.Attribute("tilewidth", int64_t(T.TileWidth));
    P.Attribute("tileheight", int64_t(T.TileHeight));
    P.Attribute("tilecount", int64_t(T.TileCount));
    P.Attribute("columns", int64_t(T.Columns));
    if (!T.ObjectAlignment.empty()) P.Attribute("objectalignment", T.ObjectAlignment);
    PrintProperties(P, T.Props);
    if (!T.Image.empty()) PrintImage(P, T.Image, T.ImageWidth, T.ImageHeight);
    // For sets whose tiles have pictures of their own; a set cut from one sheet has its picture
    // written above instead.
    for (const TileImage& tile : T.Tiles) {
        P.OpenElement("tile");
        P.Attribute("id", int64_t(tile.Id));
        if (!tile.Type.empty()) P.Attribute("type", tile.Type);
        PrintProperties(P, tile.Props);
        PrintImage(P, tile.Image, tile.Width, tile.Height);
        P.CloseElement();
    }
}

void PrintLayerStart(TmxPrinter& P, const char* Element, const Layer& L) {
    P.OpenElement(Element);
    // Split from PrintLayerLook because a tile layer writes its width and height between the two.
    P.Attribute("id", int64_t(L.Id));
    P.Attribute("name", L.Name);
}

void PrintLayerLook(TmxPrinter& P, const Layer& L) {
    // Values equal to the reader's defaults are left out here: visible, and a parallax of 1 in
    // each direction.
    if (!L.Visible) P.Attribute("visible", int64_t(0));
    if (L.ParallaxX != 1) P.Attribute("parallaxx", L.ParallaxX);
    if (L.ParallaxY != 1) P.Attribute("parallaxy", L.ParallaxY);
}

void PrintObject(TmxPrinter& P, const Object& O) {
    P.OpenElement("object");
    P.Attribute("id", int64_t(O.Id));
    if (!O.Name.empty()) P.Attribute("name", O.Name);
    if (!O.Type.empty()) P.Attribute("type", O.Type);
    // Gid 0 means that the object shows no tile. A zero width or height is left out below too,
    // since reading gives 0 for a missing one; the position is written even when it is 0.
    if (O.Gid) P.Attribute("gid", int64_t(O.Gid));
    P.Attribute("x", O.X);
    P.Attribute("y", O.Y);
    if (O.Width != 0) P.Attribute("width", O.Width);
    if (O.Height != 0) P.Attribute("height", O.Height);
    if (!O.Visible) P.Attribute("visible", int64_t(0));
    PrintProperties(P, O.Props);
    if (O.Point) {
        P.OpenElement("point");
        P.CloseElement();
    }
    P.CloseElement();
}

void PrintLayer(TmxPrinter& P, const Map& M, const Layer& L) {
    if (L.Kind == LayerKind::Objects) {
        PrintLayerStart(P, "objectgroup", L);
        PrintLayerLook(P, L);
        // With this setting Tiled draws the objects in the order of the list instead of sorting
        // them by their vertical position, so what comes later lies on top.
        P.Attribute("draworder", std::string("index"));
        PrintProperties(P, L.Props);
        for (const Object& o : L.Objects) PrintObject(P, o);
    } else {
        PrintLayerStart(P, "layer", L);
        P.Attribute("width", int64_t(M.Width));
        P.Attribute("height", int64_t(M.Height));
        PrintLayerLook(P, L);
        PrintProperties(P, L.Props);
        P.OpenElement("data");
        P.Attribute("encoding", std::string("csv"));
        // The gids are expected to fill the map's width row by row; the width only decides where
        // lines break.
        P.Csv(L.Gids, M.Width);
        P.CloseElement();
    }
    P.CloseElement();
}

}  // namespace

MapRead Read_Map(const std::string& Path, std::string Bytes, const FileOpener& Open) {
    MapRead result;
    try {
        // The Reader fills result directly through a reference, so a refusal can leave it half
        // filled.
        Reader(Open, result).ReadMap(Path, std::move(Bytes));
        result.ok = true;
    } catch (const Refusal& r) {
        // Throws away whatever was read before the refusal, so a failed result has ok false and a
        // message but no partial map. Other exceptions are not caught here.
        result = MapRead{};
        result.why = r.why;
    }
    return result;
}

MapRead Read_Map_File(const std::string& Path) {
    std::string why;
    std::optional<std::string> bytes = FileText(Path, why);
    if (!bytes) {
        MapRead result;
        // The reason from FileText continues the sentence after the path, so the two are joined
        // without a colon.
        result.why = Path + " " + why + ".";
        return result;
    }
    return Read_Map(Path, std::move(*bytes), FileText);
}

std::string Tmx_Text(const Map& M) {
    size_t cells = 0;
    // One more for each row of a layer covers the line ends. A layer of 100 x 50 counts 5050,
    // which at 11 bytes and with 65536 for everything else reserves 121086 bytes. This only saves
    // reallocations; the string can still grow.
    for (const Layer& l : M.Layers) cells += l.Gids.size() + size_t(M.Height);
    TmxPrinter p(cells * 11 + 65536);
    p.OpenElement("map");
    p.Attribute("version", std::string("1.8"));
    p.Attribute("orientation", M.Orientation);
    p.Attribute("renderorder", std::string("right-down"));
    p.Attribute("width", int64_t(M.Width));
    p.Attribute("height", int64_t(M.Height));
    p.Attribute("tilewidth", int64_t(M.TileWidth));
    p.Attribute("tileheight", int64_t(M.TileHeight));
    // The cells are written as whole layers, not in chunks, so the map is declared finite whatever
    // its Infinite field says.
    p.Attribute("infinite", int64_t(0));
    p.Attribute("nextlayerid", int64_t(M.NextLayerId));
    p.Attribute("nextobjectid", int64_t(M.NextObjectId));
    if (M.ParallaxOriginX != 0) p.Attribute("parallaxoriginx", M.ParallaxOriginX);
    if (M.ParallaxOriginY != 0) p.Attribute("parallaxoriginy", M.ParallaxOriginY);
    PrintProperties(p, M.Props);
    for (const Tileset& t : M.Tilesets) {
        p.OpenElement("tileset");
        p.Attribute("firstgid", int64_t(t.FirstGid));
        // An external set contributes just its first gid and its path here; its contents belong in
        // its own file, which Tsx_Text writes.
        if (t.Source.empty())
            PrintTilesetBody(p, t);
        else
            p.Attribute("source", t.Source);
        p.CloseElement();
    }
    for (const Layer& l : M.Layers) PrintLayer(p, M, l);
    p.CloseElement();
    return p.Text();
}

std::string Tsx_Text(const Tileset& T) {
    TmxPrinter p(4096);
    p.OpenElement("tileset");
    p.Attribute("version", std::string("1.8"));
    // No first gid is written, because that number depends on the map using the set and stands in
    // the map's own reference.
    PrintTilesetBody(p, T);
    p.CloseElement();
    return p.Text();
}

}  // namespace tiled
