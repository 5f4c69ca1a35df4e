// Soak: game after game of random play on generated levels and the demo
// level, headless, until a number of frames is reached. Each generated level
// (random size, layers, tile sets, entities and pictures, odd values among
// them) is written to a file and played with random presses and releases of
// the game keys, ended by Escape after a random number of frames. Most games
// call Play in this process: after each the free heap and the number of live
// VMM blocks must be what they were before it. Every 25th game is followed by
// a run of tak_jr itself choosing four levels with "TESTEN" in its start menu:
// it must end with 0 and its log book show the heap of each game balanced.
// A difference ends the run with a message; the data directory stays then.
// Usage: soak [--frames N] [--seed S] [--heap BYTES]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/tak_play.h"
#include "gfx/afs.h"
#include "gfx/ags.h"
#include "gfx/atv.h"
#include "gfx/cnt.h"
#include "input/kbd.h"
#include "level/level_file.h"
#include "memory/ems.h"
#include "memory/vmm.h"
#include "memory/vvp.h"
#include "platform/platform.h"
#include "tests/level_builder.h"
#include "ui/tak_menu.h"
#include "ui/tak_start.h"

namespace {

struct Settings {
    long long frames = 1000000;
    uint32_t seed = 1;
    int32_t heap = 16 * 1024 * 1024;
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "soak: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(1);  // as it stands: what is still allocated is no leak
}

Settings ParseArguments(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) Fail("usage: soak [--frames N] [--seed S] [--heap BYTES]");
        const char* value = argv[++i];
        if (option == "--frames")
            s.frames = std::atoll(value);
        else if (option == "--seed")
            s.seed = uint32_t(std::strtoul(value, nullptr, 10));
        else if (option == "--heap")
            s.heap = int32_t(std::atol(value));
        else
            Fail("unknown option " + option);
    }
    return s;
}

// ---------------------------------------------------------------- random values

class Dice {
public:
    explicit Dice(uint32_t seed) : engine_(seed) {}
    int Range(int lo, int hi) {
        return std::uniform_int_distribution<int>(std::min(lo, hi), std::max(lo, hi))(engine_);
    }
    bool Chance(int percent) { return Range(1, 100) <= percent; }
    template <class T> const T& Pick(const std::vector<T>& from) {
        return from[size_t(Range(0, int(from.size()) - 1))];
    }
    // Mostly a value in lo..hi, sometimes one at the ends of the type.
    Integer Int(int lo, int hi) {
        if (Chance(85)) return Integer(Range(lo, hi));
        return Pick(std::vector<Integer>{INT16_MIN, -32767, -1, 0, 1, 32767, Integer(Range(-32768, 32767))});
    }
    Word Bits(int lo, int hi) { return Word(Chance(85) ? Range(lo, hi) : Range(0, 65535)); }

private:
    std::mt19937 engine_;
};

// ---------------------------------------------------------------- generated levels

const std::vector<std::string> PictureNames = {
    "geld1.cel", "held.cel",  "hai_l1.cel", "4711_r3.cel", "bonus.cel",          "gag.cel", "stein.cel", "plat.cel",
    "s_an.cel",  "fehlt.cel", "",           "../lib.pic",  std::string(300, 'x')};

// Block contents: byte after byte from the dice.
auto RandomBytes(Dice& dice) {
    return [&dice](Longint) { return Byte(dice.Range(0, 255)); };
}

void AddTileSets(Dice& dice, std::vector<std::string>& names) {
    const int sets = dice.Range(0, 3);
    for (int i = 0; i < sets; ++i) {
        const std::string name = dice.Chance(80) ? "set" + std::to_string(dice.Range(0, 2)) + ".dat" : "";
        test::Add_Tile_Set(name, RandomBytes(dice));
        names.push_back(name);
    }
    names.push_back("fehlt.dat");
}

// Cells: random bytes (tile numbers 240 and above, high bytes set), or a
// random share of the cells with a tile and the rest empty.
void FillCells(Dice& dice, TEbene& e) {
    if (dice.Chance(40)) return;
    std::memset(e.Daten, 0, size_t(CellMapBytes()));
    const int share = dice.Pick(std::vector<int>{0, 5, 30});
    for (Longint c = 0; c < Level->dX; ++c)
        for (Longint r = 0; r < Level->dY; ++r)
            if (dice.Range(1, 100) <= share) SetCellTile(e, c, r, Byte(dice.Range(0, 255)));
}

void AddLayers(Dice& dice, const std::vector<std::string>& sets) {
    const int layers = dice.Range(0, 5);
    for (int i = 0; i < layers; ++i) {
        const std::string set = dice.Pick(sets);
        const PEbene e =
            test::Add_Layer(TEbene{.PatternName = set, .EbenenName = "ebene" + std::to_string(i)}, RandomBytes(dice));
        FillCells(dice, *e);
        e->Flags = dice.Bits(0, 15);
        e->Prioritaet = dice.Int(-5, 5);
        e->GranX = dice.Int(-3, 4);
        e->GranY = dice.Int(-3, 4);
    }
}

void AddSigns(Dice& dice, int w, int h) {
    for (int i = dice.Range(0, 12); i > 0; --i)
        test::Add_Record(TSign{.pX = dice.Int(-32, w + 32),
                               .pY = dice.Int(-32, h + 32),
                               .Art = dice.Bits(0, 5),
                               .Flags = dice.Bits(0, 7),
                               .EditName = dice.Pick(PictureNames)});
}

void AddPlatforms(Dice& dice, int w, int h) {
    for (int i = dice.Range(0, 8); i > 0; --i) {
        TPlat p;
        p.minX = dice.Int(-32, w);
        p.maxX = dice.Int(p.minX, w + 32);
        p.minY = dice.Int(-32, h);
        p.maxY = dice.Int(p.minY, h + 32);
        p.pX = dice.Int(p.minX, p.maxX);
        p.pY = dice.Int(p.minY, p.maxY);
        p.SchalterX = dice.Int(-32, w + 32);
        p.SchalterY = dice.Int(-32, h + 32);
        p.Art = dice.Bits(0, 6);
        p.Flags = dice.Bits(0, 1);
        p.AnAus = dice.Chance(50);
        p.Counter = dice.Bits(0, 100);
        p.SchalterName = dice.Pick(PictureNames);
        p.EditName = dice.Pick(PictureNames);
        test::Add_Record(p);
    }
}

void AddCreatures(Dice& dice, int w, int h) {
    for (int i = dice.Range(0, 12); i > 0; --i)
        test::Add_Record(TWesen{.Leben = dice.Int(-1, 5),
                                .R = dice.Int(-2, 2),
                                .vX = dice.Int(-8, 8),
                                .vY = dice.Int(-8, 8),
                                .pX = dice.Int(-32, w + 32),
                                .pY = dice.Int(-32, h + 32),
                                .Art = dice.Bits(0, 5),
                                .Flags = dice.Bits(0, 3),
                                .Counter = dice.Bits(0, 20),
                                .EditName = dice.Pick(PictureNames)});
}

void AddHero(Dice& dice, int w, int h) {
    *test::The_Hero() = THeld{.Leben = dice.Int(0, 5),
                              .Energie = dice.Int(0, 100),
                              .Punkte1 = dice.Int(0, 999),
                              .Punkte2 = dice.Int(0, 999),
                              .Punkte3 = dice.Int(0, 999),
                              .R = dice.Int(-2, 2),
                              .vX = dice.Int(-8, 8),
                              .vY = dice.Int(-8, 8),
                              .pX = dice.Int(0, w),
                              .pY = dice.Int(0, h),
                              .Waffe = dice.Bits(0, 3),
                              .Flags = dice.Bits(0, 63),
                              .Counter = dice.Bits(0, 20),
                              .EditName = dice.Pick(PictureNames)};
}

// A random level of 1 to MaxLevelCells cells, written to file Name and
// released again; with a hero HeroPercent times in a hundred.
void WriteRandomLevel(Dice& dice, const std::string& Name, int HeroPercent) {
    const int cells = dice.Chance(30) ? dice.Range(1, 400) : dice.Range(1, MaxLevelCells);
    const Word dX = Word(dice.Range(1, cells));
    const Word dY = Word(std::max(1, cells / dX));
    PHeld GameHero = std::exchange(Held, nullptr);  // the game's hero stays as it is
    Start_Level(TLevel{"soak", "soak", "15.06.1995", "zufall", dX, dY});
    std::vector<std::string> sets;
    AddTileSets(dice, sets);
    AddLayers(dice, sets);
    AddSigns(dice, dX * 16, dY * 16);
    AddPlatforms(dice, dX * 16, dY * 16);
    AddCreatures(dice, dX * 16, dY * 16);
    if (dice.Chance(HeroPercent)) AddHero(dice, dX * 16, dY * 16);
    const LevelWriteResult written = Write_Level(Name);
    Kill_Level();
    Held = GameHero;
    if (!written.ok) Fail("level not written: " + written.message);
}

// ---------------------------------------------------------------- key input

const std::vector<std::string> GameKeys = {"Left", "Right", "Down", "Left Ctrl", "Left Alt"};

constexpr int FrameMs = 30;
constexpr int EscapeMs = 3 * FrameMs;
constexpr int TrailMs = FrameMs;  // from the release of Escape to the last line

// Presses and releases of the game keys over Frames frames, all let go
// again, then Escape held for three frames.
std::string KeyScript(Dice& dice, int Frames) {
    std::string s;
    std::vector<bool> held(GameKeys.size(), false);
    int elapsed = 0;
    const int length = Frames * FrameMs;
    while (true) {
        const int step = dice.Range(0, 400);
        if (elapsed + step >= length) break;
        elapsed += step;
        s += "wait " + std::to_string(step) + "\n";
        const size_t k = size_t(dice.Range(0, int(GameKeys.size()) - 1));
        s += (held[k] ? "release " : "press ") + GameKeys[k] + "\n";
        held[k] = !held[k];
    }
    s += "wait " + std::to_string(length - elapsed) + "\n";
    for (size_t k = 0; k < GameKeys.size(); ++k)
        if (held[k]) s += "release " + GameKeys[k] + "\n";
    return s + "press Escape\nwait " + std::to_string(EscapeMs) + "\nrelease Escape\n";
}

// The key script of one game on the timeline of this machine, moved on to
// the present first. A last line stays due after the game so that the
// machine does not run out of script while it ends.
std::string GameScript(Dice& dice, int Frames, uint64_t& ScriptEnd) {
    const uint64_t now = platform::ticks_ms();
    const std::string catch_up = now > ScriptEnd ? "wait " + std::to_string(now - ScriptEnd) + "\n" : "";
    ScriptEnd = std::max(now, ScriptEnd) + uint64_t(Frames * FrameMs + EscapeMs + TrailMs);
    return catch_up + KeyScript(dice, Frames) + "wait " + std::to_string(TrailMs) + "\nbutton none\n";
}

// Runs the clock over what is left of the script (a game that did not start
// leaves all of it).
void DrainScript() {
    while (!platform::script_finished()) platform::delay(500);
}

// ---------------------------------------------------------------- balance

int LiveBlocks() {
    int live = 0;
    for (Word h = 1; h <= MaxAnzahl; ++h) live += VMM_Size(h) > 0 ? 1 : 0;
    return live;
}

struct Balance {
    int32_t heap;
    int blocks;
    bool hero;
};

Balance Take() { return {platform::mem_avail(), LiveBlocks(), Held != nullptr}; }

// The hero record outlives the game; the first game that loads one keeps it.
void CheckBalance(const Balance& before, long long game, const std::string& level) {
    const Balance after = Take();
    const int32_t hero = !before.hero && after.hero ? THeldSize : 0;
    if (after.heap + hero == before.heap && after.blocks == before.blocks) return;
    Fail("game " + std::to_string(game) + " (" + level + "): heap " + std::to_string(before.heap) + " -> " +
         std::to_string(after.heap + hero) + ", live VMM blocks " + std::to_string(before.blocks) + " -> " +
         std::to_string(after.blocks));
}

// ---------------------------------------------------------------- the run

void StartModules() {
    Start_Modules();
    Stage_Init();
}

// A fresh directory holding a copy of the data set becomes the current one.
std::string EnterDataCopy() {
    char pattern[] = "/tmp/luma_soak_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) Fail("no temporary directory");
    for (const auto& entry : std::filesystem::directory_iterator(LUMA_DATA_DIR))
        std::filesystem::copy(entry.path(), std::filesystem::path(dir) / entry.path().filename());
    std::filesystem::current_path(dir);
    return dir;
}

struct Totals {
    long long frames = 0, games = 0, refused = 0;
    long long menu_games = 0, menu_frames = 0;
};

// ---------------------------------------------------------------- through the start menu

constexpr int GamesPerSession = 4;
constexpr int GamesBetweenSessions = 25;
const std::string Testen = "key Down\nkey Down\nkey Down\nkey Down\nkey Return\n";  // the fifth item
const std::string Ende = "wait 100\nkey Up\nkey Return\n";                          // the last item, from the first

// The free heap of each log book line: the text after the number, and the number.
std::vector<std::pair<std::string, int32_t>> LogBookHeap() {
    std::vector<std::pair<std::string, int32_t>> lines;
    std::FILE* f = std::fopen("logbuch.dat", "rb");
    if (f == nullptr) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        int heap = 0, text = 0;
        if (std::sscanf(line, "Mem %d: %n", &heap, &text) < 1 || text == 0) continue;
        std::string what = line + text;
        while (!what.empty() && (what.back() == '\n' || what.back() == '\r')) what.pop_back();
        lines.emplace_back(what, heap);
    }
    std::fclose(f);
    return lines;
}

// Each game of the log book ends with the free heap it began with; the first
// one keeps its hero record.
void CheckSessionBalance(long long session) {
    const auto lines = LogBookHeap();
    int games = 0;
    int32_t before = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].first == "Lade Level (Play).") before = lines[i].second;
        if (lines[i].first != "Kille Gfx (Play).") continue;
        const int32_t after = lines[i + 1].second + (games == 0 ? THeldSize : 0);
        if (after != before)
            Fail("start-menu session " + std::to_string(session) + ", game " + std::to_string(games) + ": heap " +
                 std::to_string(before) + " -> " + std::to_string(after));
        ++games;
    }
    if (games != GamesPerSession)
        Fail("start-menu session " + std::to_string(session) + ": " + std::to_string(games) + " games played");
}

// A run of the game program itself on the same data: levels chosen with
// "TESTEN" and their names in the start menu, played with random keys, then
// "ENDE". It must end with 0 (a sanitizer report ends it otherwise).
void PlaySession(Dice& dice, Totals& totals) {
    const long long session = totals.games / GamesBetweenSessions;
    std::string script;
    for (int g = 0; g < GamesPerSession; ++g) {
        const std::string level = dice.Chance(20) ? "demo.lvl" : "menu" + std::to_string(g) + ".lvl";
        if (level != "demo.lvl") WriteRandomLevel(dice, level, 100);
        const int frames = dice.Range(1, 1500);
        script += Testen + "type " + level + "\nkey Return\nwait 100\n" + KeyScript(dice, frames);
        totals.menu_frames += frames;
    }
    std::FILE* f = std::fopen("menu.script", "wb");
    if (f == nullptr) Fail("menu.script cannot be written");
    std::fputs((script + Ende).c_str(), f);
    std::fclose(f);
    std::remove("logbuch.dat");
    const std::string command =
        std::string(LUMA_BUILD_DIR) + "/tak_jr --headless --script menu.script > menu.out 2> menu.err";
    const int status = std::system(command.c_str());
    if (status != 0)
        Fail("start-menu session " + std::to_string(session) + ": tak_jr ended with status " + std::to_string(status) +
             " (menu.err in " + std::filesystem::current_path().string() + ")");
    CheckSessionBalance(session);
    totals.menu_games += GamesPerSession;
}

// ---------------------------------------------------------------- in this process

void PlayOne(Dice& dice, Totals& totals, uint64_t& ScriptEnd, Integer& Geld, Integer& Konto, Integer& Leben) {
    const std::string level = dice.Chance(20) ? "demo.lvl" : "soak" + std::to_string(totals.games % 3) + ".lvl";
    if (level != "demo.lvl") WriteRandomLevel(dice, level, 95);
    const Balance before = Take();
    platform::script_append(GameScript(dice, dice.Range(1, 1500), ScriptEnd));
    const Word counter = Counter;
    const PlayResult result = Play(level, Geld, Konto, Leben);
    DrainScript();
    CheckBalance(before, totals.games, level);
    totals.frames += Word(Counter - counter);
    ++totals.games;
    if (!result.played) ++totals.refused;
    if (dice.Chance(10)) Leben = 3;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = ParseArguments(argc, argv);
    const std::string dir = EnterDataCopy();
    platform::Options options;
    options.headless = true;
    options.heap = settings.heap;
    options.console = false;
    platform::init(options);
    StartModules();
    platform::timer_start();
    AGS_Vga_On();
    AGS_Write_Dac(MenPic.Color);
    Dice dice(settings.seed);
    Totals totals;
    uint64_t script_end = 0;
    Integer Geld = 0, Konto = 0, Leben = 3;
    const auto start = std::chrono::steady_clock::now();
    try {
        while (totals.frames + totals.menu_frames < settings.frames) {
            PlayOne(dice, totals, script_end, Geld, Konto, Leben);
            if (totals.games % GamesBetweenSessions == 0) PlaySession(dice, totals);
        }
    } catch (const platform::RunError& e) {
        Fail("game " + std::to_string(totals.games) + ": " + platform::run_error_text(e.code, e.file) + " (data in " +
             dir + ")");
    } catch (const platform::Halt& e) {
        Fail("game " + std::to_string(totals.games) + ": halt " + std::to_string(e.code) + " (data in " + dir + ")");
    } catch (const platform::QuitRequest&) {
        Fail("game " + std::to_string(totals.games) + ": the script ran out (data in " + dir + ")");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    AGS_Vga_Off();
    platform::timer_stop();
    platform::shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    std::printf(
        "soak: seed %u; %lld games in this process (%lld not started), %lld frames; "
        "%lld games through the start menu of tak_jr, %lld frames; %lld frames in %.1f s = %.0f frames/s\n",
        settings.seed, totals.games, totals.refused, totals.frames, totals.menu_games, totals.menu_frames,
        totals.frames + totals.menu_frames, seconds, double(totals.frames + totals.menu_frames) / seconds);
    return 0;
}
