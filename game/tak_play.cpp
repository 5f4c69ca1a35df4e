/*
 * Runs one game of a level from load to release. Play loads the level and pictures, copies the
 * caller's three values into Held, repeats Frame until Escape or a failed Draw, then copies the
 * values back and releases both. Within a frame the camera is placed first, Draw composes the
 * scene on the scratch screen with the entity steps, and the keys are read last, so they steer the
 * next frame.
 */
#include "game/tak_play.h"

#include "game/held.h"
#include "game/plattform.h"
#include "game/wesen.h"
#include "gfx/afs.h"
#include "gfx/ags.h"
#include "input/kbd.h"
#include "level/level_file.h"
#include "memory/vmm.h"
#include "ui/tak_menu.h"
#include "view/layer_view.h"
#include "view/placement.h"

namespace {

constexpr Integer FrameMs = 30;
constexpr int TilesAcross = 19;
constexpr int TilesDown = 11;
constexpr Longint NumberRow = 178;
constexpr Longint DigitPitch = 9;

const std::string NoHeroNote = "LEVEL OHNE HELD!";
const std::string NoScratchNote = "ZU WENIG SPEICHER FUER DAS SPIELBILD!";
const std::string NoScratchMessage = "Spiel beendet: zu wenig Speicher für den Schmierbildschirm (64000 Bytes).";

// Row 0 and frame 0 are not visited: the tables count from 1, with row 1 for left and row 2 for
// right, as LoadFrames fills them.
template <size_t Frames, class Fn> void ForEachFrame(std::array<std::array<TCel, Frames>, 3>& Table, Fn fn) {
    for (int r = 1; r <= 2; ++r)
        for (size_t n = 1; n < Frames; ++n) fn(Table[r][n]);
}

// Every picture of the game, in the order of allocation and release.
template <class Fn> void ForEachPicture(Fn fn) {
    fn(SteinImage);
    ForEachFrame(HeldImage, fn);
    ForEachFrame(HaiImage, fn);
    ForEachFrame(_4711Image, fn);
    for (size_t n = 1; n < GeldImage.size(); ++n) fn(GeldImage[n]);
    for (size_t n = 1; n < SchalterImage.size(); ++n) fn(SchalterImage[n]);
}

// "hai_l1.cel" ... "hai_l6.cel", then "hai_r1.cel" ...
template <size_t Frames> void LoadFrames(const std::string& Stem, std::array<std::array<TCel, Frames>, 3>& Table) {
    for (int r = 1; r <= 2; ++r)
        for (size_t n = 1; n < Frames; ++n)
            AFS_Load_Cel(Stem + (r == 1 ? "_l" : "_r") + std::to_string(n) + ".cel", Table[r][n]);
}

void ShowMonitor() {
    TPic Monitor;
    // With this value the loader puts the pixels straight into the visible screen, so there is no
    // block to free.
    Monitor.Image = ScreenSegment;
    Log("Lade \"monitor.pic\" (Play).");
    AFS_Load_Pic("monitor.pic", Monitor);
    Log("Geladen.");
}

// Schildbuerger comes before Heldentaten, so bonuses are tested against the hero's position from
// before this frame's hero step.
void EntityStep() {
    Schildbuerger();
    Heldentaten();
    Plattformierungen();
    WesenTliches();
    Steinschlag();
}

void DrawNumber(const std::string& Text, Longint Column) {
    for (size_t i = 0; i < Text.size(); ++i) {
        const Byte* lib = VMM_Pointer(MenPic.Image);
        if (!lib) return;
        // Digit d lies d * ScoreDigitDX to the right of ScoreDigitX in the picture. "120" at
        // column 58 puts its digits at 58, 67 and 76.
        AGS_Screen_Copy(ScoreDigitX + ScoreDigitDX * C2N(Text[i]), 0, Column + DigitPitch * Longint(i), NumberRow,
                        ScoreDigitDX, ScoreDigitDY, lib, PSchirm);
    }
}

void EmptyCharacterBuffer() {
    while (platform::key_pressed()) platform::read_key();
}

// One frame; false when there was no room for the scratch screen.
bool Frame() {
    // The period starts before the work, so the wait at the end only takes up what drawing left of
    // it.
    platform::timer_reset();
    ++Counter;
    Place_Camera();
    if (!Draw()) return false;
    Draw_Zahlen(Held->Punkte1, Held->Punkte2, Held->Leben);
    Keys_To_Flags();
    EmptyCharacterBuffer();
    while (!platform::timer_done()) {
    }
    return true;
}

void StartGame(Integer Geld, Integer Konto, Integer Leben) {
    Held->Punkte1 = Geld;
    Held->Punkte2 = Konto;
    Held->Leben = Leben;
    Held->Flags = 0;
    Held->Counter = 1;
    for (TStein& s : Steine) s.Aktiv = false;
}

}  // namespace

PlayResult Play(const std::string& Welchen, Integer& Geld, Integer& Konto, Integer& Leben) {
    Log("Lade Level (Play).");
    const LevelReadResult read = Load(Welchen);
    if (!read.ok) return {false, read.message, read.note};
    Log("Geladen.");
    // Everything below dereferences Held, so a level without a hero is given back here, before any
    // picture is loaded.
    if (!Held) {
        Game_Kill_Level();
        return {false, "Level " + Welchen + " hat keinen Helden.", NoHeroNote};
    }
    ShowMonitor();
    Log("Lade Gfx (Play).");
    LoadGFX();
    Log("Geladen.");
    StartGame(Geld, Konto, Leben);
    Log("Spielen ... (Play).");
    platform::timer_set(FrameMs);
    bool drawn = true;
    do {
        drawn = Frame();
    } while (drawn && !KBD_Scan[KBD_Esc]);
    EmptyCharacterBuffer();  // what was typed in the last frame (Escape too) is the game's
    // Taken before Game_Kill_Level releases the level; a game ended by a failed Draw gets here
    // too.
    Geld = Held->Punkte1;
    Konto = Held->Punkte2;
    Leben = Held->Leben;
    Log("Fertig gespielt.");
    Log("Kille Level (Play).");
    Game_Kill_Level();
    Log("Gekillt.");
    Log("Kille Gfx (Play).");
    KillGFX();
    Log("Gekillt.");
    if (!drawn) return {false, NoScratchMessage, NoScratchNote};
    return {true, "", ""};
}

void LoadGFX() {
    // The headers come first, since AFS_Load_Cel writes through the handle.
    ForEachPicture([](TCel& Cel) { Cel = NewCelHeader(); });
    AFS_Load_Cel("stein.cel", SteinImage);
    AFS_Load_Cel("s_an.cel", SchalterImage[1]);
    AFS_Load_Cel("s_aus.cel", SchalterImage[2]);
    AFS_Load_Cel("plat.cel", SchalterImage[3]);
    for (int n = 1; n <= 5; ++n) AFS_Load_Cel("geld" + std::to_string(n) + ".cel", GeldImage[n]);
    LoadFrames("hai", HaiImage);
    LoadFrames("4711", _4711Image);
    LoadFrames("held", HeldImage);
}

void KillGFX() {
    ForEachPicture([](TCel& Cel) { FreeCel(Cel); });
}

bool Draw() {
    // The entities' pictures are fetched while the scratch screen is drawn on.
    const VMM_Pinned scratch(PSchmier);
    if (!scratch.get()) return false;
    // Sprite and tile routines write to V_Base_Screen. It has to go back to PSchirm before the pin
    // ends, or later drawing would go to a block no longer held.
    V_Base_Screen = scratch.get();
    Draw_Layers<TilesAcross, TilesDown>({16, 16, XScreen, YScreen, 1, &GameStyles, EntityStep});
    AGS_Screen_Copy(16, 16, 16, 8, GameViewWidth, GameViewHeight, scratch.get(), PSchirm);
    V_Base_Screen = PSchirm;
    return true;
}

void Draw_Zahlen(Longint Geld, Longint Konto, Longint Leben) {
    DrawNumber(std::to_string(Geld), 58);
    DrawNumber(std::to_string(Konto), 159);
    DrawNumber(std::to_string(Leben).substr(0, 1), 284);
}

Byte C2N(char Was) { return Was >= '0' && Was <= '9' ? Byte(Was - '0') : 0; }

void Place_Camera() {
    const TCamera C = Camera_On(Held->pX, Held->pY, Level->dX, Level->dY);
    XScreen = C.X;
    YScreen = C.Y;
}

// HDown follows its key, while HSprung and HShoot are only set here, not cleared. With both arrows
// held, left is tested last and wins.
void Keys_To_Flags() {
    Word& F = Held->Flags;
    if (KBD_Scan[KBD_CDO])
        F |= HDown;
    else
        F &= Word(~HDown);
    if (KBD_Scan[KBD_CTL]) F |= HSprung;
    if (KBD_Scan[KBD_ALT]) F |= HShoot;
    if (KBD_Scan[KBD_CRI]) F = Word((F | HRechts | HWalking) & ~HLinks);
    if (KBD_Scan[KBD_CLE]) F = Word((F | HLinks | HWalking) & ~HRechts);
}
