/*
 * Paints the entity lists onto the base screen, shifting level positions by the view's origin;
 * signs come first and platforms last, so later pictures cover earlier ones. Pictures go through
 * the caller's Write, while range outlines are clipped here and stored directly in V_Base_Screen.
 * Each list is walked between its two end nodes, which must exist beforehand.
 */
#include "view/edit_pictures.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace {

constexpr Longint ScreenWidth = platform::kScreenWidth;
constexpr Longint ScreenHeight = platform::kScreenHeight;

void Row(Longint X, Longint XE, Longint Y, Byte Ink) {
    if (Y < 0 || Y >= ScreenHeight) return;
    const Longint from = std::max<Longint>(X, 0), to = std::min<Longint>(XE, ScreenWidth - 1);
    // Both ends are inclusive, hence the + 1. A span from 330 to 340 is clipped to 330 and 319;
    // without the test its length of -10 would become a huge size_t.
    if (from <= to) std::memset(V_Base_Screen + Y * ScreenWidth + from, Ink, size_t(to - from + 1));
}

void Column(Longint X, Longint Y, Longint YE, Byte Ink) {
    if (X < 0 || X >= ScreenWidth) return;
    for (Longint y = std::max<Longint>(Y, 0); y <= std::min<Longint>(YE, ScreenHeight - 1); ++y)
        V_Base_Screen[y * ScreenWidth + X] = Ink;
}

}  // namespace

void Draw_Edit_Pictures(Longint ox, Longint oy, PlatformPlace Place, Byte Ink, CelWriter Write) {
    for (PSign S = Sign_List_Anfang->Next; S != Sign_List_Ende; S = S->Next)
        Write_Centred(S->EditPic, S->pX - ox, S->pY - oy, Write);
    if (Held) Write_Standing(Held->EditPic, Held->pX - ox, Held->pY - oy, Write);
    for (PWesen W = Wesen_List_Anfang->Next; W != Wesen_List_Ende; W = W->Next)
        Write_Standing(W->EditPic, W->pX - ox, W->pY - oy, Write);
    for (PPlat P = Plat_List_Anfang->Next; P != Plat_List_Ende; P = P->Next) {
        if (Place == PlatformPlace::OnTheirPaths) FollowPath(*P);
        Write_Centred(P->EditPic, P->pX - ox, P->pY - oy, Write);
        Write_Centred(P->SchalterPic, P->SchalterX - ox, P->SchalterY - oy, Write);
        Draw_Outline(P->minX - ox, P->minY - oy, P->maxX - ox, P->maxY - oy, Ink);
    }
}

void Draw_Outline(Longint X, Longint Y, Longint XE, Longint YE, Byte Ink) {
    // Row and Column draw nothing when their start exceeds their end, so the corners are sorted
    // first.
    if (X > XE) std::swap(X, XE);
    if (Y > YE) std::swap(Y, YE);
    Row(X, XE, Y, Ink);
    Row(X, XE, YE, Ink);
    Column(X, Y, YE, Ink);
    Column(XE, Y, YE, Ink);
}

Byte Brightest(const TColor& Palette, Byte Old) {
    Byte Index = Old;
    int Best = 0;
    for (int i = 0; i < 256; ++i) {
        const int Sum = Palette[i][0] + Palette[i][1] + Palette[i][2];
        // Strictly greater, so the first of equally bright entries stays, and black never beats
        // the initial 0.
        if (Sum > Best) {
            Best = Sum;
            Index = Byte(i);
        }
    }
    return Index;
}
