// lvltool: shows what a level file holds, writes it anew and draws it as one picture.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gfx/afs.h"
#include "gfx/picture_file.h"
#include "level/level_file.h"
#include "level/level_lists.h"
#include "level/record_fields.h"
#include "memory/vmm.h"
#include "platform/data_dir.h"
#include "platform/output_set.h"
#include "platform/platform.h"
#include "tools/lvltool/level_map.h"
#include "ui/tak_start.h"
#include "view/level_picture.h"
#include "view/placement.h"

namespace {

// Runs one of six commands on a level file and turns the outcome into the exit code. Body picks
// the command and parses its arguments into a Call. The commands then work on one global level: a
// reader fills it, a drawing, exporting or writing step uses it, and Kill_Level releases it. Names
// typed by the user are relative to the current directory, so commands that move into the data
// directory turn them into whole paths before that. Failures print through Failed, whose return
// value doubles as the exit code. The map commands gather their output in a platform::OutputSet
// and commit it as the last step.
constexpr int ExitDamaged = 1;
constexpr int ExitUsage = 2;
// Upper bound for --size; the usage text states the same number and must change with it. It is a
// long so that it compares directly with what Number returns.
constexpr long MaxThumbSize = 4096;

// Besides the syntax this text fixes the output format of info: the record kinds and the summary
// line are those ChunkPrinter prints, so a change there needs one here. The limits and defaults of
// --size are repeated here as plain text.
const char* const Usage =
    "lvltool - Leveldateien ansehen, neu schreiben und mit Tiled bearbeiten\n"
    "\n"
    "  lvltool info DATEI\n"
    "      Zeigt den Kopf und jeden Block der Datei in Dateireihenfolge, einen\n"
    "      Datensatz je Zeile: die Art, offset=Byteposition in der Datei, dann\n"
    "      Feld=Wert-Paare mit den Feldnamen der Datensätze. Zahlen dezimal\n"
    "      (Integer mit Vorzeichen, Word ohne), Texte in \"...\" mit \\xNN für\n"
    "      Bytes außerhalb 32..126 und für \" und \\:\n"
    "        header offset=0 Name= Ersteller= Datum= Kommentar= dX= dY=\n"
    "        pattern offset= Name=\n"
    "        ebene offset= PatternName= EbenenName= Flags= Prioritaet= GranX= GranY=\n"
    "        sign offset= pX= pY= Art= Flags= EditName=\n"
    "        plat offset= SchalterX= SchalterY= maxX= maxY= minX= minY= pX= pY=\n"
    "             Art= Flags= AnAus= Counter= SchalterName= EditName=\n"
    "        held offset= Leben= Energie= Punkte1= Punkte2= Punkte3= R= vX= vY=\n"
    "             pX= pY= Waffe= Flags= Counter= EditName=\n"
    "        wesen offset= Leben= R= vX= vY= pX= pY= Art= Flags= Counter= EditName=\n"
    "        unknown offset= id=    (unbekannte Kennung, wird übersprungen)\n"
    "      (plat und held jeweils in einer Zeile), am Ende\n"
    "        summary patterns= ebenen= signs= plats= wesen= held=yes|no\n"
    "      Eine beschädigte Datei: Meldung auf stderr, Ende mit Code 1.\n"
    "\n"
    "  lvltool resave EIN AUS\n"
    "      Liest EIN wie das Spiel und schreibt den Level nach AUS. Bytes ohne\n"
    "      Bedeutung (Verweise, Rest der Texte) werden 0, AnAus wird 0 oder 1;\n"
    "      sonst gleicht AUS der Datei EIN, wenn EIN in der Blockreihenfolge des\n"
    "      Editors vorliegt (Pattern, Ebenen, Schilder, Plattformen, Wesen, Held).\n"
    "      Fehler: Meldung auf stderr, Ende mit Code 1.\n"
    "\n"
    "  lvltool render EIN AUS.png [--layer NAME]\n"
    "      Zeichnet den ganzen Level als ein PNG-Bild von dX x 16 mal dY x 16\n"
    "      Bildpunkten: die Ebenen in Listenfolge nach ihren Flags wie im Spiel,\n"
    "      GranX und GranY als 1 genommen, an jeder SPRITES-Ebene die Wesen mit\n"
    "      ihren Editorbildern, wie der Editor sie setzt, und die Bereiche der\n"
    "      Plattformen umrandet. Die Palette kommt aus lib.pic; lib.pic und die\n"
    "      Bilder werden im Datenverzeichnis gesucht wie vom Spiel.\n"
    "      --layer NAME zeichnet nur die Ebene NAME (auch ohne DRAW).\n"
    "      Fehlende Bilder und Kachelsätze bleiben weg und stehen auf stderr.\n"
    "      Fehler: Meldung auf stderr, nichts geschrieben, Ende mit Code 1.\n"
    "\n"
    "  lvltool thumb EIN AUS.png [--size BREITE]\n"
    "      Zeichnet, was das Spiel beim Start zeigt: sein Fenster von 288 x 160\n"
    "      Bildpunkten auf den Helden gestellt (ohne Helden oben links), die\n"
    "      Ebenen wie im Spiel, mit ihrer Parallaxe, die Wesen wie bei render.\n"
    "      Das Bild ist BREITE Bildpunkte breit (1 bis 4096, Vorgabe 288) und so\n"
    "      hoch wie das Fenster im selben Maß, jeder Punkt der nächstliegende\n"
    "      des Fensters. Bilder werden zuerst neben EIN gesucht. Als Vorschau\n"
    "      für Dateimanager (thumbnailer). Fehler wie bei render.\n"
    "\n"
    "  lvltool totmx EIN.lvl [AUS.tmx] [--palette DATEI] [--force]\n"
    "      Schreibt den Level als Karte für den Karteneditor Tiled (TMX, Kacheln\n"
    "      16 x 16), ohne AUS.tmx nach NAME.tmx hier. Ein EIN.lvl ohne\n"
    "      Verzeichnis, das es hier nicht gibt, wird im Datenverzeichnis gesucht\n"
    "      wie vom Spiel. Neben AUS.tmx: je Kachelsatz AUS_NAME.tsx und AUS_NAME.png\n"
    "      (die 240 Kacheln wie bei pictool tiles), die Bilder der Figuren in\n"
    "      AUS_bilder/. Jede Ebene wird eine Kachelebene, ihre Felder stehen als\n"
    "      Eigenschaften daran (Solid, Draw, Back, Sprites, Prioritaet, GranX,\n"
    "      GranY, PatternName); Schilder, Plattformen, Wesen und der Held werden\n"
    "      Objekte der Ebene \"Figuren\" (Typen schild, plattform, wesen, held) mit\n"
    "      ihren Feldern als Eigenschaften, an ihrem Ort im Level. Zu jeder\n"
    "      Plattform gehören ein Objekt schalter und ein Rechteck bereich.\n"
    "      Zellen, die eine Karte nicht halten kann, stehen auf stderr.\n"
    "      Liegt neben AUS.tmx schon eine andere Datei gleichen Namens, bleibt\n"
    "      sie, und die neue bekommt einen freien Namen (NAME-2.png, ...), den\n"
    "      die Karte nennt; das steht auf stderr. --force ersetzt sie stattdessen.\n"
    "\n"
    "  lvltool fromtmx KARTE AUS.lvl [--palette DATEI]\n"
    "      Liest eine von Tiled gespeicherte Karte (TMX oder JSON, Kachelsätze\n"
    "      eingebettet oder als .tsx/.tsj) und schreibt den Level nach AUS.lvl.\n"
    "      Ein neuer Kachelsatz (ein PNG mit höchstens 240 Kacheln von 16 x 16)\n"
    "      wird ein Kachelsatz des Levels; seine .dat-Datei kommt neben die Karte\n"
    "      (eine andere Datei dieses Namens bleibt, wie bei totmx).\n"
    "      Die Eigenschaften gelten; was übersprungen wird, steht auf stderr.\n"
    "      Fehler: Meldung auf stderr, nichts geschrieben, Ende mit Code 1.\n"
    "\n"
    "--palette DATEI nimmt die Palette einer .pic-, .cel- oder .mon-Datei statt\n"
    "der von lib.pic. Dateinamen gelten relativ zum aktuellen Verzeichnis.\n"
    "Alle Dateien eines Aufrufs werden geschrieben oder keine. Ende mit Code 2\n"
    "bei falschem Aufruf, auch wenn AUS dieselbe Datei wie eine Eingabe ist.\n";

// Goes byte by byte, not by character, so the result is plain ASCII whatever the text's encoding.
// The quote and the backslash are escaped as numbers too: a"b becomes "a\x22b", which lets a
// reader of the output end a value at the next quote.
std::string Quoted(const std::string& Text) {
    std::string out = "\"";
    // The unsigned type matters: a signed char above 127 would reach snprintf as a negative int
    // and print as eight hex digits instead of two.
    for (unsigned char c : Text) {
        if (c >= 32 && c <= 126 && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// One output line: a kind, the offset and name=value pairs; a walker of
// Walk_Fields, which adds the record's fields.
class Line {
public:
    // The kind and the offset come first, so the pairs that Walk_Fields adds later follow them in
    // the order the record is walked.
    Line(const char* Kind, Longint Offset) : text_(Kind) { Number("offset", Offset); }
    void Number(const char* Name, Longint Value) { Add(Name, std::to_string(Value)); }
    void Flag(const char* Name, bool Value) { Number(Name, Value); }
    void Text(const char* Name, const std::string& Value) { Add(Name, Quoted(Value)); }
    // Part of the interface a walker must offer. Links between records are left out of the line.
    void Link(const char*) {}
    void Print() const { std::printf("%s\n", text_.c_str()); }

private:
    void Add(const char* Name, const std::string& Value) { text_ += std::string(" ") + Name + "=" + Value; }
    std::string text_;
};

// One template serves the header and the known record kinds, because Walk_Fields supplies the
// names and values of whichever record type it gets.
template <class R> void PrintRecord(const char* Kind, Longint Offset, const R& Record) {
    Line line(Kind, Offset);
    Walk_Fields(line, Record);
    line.Print();
}

class ChunkPrinter : public LevelFileVisitor {
public:
    void OnHeader(const TLevel& k) override { PrintRecord("header", 0, k); }

    // Remembers where the chunk starts for the record callback that follows. Those callbacks get
    // no offset themselves, so this one has to come before them for every chunk. The header needs
    // none and prints offset 0.
    void OnChunk(Longint Offset, Word) override { offset_ = Offset; }

    void OnUnknown(Word Identifier) override {
        Line line("unknown", offset_);
        line.Number("id", Identifier);
        line.Print();
    }

    void OnPattern(const TPGrafik& r, Byte*) override {
        ++patterns_;
        PrintRecord("pattern", offset_, r);
    }

    void OnEbene(const TEbene& r, Byte*, Word) override {
        ++ebenen_;
        PrintRecord("ebene", offset_, r);
    }

    void OnSign(const TSign& r) override {
        ++signs_;
        PrintRecord("sign", offset_, r);
    }

    void OnPlat(const TPlat& r) override {
        ++plats_;
        PrintRecord("plat", offset_, r);
    }

    void OnHeld(const THeld& r) override {
        held_ = true;
        PrintRecord("held", offset_, r);
    }

    void OnWesen(const TWesen& r) override {
        ++wesen_;
        PrintRecord("wesen", offset_, r);
    }

    // Meant for the end of a complete walk: the counters grow with each callback, so an earlier
    // call would print partial sums.
    void PrintSummary() const {
        std::printf("summary patterns=%d ebenen=%d signs=%d plats=%d wesen=%d held=%s\n", patterns_, ebenen_, signs_,
                    plats_, wesen_, held_ ? "yes" : "no");
    }

private:
    Longint offset_ = 0;
    int patterns_ = 0, ebenen_ = 0, signs_ = 0, plats_ = 0, wesen_ = 0;
    bool held_ = false;
};

// Flushing stdout first keeps the lines already printed ahead of the message when both streams go
// to the same place. The fixed return value lets callers write return Failed(...), while functions
// that return an optional ignore it and give nullopt.
int Failed(const std::string& Message) {
    std::fflush(stdout);
    std::fprintf(stderr, "lvltool: %s\n", Message.c_str());
    return ExitDamaged;
}

// The usage, after what is wrong with the call.
int WrongCall(const std::string& Command) {
    // A known command gets here when its arguments do not fit, an unknown one because Body found
    // no match; the list only chooses between the two messages. A new command has to be added here
    // as well as in Body.
    const bool known = Command == "info" || Command == "resave" || Command == "render" || Command == "thumb" ||
                       Command == "totmx" || Command == "fromtmx";
    std::fprintf(stderr, "lvltool: %s %s\n%s", known ? "falsche Argumente für" : "unbekannter Befehl", Command.c_str(),
                 Usage);
    return ExitUsage;
}

int Info(const std::string& Name) {
    ChunkPrinter printer;
    // Records are printed during the walk, so a file damaged halfway still shows what came before
    // the damage. The summary is then left out and the exit code is 1.
    const LevelReadResult read = Walk_Level_File(Name, printer);
    if (!read.ok) return Failed(read.message);
    printer.PrintSummary();
    return 0;
}

int Resave(const std::string& In, const std::string& Out) {
    VMM_Init();
    const LevelReadResult read = Load(In);
    if (!read.ok) return Failed(read.message);
    // The result is kept until after Kill_Level, so the level is released whether or not the
    // writing worked, and the message is still there to print.
    const LevelWriteResult written = Write_Level(Out);
    Kill_Level();
    return written.ok ? 0 : Failed(written.message);
}

// "COMMAND IN OUT" with "OPTION VALUE" and a FLAG anywhere after COMMAND.
struct Call {
    // Option is "" when it was not given, so an option with an empty value counts as not given.
    // The commands pick their defaults by testing for that.
    std::string In, Out, Option;
    bool Flag = false;
};

// With OutOptional, OUT may be left out (Out is then ""); Flag "" takes none.
std::optional<Call> Arguments(const std::vector<std::string>& Args, const std::string& Option, bool OutOptional = false,
                              const std::string& Flag = "") {
    std::vector<std::string> names;
    std::optional<std::string> value;
    bool flag = false;
    // Starts behind the command. For render a.lvl --layer X b.png the names become a.lvl and b.png
    // and the value X. A second flag, a second option or an option without a value behind it
    // reaches the last branch and makes the call wrong.
    for (size_t i = 1; i < Args.size(); ++i) {
        if (!Flag.empty() && Args[i] == Flag && !flag) {
            flag = true;
        } else if (Args[i] != Option && (Flag.empty() || Args[i] != Flag)) {
            // Any word that is neither the option nor the flag counts as a file name, including
            // one that starts with dashes. A mistyped option is therefore caught only by the count
            // of names below.
            names.push_back(Args[i]);
        } else if (Args[i] == Option && i + 1 < Args.size() && !value) {
            // The word after the option is taken unseen, so a value may look like an option; the
            // increment keeps it from being read again as a name.
            value = Args[++i];
        } else {
            return std::nullopt;
        }
    }
    if (OutOptional && names.size() == 1) names.push_back("");
    if (names.size() != 2) return std::nullopt;
    return Call{names[0], names[1], value.value_or(""), flag};
}

// Must run before the current directory changes, since the name is resolved against it. When the
// system cannot say what that directory is, the name comes back as it was.
std::string Absolute(const std::string& Name) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(Name, ec);
    return ec ? Name : path.lexically_normal().string();
}

std::optional<long> Number(const std::string& Text) {
    char* end = nullptr;
    const long value = std::strtol(Text.c_str(), &end, 10);
    // strtol stops at the first character that is not part of a number, so "12px" leaves end on
    // the p and is refused. An empty text would leave end on its terminator and pass as 0, hence
    // the separate test. A value too large for long comes back as the largest long, which the
    // range test in Thumb refuses.
    if (Text.empty() || *end != '\0') return std::nullopt;
    return value;
}

// 0 when Written, else the failure of the file Name as given.
int Wrote(bool Written, const std::string& Name) {
    if (Written) return 0;
    // The reason comes from the platform's current error code, so this belongs directly after the
    // write that failed.
    return Failed(Name + " nicht geschrieben: " + platform::run_error_text(platform::dos_error_code(), "") + ".");
}

// The picture to Path (Name as given); 0, or the failure.
int WritePng(const std::string& Path, const std::string& Name, const IndexedPicture& Picture) {
    return Wrote(Write_Png_File(Path, Picture, false), Name);
}

PEbene LayerNamed(const std::string& Name) {
    // The list has a sentinel at each end that is not a layer, so the walk starts behind the first
    // and stops at the last. Of several layers with the same name the first one wins.
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if (E->EbenenName == Name) return E;
    return nullptr;
}

// The drawn layers whose tile set the level does not hold, on stderr.
void ListMissingTileSets(PEbene Only) {
    // Without Only, each layer of the list is looked at, whatever its flags. A layer with an empty
    // PatternName names no tile set and is passed over.
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if ((!Only || E == Only) && !E->Pattern && !E->PatternName.empty())
            std::fprintf(stderr, "lvltool: Kachelsatz fehlt: %s (Ebene %s)\n", E->PatternName.c_str(),
                         E->EbenenName.c_str());
}

// The level In (a whole path) read with its pictures, in the data directory
// Data, which becomes the current one; lib.pic's palette, or none after the message.
std::optional<TColor> ReadToDraw(const std::string& In, const std::string& Data) {
    // From here on relative names mean the data directory, which is why In must already be a whole
    // path.
    platform::enter_data_dir(Data);
    Start_Modules(Modul::AFS);
    Afs_Report_Failures = true;
    TColor palette;
    std::string why;
    // Read ahead of the level, so a failure here leaves no level to release.
    if (!Read_Palette("lib.pic", palette, why)) {
        Failed(Data + "/lib.pic " + why + ".");
        return std::nullopt;
    }
    const LevelReadResult read = Read_Level_For_Editor(In);
    if (!read.ok) {
        Failed(read.message);
        return std::nullopt;
    }
    return palette;
}

// The level drawn into one picture; lib.pic and the pictures come from the
// data directory, the names on the command line from the current one.
int Render(const Call& Call) {
    const std::optional<std::string> data = platform::locate_data_dir("lvltool", {"lib.pic"});
    if (!data) return ExitDamaged;
    if (platform::output_is_an_input("lvltool", Call.Out, {Call.In})) return ExitUsage;
    // Both paths are fixed while the current directory is still the user's; ReadToDraw changes it.
    // Messages keep using the names as typed.
    const std::string in = Absolute(Call.In), out = Absolute(Call.Out);
    const std::optional<TColor> palette = ReadToDraw(in, *data);
    if (!palette) return ExitDamaged;
    // The layer can be looked up only now that the level is loaded. A null pointer stands for all
    // layers, so a name that was given but not found has to be told apart below.
    const PEbene only = Call.Option.empty() ? nullptr : LayerNamed(Call.Option);
    if (!Call.Option.empty() && !only) {
        Kill_Level();
        return Failed("Level " + Call.In + " hat keine Ebene " + Call.Option + ".");
    }
    ListMissingTileSets(only);
    // The whole picture exists in memory before the file is touched, so a failed rendering, which
    // gives an empty vector, writes nothing.
    const std::vector<Byte> png = Render_Level_Png(only, *palette);
    Kill_Level();
    return Wrote(!png.empty() && platform::write_whole_file(out, png.data(), png.size()), Call.Out);
}

// The game's view at the hero's start, SIZE pixels wide; the pictures beside
// the level first, as the game finds them.
int Thumb(const Call& Call) {
    const std::optional<long> size = Call.Option.empty() ? std::optional<long>(GameViewWidth) : Number(Call.Option);
    // Checked before anything is read. The value that Number could not parse and the one outside 1
    // to 4096 get the same message, with the text as typed.
    if (!size || *size < 1 || *size > MaxThumbSize)
        return Failed("--size " + Call.Option + ": erwartet eine Breite von 1 bis " + std::to_string(MaxThumbSize) +
                      ".");
    const std::optional<std::string> data = platform::locate_data_dir("lvltool", {"lib.pic"});
    if (!data) return ExitDamaged;
    if (platform::output_is_an_input("lvltool", Call.Out, {Call.In})) return ExitUsage;
    const std::string in = Absolute(Call.In), out = Absolute(Call.Out);
    // Has to precede ReadToDraw, which is what loads the level's pictures.
    Read_Beside(in);
    const std::optional<TColor> palette = ReadToDraw(in, *data);
    if (!palette) return ExitDamaged;
    const IndexedPicture picture = Render_View(*size, *palette);
    Kill_Level();
    return WritePng(out, Call.Out, picture);
}

// Keeps the slash, so the result can be put straight in front of a name and its size is where the
// file name begins: "karten/a.tmx" gives "karten/", "a.tmx" gives "".
std::string DirectoryOf(const std::string& Path) {
    const size_t slash = Path.rfind('/');
    return slash == std::string::npos ? "" : Path.substr(0, slash + 1);
}

// The name without its directory and without a last ".tmx".
std::string MapStem(const std::string& Path) {
    std::string name = Path.substr(DirectoryOf(Path).size());
    // "karten/level1.tmx" gives "level1". The length test leaves a file called just ".tmx" its
    // name instead of an empty one.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmx") == 0) name.resize(name.size() - 4);
    return name;
}

// The palette of --palette FILE or of lib.pic in Data; the reason on stderr when there is none.
std::optional<TColor> ChosenPalette(const std::string& File, const std::string& Data) {
    // A File given takes the place of lib.pic entirely: if it cannot be read, there is no second
    // try with lib.pic.
    const std::string name = File.empty() ? Data + "/lib.pic" : File;
    TColor palette;
    std::string why;
    if (Read_Palette(name, palette, why)) return palette;
    Failed(name + " " + why + ".");
    return std::nullopt;
}

void PrintNotes(const std::vector<std::string>& Notes) {
    for (const std::string& note : Notes) std::fprintf(stderr, "lvltool: %s\n", note.c_str());
}

// The files of the set put in place, those written under other names said
// on stderr: 0, else 1 with the reason on stderr.
int Commit(platform::OutputSet& Files) {
    // Until commit the set's files are not in place, so a command that ends before this leaves
    // none behind. Notes about changed names are printed only once they are true.
    if (!Files.commit()) return Failed(Files.why());
    PrintNotes(Files.notes());
    return 0;
}

// Files that go with an output in Dir into the set: the path each got,
// relative to Dir; nullopt with the reason on stderr.
FilePlacer BesideIn(platform::OutputSet& Files, const std::string& Dir) {
    // Files is captured by reference and must outlive the returned function; Dir is copied. With
    // Dir "/k/" a file placed as "/k/L-2.png" is reported as "L-2.png", the form a map in that
    // directory can refer to.
    return [&Files, Dir](const std::string& Path, const std::string& Bytes) -> std::optional<std::string> {
        const std::optional<std::string> at = Files.add_beside(Dir + Path, Bytes);
        if (!at) Failed(Files.why());
        return at ? std::optional(at->substr(Dir.size())) : std::nullopt;
    };
}

// A level named here, else a plain name in the data directories as the game finds it.
std::string LevelHereOrInData(const std::string& Name) {
    std::error_code ec;
    const bool plain = Name.find('/') == std::string::npos;
    // A plain name that does not exist here is returned untouched, so the level reader can look
    // for it in its own places. Anything else becomes a whole path, because ToTmx changes the
    // directory next.
    return plain && !std::filesystem::exists(Name, ec) ? Name : Absolute(Name);
}

// OUT of totmx: the level's name with .tmx here when not given.
std::string MapOut(const Call& Call) {
    if (!Call.Out.empty()) return Absolute(Call.Out);
    std::string stem = Call.In.substr(DirectoryOf(Call.In).size());
    // "spiel/LEVEL1.LVL" becomes LEVEL1.tmx in the current directory, not beside the level. A dot
    // at the very start is not taken for an extension, so the stem cannot become empty that way.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    return Absolute(stem + ".tmx");
}

// The level as a map beside its tile sets and pictures; the map is written
// last, all of them or none.
int ToTmx(const Call& Call) {
    const std::optional<std::string> data = platform::locate_data_dir("lvltool", {"lib.pic"});
    if (!data) return ExitDamaged;
    const std::string in = LevelHereOrInData(Call.In), out = MapOut(Call);
    const std::string palette_file = Call.Option.empty() ? "" : Absolute(Call.Option);
    platform::enter_data_dir(*data);
    // Checked after the change of directory, because a plain level name left by LevelHereOrInData
    // is meant to be found from there. The other two are whole paths or empty.
    if (platform::output_is_an_input("lvltool", out, {in, palette_file})) return ExitUsage;
    Start_Modules(Modul::AFS);
    const std::optional<TColor> palette = ChosenPalette(palette_file, *data);
    if (!palette) return ExitDamaged;
    const LevelReadResult read = Read_Level_For_Editor(in);
    if (!read.ok) return Failed(read.message);
    MapExport exported = Level_To_Map(MapStem(out), *palette);
    // Nothing below reads the level; the rest works on the exported map and its files.
    Kill_Level();
    PrintNotes(exported.Notes);
    platform::OutputSet files(Call.Flag);
    for (const std::string& input : {in, palette_file}) files.protect(input);
    // Must come before Tmx_Text: placing a file may give it another name, and the map's references
    // are updated to it. Writing the text first would leave the map pointing at the old names.
    if (!Place_Map_Files(exported, BesideIn(files, DirectoryOf(out)))) return ExitDamaged;
    if (!files.add_main(out, tiled::Tmx_Text(exported.Map))) return Failed(files.why());
    return Commit(files);
}

// The palette for pictures without one: --palette FILE, else lib.pic when the
// data directory has it.
std::optional<TColor> ImportPalette(const std::string& File) {
    if (!File.empty()) return ChosenPalette(File, "");
    const std::optional<std::string> data =
        platform::find_data_dir(platform::data_places(platform::fixed_data_dir()), {"lib.pic"});
    TColor palette;
    std::string why;
    // Without --palette a missing lib.pic is no error and gives no message; the import then runs
    // without a palette for such pictures.
    if (data && Read_Palette(*data + "/lib.pic", palette, why)) return palette;
    return std::nullopt;
}

int FromTmx(const Call& Call) {
    VMM_Init();
    const std::optional<TColor> palette = ImportPalette(Call.Option);
    // Only a palette that was asked for and could not be read ends the call; ChosenPalette has
    // already said why.
    if (!palette && !Call.Option.empty()) return ExitDamaged;
    const tiled::MapRead map = tiled::Read_Map_File(Call.In);
    if (!map.ok) return Failed(map.why);
    // The tile sets and pictures the map names count as inputs too, so AUS cannot be one of them,
    // and the set is told below to protect each of them.
    std::vector<std::string> inputs = Map_Inputs(map.map, Call.In);
    inputs.insert(inputs.end(), {Call.In, Call.Option});
    if (platform::output_is_an_input("lvltool", Call.Out, inputs)) return ExitUsage;
    PrintNotes(map.notes);
    const MapImport level = Level_From_Map(map.map, Call.In, palette ? &*palette : nullptr);
    PrintNotes(level.Notes);
    if (!level.ok) return Failed(level.why);
    platform::OutputSet files;
    for (const std::string& input : inputs) files.protect(input);
    const std::string dir = DirectoryOf(Call.In);
    for (const MapFile& set : level.NewTileSets) {
        const std::optional<std::string> at = files.add_beside(dir + set.Path, set.Bytes);
        if (!at) {
            Kill_Level();
            return Failed(files.why());
        }
        // The new file may have got another name because one like it existed. The level has to
        // name the file that is really written, so the renaming happens before Level_File_Bytes
        // makes the level's bytes.
        Rename_Tile_Set(set.Path, at->substr(dir.size()));
    }
    const bool added = files.add_main(Call.Out, Level_File_Bytes());
    Kill_Level();
    return added ? Commit(files) : Failed(files.why());
}

const char* OptionOf(const std::string& Command) {
    if (Command == "render") return "--layer";
    if (Command == "thumb") return "--size";
    // Also the answer for unknown commands, where it does no harm because Body ends in WrongCall
    // for them.
    return "--palette";
}

int Body(const std::vector<std::string>& Args) {
    VMM_Choose_Dir(false);  // the names on the command line are relative to the current directory
    const std::string& command = Args[0];
    if (Args.size() == 2 && command == "info") return Info(Args[1]);
    if (Args.size() == 3 && command == "resave") return Resave(Args[1], Args[2]);
    const bool totmx = command == "totmx";
    // Reached as well by info and resave with a wrong number of words. Whatever Arguments makes of
    // those, none of the lines below matches them and WrongCall answers.
    const std::optional<Call> call = Arguments(Args, OptionOf(command), totmx, totmx ? "--force" : "");
    if (call && command == "render") return Render(*call);
    if (call && command == "thumb") return Thumb(*call);
    if (call && command == "totmx") return ToTmx(*call);
    if (call && command == "fromtmx") return FromTmx(*call);
    return WrongCall(command);
}

}  // namespace

int main(int argc, char** argv) {
    // The longest call has six words counting the command: totmx EIN AUS --palette DATEI --force.
    const platform::ProgramInfo info{
        .name = "lvltool", .version = "1.0", .usage = Usage, .min_args = 2, .max_args = 6, .tool = true};
    return platform::run(argc, argv, info, Body);
}
