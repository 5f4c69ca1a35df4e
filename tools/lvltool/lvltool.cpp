// lvltool: shows what a level file holds, writes it anew and draws it as one picture.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gfx/afs.h"
#include "gfx/picture_file.h"
#include "level/level_file.h"
#include "level/record_fields.h"
#include "memory/vmm.h"
#include "platform/data_dir.h"
#include "platform/platform.h"
#include "ui/tak_start.h"
#include "view/level_picture.h"

namespace {

constexpr int ExitDamaged = 1;
constexpr int ExitUsage = 2;

const char* const Usage =
    "lvltool - Leveldateien ansehen und neu schreiben\n"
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
    "Dateinamen gelten relativ zum aktuellen Verzeichnis. Ende mit Code 2 bei\n"
    "falschem Aufruf.\n";

std::string Quoted(const std::string& Text) {
    std::string out = "\"";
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
    Line(const char* Kind, Longint Offset) : text_(Kind) { Number("offset", Offset); }
    void Number(const char* Name, Longint Value) { Add(Name, std::to_string(Value)); }
    void Flag(const char* Name, bool Value) { Number(Name, Value); }
    void Text(const char* Name, const std::string& Value) { Add(Name, Quoted(Value)); }
    void Link(const char*) {}
    void Print() const { std::printf("%s\n", text_.c_str()); }

private:
    void Add(const char* Name, const std::string& Value) { text_ += std::string(" ") + Name + "=" + Value; }
    std::string text_;
};

template <class R> void PrintRecord(const char* Kind, Longint Offset, const R& Record) {
    Line line(Kind, Offset);
    Walk_Fields(line, Record);
    line.Print();
}

class ChunkPrinter : public LevelFileVisitor {
public:
    void OnHeader(const TLevel& k) override { PrintRecord("header", 0, k); }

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

    void PrintSummary() const {
        std::printf("summary patterns=%d ebenen=%d signs=%d plats=%d wesen=%d held=%s\n", patterns_, ebenen_, signs_,
                    plats_, wesen_, held_ ? "yes" : "no");
    }

private:
    Longint offset_ = 0;
    int patterns_ = 0, ebenen_ = 0, signs_ = 0, plats_ = 0, wesen_ = 0;
    bool held_ = false;
};

int Failed(const std::string& Message) {
    std::fflush(stdout);
    std::fprintf(stderr, "lvltool: %s\n", Message.c_str());
    return ExitDamaged;
}

// The usage, after what is wrong with the call.
int WrongCall(const std::string& Command) {
    const bool known = Command == "info" || Command == "resave" || Command == "render";
    std::fprintf(stderr, "lvltool: %s %s\n%s", known ? "falsche Argumente für" : "unbekannter Befehl", Command.c_str(),
                 Usage);
    return ExitUsage;
}

int Info(const std::string& Name) {
    ChunkPrinter printer;
    const LevelReadResult read = Walk_Level_File(Name, printer);
    if (!read.ok) return Failed(read.message);
    printer.PrintSummary();
    return 0;
}

int Resave(const std::string& In, const std::string& Out) {
    VMM_Init();
    VMM_Dir.clear();  // the names on the command line are relative to the current directory
    const LevelReadResult read = Load(In);
    if (!read.ok) return Failed(read.message);
    const LevelWriteResult written = Write_Level(Out);
    Kill_Level();
    return written.ok ? 0 : Failed(written.message);
}

struct RenderCall {
    std::string In, Out, Layer;
};

// "render EIN AUS" with "--layer NAME" anywhere after "render".
std::optional<RenderCall> RenderArguments(const std::vector<std::string>& Args) {
    std::vector<std::string> names;
    std::optional<std::string> layer;
    for (size_t i = 1; i < Args.size(); ++i) {
        if (Args[i] != "--layer") {
            names.push_back(Args[i]);
        } else if (i + 1 < Args.size() && !layer) {
            layer = Args[++i];
        } else {
            return std::nullopt;
        }
    }
    if (names.size() != 2) return std::nullopt;
    return RenderCall{names[0], names[1], layer.value_or("")};
}

std::string Absolute(const std::string& Name) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(Name, ec);
    return ec ? Name : path.string();
}

PEbene LayerNamed(const std::string& Name) {
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if (E->EbenenName == Name) return E;
    return nullptr;
}

// The drawn layers whose tile set the level does not hold, on stderr.
void ListMissingTileSets(PEbene Only) {
    for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next)
        if ((!Only || E == Only) && !E->Pattern && !E->PatternName.empty())
            std::fprintf(stderr, "lvltool: Kachelsatz fehlt: %s (Ebene %s)\n", E->PatternName.c_str(),
                         E->EbenenName.c_str());
}

// The level drawn into one picture; lib.pic and the pictures come from the
// data directory, the names on the command line from the current one.
int Render(const RenderCall& Call) {
    const std::optional<std::string> data = platform::locate_data_dir("lvltool", {"lib.pic"});
    if (!data) return ExitDamaged;
    const std::string in = Absolute(Call.In), out = Absolute(Call.Out);
    platform::enter_data_dir(*data);
    Start_Modules(Modul::AFS);
    VMM_Dir.clear();
    Afs_Report_Failures = true;
    TColor palette;
    std::string why;
    if (!Read_Palette("lib.pic", palette, why)) return Failed(*data + "/lib.pic " + why + ".");
    const LevelReadResult read = Read_Level_For_Editor(in);
    if (!read.ok) return Failed(read.message);
    const PEbene only = Call.Layer.empty() ? nullptr : LayerNamed(Call.Layer);
    if (!Call.Layer.empty() && !only) {
        Kill_Level();
        return Failed("Level " + Call.In + " hat keine Ebene " + Call.Layer + ".");
    }
    ListMissingTileSets(only);
    const IndexedPicture picture = Render_Level(only, palette);
    Kill_Level();
    if (!Write_Png_File(out, picture, false))
        return Failed(Call.Out + " nicht geschrieben: " + platform::run_error_text(platform::dos_error_code(), "") +
                      ".");
    return 0;
}

int Body(const std::vector<std::string>& Args) {
    if (Args.size() == 2 && Args[0] == "info") return Info(Args[1]);
    if (Args.size() == 3 && Args[0] == "resave") return Resave(Args[1], Args[2]);
    if (!Args.empty() && Args[0] == "render")
        if (const std::optional<RenderCall> call = RenderArguments(Args)) return Render(*call);
    return WrongCall(Args[0]);
}

}  // namespace

int main(int argc, char** argv) {
    const platform::ProgramInfo info{
        .name = "lvltool", .version = "1.0", .usage = Usage, .min_args = 2, .max_args = 5, .tool = true};
    return platform::run(argc, argv, info, Body);
}
