// pictool: pictures, cels, intro pictures and tile sets out to PNG, and PNG
// pictures in as the system's own files.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gfx/afs.h"
#include "gfx/picture_file.h"
#include "gfx/png_read.h"
#include "memory/vmm.h"
#include "platform/data_dir.h"
#include "platform/output_set.h"
#include "platform/platform.h"

namespace {

// Returned when a well-formed call cannot be carried out. The commands also return it bare after
// ChosenPalette() or TakeChosenPalette() has failed, since those two do not hand an exit code
// back.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
// One byte per pixel: 240 tiles of 256 bytes make 61440.
constexpr size_t TileSetBytes = 240 * 16 * 16;
// 16 << 20 is 16777216 bytes. The limit holds for what goes through FileBytes(), the PNG of
// frompng and the set of tiles; topng and icon read their input with Read_Picture_File() instead.
constexpr size_t MostInputBytes = 16 << 20;

const char* const Usage =
    "pictool - Bilder als PNG hinaus und wieder herein\n"
    "\n"
    "  pictool topng EIN AUS.png [--palette DATEI]\n"
    "      Schreibt ein Bild (.pic), ein Cel (.cel) oder ein Introbild (.mon)\n"
    "      als PNG mit Palette, ein Byte je Bildpunkt. Im PNG eines Cels ist\n"
    "      Index 0 durchsichtig; ein Cel mit ganz schwarzer Palette bekommt die\n"
    "      Palette von lib.pic.\n"
    "\n"
    "  pictool frompng EIN.png AUS [--palette DATEI]\n"
    "      Schreibt das PNG als .pic, .cel oder .mon, nach der Endung von AUS.\n"
    "      Ein PNG mit Palette behält seine Indizes und seine Palette (zeigen\n"
    "      sie mit der Palette von lib.pic andere Farben, steht ein Hinweis auf\n"
    "      stderr). Jedes andere bekommt die Palette von lib.pic: jeder\n"
    "      Bildpunkt die nächste Farbe, ein durchsichtiger (Alpha unter 128) den\n"
    "      Index 0, den ein Cel sonst nie bekommt. Mit --palette DATEI bekommt\n"
    "      jedes PNG, auch eins mit Palette, so die Palette dieser Datei. Wie\n"
    "      viele Bildpunkte keine genau passende Farbe fanden, steht auf stderr.\n"
    "      Ein .pic ist 320 Bildpunkte breit und höchstens 200 hoch, ein .mon\n"
    "      genau 320 x 200, ein Cel hat höchstens 65535 Bildpunkte.\n"
    "\n"
    "  pictool tiles KACHELN.dat AUS.png [--palette DATEI]\n"
    "      Zeichnet einen Kachelsatz als Bild von 320 x 192 Bildpunkten, die 240\n"
    "      Kacheln in 12 Reihen zu 20 wie in der Kachelauswahl, mit der Palette\n"
    "      von lib.pic. frompng nach .pic und tilecut machen daraus wieder\n"
    "      denselben Kachelsatz.\n"
    "\n"
    "  pictool icon EIN.cel AUS.png --size N\n"
    "      Zeichnet aus dem Cel ein Programmsymbol von N x N Bildpunkten (N von\n"
    "      1 bis 1024): das oberste Quadrat des Cels, so breit wie das Cel, um\n"
    "      den größten ganzen Faktor vergrößert, der passt, oder um den\n"
    "      kleinsten ganzen Teiler verkleinert (je Block die Mischfarbe, die\n"
    "      Palette am nächsten kommt), mittig auf durchsichtigem Grund.\n"
    "\n"
    "--palette DATEI nimmt statt dessen die Palette einer .pic-, .cel- oder\n"
    ".mon-Datei. lib.pic wird im Datenverzeichnis gesucht wie von den\n"
    "Programmen; Dateinamen gelten relativ zum aktuellen Verzeichnis. Fehler:\n"
    "Meldung auf stderr, nichts geschrieben, Ende mit Code 1. Ende mit Code 2\n"
    "bei falschem Aufruf.\n";

// The usage text and the message in Icon() spell this number out, and IconSide() takes at most
// four digits, so a change here concerns those places too.
constexpr Longint LargestIcon = 1024;

// In and Out are the names as typed. Palette and Size stay without a value when the option is
// absent, which differs from an option given an empty string.
struct Call {
    std::string Command, In, Out;
    std::optional<std::string> Palette, Size;
};

// COMMAND IN OUT with "--palette FILE" and "--size N" anywhere after COMMAND,
// each at most once.
std::optional<Call> Arguments(const std::vector<std::string>& Args) {
    std::vector<std::string> names;
    std::optional<std::string> palette, size;
    // Starts at 1 because Args[0] is the command. "topng a.pic --palette b.pic a.png" gives the
    // names a.pic and a.png and the palette b.pic.
    for (size_t i = 1; i < Args.size(); ++i) {
        // Points at the variable the option fills, or is null for any other word. An unknown
        // option such as "--foo" therefore counts as a name and goes into the count of two below.
        std::optional<std::string>* option = Args[i] == "--palette" ? &palette : Args[i] == "--size" ? &size : nullptr;
        if (!option) {
            names.push_back(Args[i]);
        } else if (i + 1 < Args.size() && !*option) {
            *option = Args[++i];
        } else {
            // Reached when the option is the last word and has no value, or when it already has
            // one from earlier in the call.
            return std::nullopt;
        }
    }
    if (names.size() != 2) return std::nullopt;
    return Call{Args[0], names[0], names[1], palette, size};
}

// Returns the exit code so that a command can report and leave in one statement.
int Failed(const std::string& Message) {
    std::fprintf(stderr, "pictool: %s\n", Message.c_str());
    return ExitFailed;
}

int WrongCall(const std::string& Message) {
    std::fprintf(stderr, "pictool: %s\n%s", Message.c_str(), Usage);
    return ExitUsage;
}

// The reason is not passed in but fetched from the platform's error state, so call this straight
// after the failed write, before another file operation can change that state.
int NotWritten(const std::string& Name) {
    return Failed(Name + " nicht geschrieben: " + platform::run_error_text(platform::dos_error_code(), "") + ".");
}

// The palette of --palette FILE, else the master palette of lib.pic; the
// reason on stderr when there is none.
std::optional<TColor> ChosenPalette(const Call& C) {
    std::string name;
    if (C.Palette) {
        name = *C.Palette;
    } else {
        const std::optional<std::string> data = platform::locate_data_dir("pictool", {"lib.pic"});
        if (!data) return std::nullopt;
        name = *data + "/lib.pic";
    }
    TColor palette;
    std::string why;
    if (Read_Palette(name, palette, why)) return palette;
    // Only the message is wanted here; the exit code is dropped and the empty result tells the
    // caller to stop.
    Failed(name + " " + why + ".");
    return std::nullopt;
}

// Index 0 counts as well: one entry other than 0, 0, 0 is enough for false.
bool AllBlack(const TColor& Palette) {
    return std::all_of(Palette.begin(), Palette.end(), [](const auto& c) { return c == std::array<Byte, 3>{}; });
}

// The whole file, when it can be read and is at most 16 MiB; else why not.
std::optional<std::string> FileBytes(const std::string& Name, std::string& Why) {
    return platform::read_whole_file(Name, MostInputBytes, Why);
}

// A view, not a copy: the pointer holds only while the string lives unchanged, and the length has
// to be passed separately. The callers keep the string in a local variable until they are done.
const Byte* BytesOf(const std::string& Bytes) { return reinterpret_cast<const Byte*>(Bytes.data()); }

// Gives the picture the palette of --palette, or a cel with an all black
// palette that of lib.pic; false (the reason on stderr) when it cannot be read.
bool TakeChosenPalette(const Call& C, PictureKind Kind, IndexedPicture& Picture) {
    // True here means the picture keeps the palette it was read with, so lib.pic need not exist
    // for an ordinary picture.
    if (!C.Palette && !(Kind == PictureKind::Cel && AllBlack(Picture.Palette))) return true;
    const std::optional<TColor> palette = ChosenPalette(C);
    // Only the colour table is exchanged. The pixels keep their indices, so the picture may look
    // different afterwards.
    if (palette) Picture.Palette = *palette;
    return palette.has_value();
}

int ToPng(const Call& C) {
    const std::optional<PictureKind> kind = Picture_Kind(C.In);
    if (!kind) return WrongCall(C.In + " ist kein .pic, .cel oder .mon.");
    IndexedPicture picture;
    std::string why;
    if (!Read_Picture_File(C.In, *kind, picture, why)) return Failed(C.In + " " + why + ".");
    // Has to follow the reading, because the choice depends on the palette found in the file.
    if (!TakeChosenPalette(C, *kind, picture)) return ExitFailed;
    return Write_Png_File(C.Out, picture, *kind == PictureKind::Cel) ? 0 : NotWritten(C.Out);
}

// The picture shows the colours of its palette with the master palette too
// (index 0 of a cel is transparent anyway).
bool ShowsItsColours(const IndexedPicture& Picture, PictureKind Kind, const TColor& Master) {
    // Only indices that occur in the picture are compared: one that uses just 5 and 9 passes even
    // if entry 200 differs from the master palette.
    std::array<bool, 256> used{};
    for (Byte p : Picture.Pixels) used[p] = true;
    for (size_t i = Kind == PictureKind::Cel ? 1 : 0; i < used.size(); ++i)
        if (used[i] && Picture.Palette[i] != Master[i]) return false;
    return true;
}

// A picture or cel whose indices show other colours with the master palette,
// which the game draws everything with: a hint on stderr.
void HintOwnPalette(const std::string& Name, PictureKind Kind, const IndexedPicture& Picture) {
    // The hint is optional, so a lib.pic that cannot be found or read just means no hint and
    // leaves the result of the command alone.
    const std::optional<std::string> data =
        platform::find_data_dir(platform::data_places(platform::fixed_data_dir()), {"lib.pic"});
    TColor master;
    std::string why;
    // The order of the tests matters: data must be known to hold a value before it is used, and
    // Read_Palette() must have filled master before ShowsItsColours() compares with it.
    if (Kind == PictureKind::Mon || !data || !Read_Palette(*data + "/lib.pic", master, why) ||
        ShowsItsColours(Picture, Kind, master))
        return;
    std::fprintf(stderr,
                 "pictool: Hinweis: %s hat eine eigene Palette, das Spiel zeigt es mit der von lib.pic; mit "
                 "--palette %s/lib.pic bekommt jeder Bildpunkt die nächste Farbe dieser Palette.\n",
                 Name.c_str(), data->c_str());
}

int FromPng(const Call& C) {
    // The kind comes from the name of the output, as the input is a PNG in every case.
    const std::optional<PictureKind> kind = Picture_Kind(C.Out);
    if (!kind) return WrongCall(C.Out + " endet nicht auf .pic, .cel oder .mon.");
    std::string why;
    const std::optional<std::string> bytes = FileBytes(C.In, why);
    if (!bytes) return Failed(C.In + " " + why + ".");
    const bool indexed = Png_Is_Indexed(BytesOf(*bytes), bytes->size());
    // Stays all zero only for an indexed PNG without --palette, which keeps its own colours. That
    // case thus converts without lib.pic.
    TColor palette{};
    if (C.Palette || !indexed) {
        const std::optional<TColor> chosen = ChosenPalette(C);
        if (!chosen) return ExitFailed;
        palette = *chosen;
    }
    // The last argument makes an indexed PNG take the given palette too, instead of keeping its
    // indices.
    const PngConversion png = Picture_From_Png(BytesOf(*bytes), bytes->size(), *kind, palette, C.Palette.has_value());
    if (!png.ok) return Failed(C.In + " " + png.why + ".");
    if (!Write_Picture_File(C.Out, *kind, png.picture)) return NotWritten(C.Out);
    // Comes after the write, so the hint speaks only of a picture that was really stored. Neither
    // it nor the count below changes the exit code 0.
    if (indexed && !C.Palette) HintOwnPalette(C.In, *kind, png.picture);
    if (png.off_palette > 0)
        std::fprintf(stderr,
                     "pictool: %ld Bildpunkte von %s hatten keine Farbe der Palette und bekamen die "
                     "nächste.\n",
                     long(png.off_palette), C.In.c_str());
    return 0;
}

// The side N of --size N: a whole number from 1 to 1024.
std::optional<Longint> IconSide(const Call& C) {
    // Length and digits are checked first because std::stoi throws on text without a number and on
    // overflow; four digits reach 9999 at most. "0064" passes as 64, while "+64" and "00064" are
    // refused.
    if (!C.Size || C.Size->empty() || C.Size->size() > 4 ||
        !std::all_of(C.Size->begin(), C.Size->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const Longint side = std::stoi(*C.Size);
    // Catches what the digit test lets through, such as "0" and "1025".
    if (side < 1 || side > LargestIcon) return std::nullopt;
    return side;
}

int Icon(const Call& C) {
    const std::optional<Longint> side = IconSide(C);
    if (!side) return WrongCall("icon braucht --size N mit N von 1 bis 1024.");
    // An ending that Picture_Kind() does not know gives an empty optional, which is unequal to
    // Cel, so it is refused here together with .pic and .mon.
    if (Picture_Kind(C.In) != PictureKind::Cel) return WrongCall(C.In + " ist kein .cel.");
    IndexedPicture cel;
    std::string why;
    if (!Read_Picture_File(C.In, PictureKind::Cel, cel, why)) return Failed(C.In + " " + why + ".");
    if (!TakeChosenPalette(C, PictureKind::Cel, cel)) return ExitFailed;
    return Write_Png_File(C.Out, Icon_Picture(cel, *side), true) ? 0 : NotWritten(C.Out);
}

int Tiles(const Call& C) {
    std::string why;
    const std::optional<std::string> set = FileBytes(C.In, why);
    if (!set) return Failed(C.In + " " + why + ".");
    // Tile_Sheet() gets a bare pointer without a length, so this test has to come before it.
    if (set->size() < TileSetBytes)
        return Failed(C.In + " ist kein Kachelsatz: " + std::to_string(set->size()) + " Bytes statt " +
                      std::to_string(TileSetBytes) + ".");
    const std::optional<TColor> palette = ChosenPalette(C);
    if (!palette) return ExitFailed;
    IndexedPicture sheet = Tile_Sheet(BytesOf(*set));
    // The set holds pixels only, so its colours come from --palette or lib.pic in every case.
    sheet.Palette = *palette;
    return Write_Png_File(C.Out, sheet, false) ? 0 : NotWritten(C.Out);
}

int Body(const std::vector<std::string>& Args) {
    // A malformed call is not reported at once: it stays empty, passes all the tests below and
    // ends at the last return.
    std::optional<Call> call = Arguments(Args);
    if (call && call->Size && call->Command != "icon") call.reset();  // --size is the icon's alone
    VMM_Choose_Dir(false);  // the names on the command line are relative to the current directory
    VMM_Init();
    AFS_Init();
    // Checked before a command runs, since writing the output would destroy an input of the same
    // name. A missing --palette is passed as an empty name.
    if (call && platform::output_is_an_input("pictool", call->Out, {call->In, call->Palette.value_or("")}))
        return ExitUsage;
    if (call && call->Command == "topng") return ToPng(*call);
    if (call && call->Command == "frompng") return FromPng(*call);
    if (call && call->Command == "tiles") return Tiles(*call);
    if (call && call->Command == "icon") return Icon(*call);
    // A known command gets here only without a usable call, as the lines above have returned
    // otherwise. "topng a.pic a.png --size 64" is told its arguments are wrong, "foo a b" that the
    // command is unknown.
    const bool known = Args[0] == "topng" || Args[0] == "frompng" || Args[0] == "tiles" || Args[0] == "icon";
    return WrongCall((known ? "falsche Argumente für " : "unbekannter Befehl ") + Args[0]);
}

}  // namespace

int main(int argc, char** argv) {
    // Three arguments are the command and two names; seven add both options with their values,
    // which only icon can use.
    const platform::ProgramInfo info{
        .name = "pictool", .version = "1.0", .usage = Usage, .min_args = 3, .max_args = 7, .tool = true};
    return platform::run(argc, argv, info, Body);
}
