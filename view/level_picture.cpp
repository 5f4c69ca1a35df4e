#include "view/level_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gfx/ags.h"
#include "platform/platform.h"
#include "view/edit_pictures.h"
#include "view/layer_view.h"
#include "view/placement.h"

namespace {

constexpr Longint TileSide = 16;
constexpr int WindowColumns = 20;
constexpr int WindowRows = 12;
constexpr Longint WindowWidth = TileSide * WindowColumns;
constexpr Longint WindowHeight = TileSide * WindowRows;
constexpr Longint ScreenWidth = platform::kScreenWidth;

// The window being composed: its level pixel at the top left, and the ranges' colour.
Longint WindowX = 0, WindowY = 0;
Byte RangeInk = 0;

void DrawEntities() {
    Draw_Edit_Pictures(WindowX, WindowY, PlatformPlace::WhereTheyAre, RangeInk, AGS_Write_Cel_Clipped);
}

// The layers as the render takes them, given back as they were: divisors
// 1, and with Only the list holding that layer alone, drawn.
class RenderedLayers {
public:
    explicit RenderedLayers(PEbene Only) : only_(Only) {
        for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
            kept_.push_back({E, E->GranX, E->GranY, E->Flags, E->Next});
            E->GranX = E->GranY = 1;
        }
        if (!only_) return;
        first_ = Ebenen_List_Anfang->Next;
        Ebenen_List_Anfang->Next = only_;
        only_->Next = Ebenen_List_Ende;
        only_->Flags |= CDraw;
    }
    ~RenderedLayers() {
        for (const Kept& k : kept_) {
            k.layer->GranX = k.gran_x;
            k.layer->GranY = k.gran_y;
            k.layer->Flags = k.flags;
            k.layer->Next = k.next;
        }
        if (only_) Ebenen_List_Anfang->Next = first_;
    }
    RenderedLayers(const RenderedLayers&) = delete;
    RenderedLayers& operator=(const RenderedLayers&) = delete;

private:
    struct Kept {
        PEbene layer;
        Integer gran_x, gran_y;
        Word flags;
        PEbene next;
    };
    PEbene only_;
    PEbene first_ = nullptr;
    std::vector<Kept> kept_;
};

// The window at (x, y) composed into Window and copied into the picture.
void RenderWindow(Longint x, Longint y, Byte* Window, IndexedPicture& Picture) {
    std::memset(Window, 0, size_t(platform::kScreenBytes));
    WindowX = x;
    WindowY = y;
    Draw_Layers<WindowColumns, WindowRows>({0, 0, x, y, 1, &GameStyles, DrawEntities});
    const Longint width = std::min(WindowWidth, Picture.Width - x);
    const Longint height = std::min(WindowHeight, Picture.Height - y);
    for (Longint r = 0; r < height; ++r)
        std::copy_n(Window + r * ScreenWidth, width, &Picture.Pixels[size_t((y + r) * Picture.Width + x)]);
}

// The view window at the camera, as the game composes it in its scratch
// screen: 19 x 11 tiles from ViewMargin pixels in.
constexpr Longint ViewMargin = 16;
std::vector<Byte> ComposeView(TCamera Camera) {
    std::vector<Byte> window(platform::kScreenBytes, 0);
    Byte* const base = V_Base_Screen;
    V_Base_Screen = window.data();
    WindowX = Camera.X - ViewMargin;
    WindowY = Camera.Y - ViewMargin;
    Draw_Layers<19, 11>({ViewMargin, ViewMargin, Camera.X, Camera.Y, 1, &GameStyles, DrawEntities});
    V_Base_Screen = base;
    return window;
}

}  // namespace

IndexedPicture Render_View(Longint Width, const TColor& Palette) {
    const TCamera camera = Held ? Camera_On(Held->pX, Held->pY, Level->dX, Level->dY) : TCamera{};
    RangeInk = Brightest(Palette, 0);
    const std::vector<Byte> view = ComposeView(camera);
    IndexedPicture picture;
    picture.Palette = Palette;
    picture.Width = Width;
    picture.Height = std::max<Longint>(1, (Width * GameViewHeight + GameViewWidth / 2) / GameViewWidth);
    picture.Pixels.resize(size_t(picture.Width * picture.Height));
    for (Longint y = 0; y < picture.Height; ++y) {
        const Byte* row = &view[size_t((ViewMargin + y * GameViewHeight / picture.Height) * ScreenWidth + ViewMargin)];
        for (Longint x = 0; x < picture.Width; ++x)
            picture.Pixels[size_t(y * picture.Width + x)] = row[x * GameViewWidth / picture.Width];
    }
    return picture;
}

IndexedPicture Render_Level(PEbene Only, const TColor& Palette) {
    IndexedPicture picture;
    picture.Palette = Palette;
    picture.Width = TileSide * Level->dX;
    picture.Height = TileSide * Level->dY;
    picture.Pixels.assign(size_t(picture.Width * picture.Height), 0);
    const RenderedLayers layers(Only);
    std::vector<Byte> window(platform::kScreenBytes);
    Byte* const base = V_Base_Screen;
    V_Base_Screen = window.data();
    RangeInk = Brightest(Palette, 0);
    for (Longint y = 0; y < picture.Height; y += WindowHeight)
        for (Longint x = 0; x < picture.Width; x += WindowWidth) RenderWindow(x, y, window.data(), picture);
    V_Base_Screen = base;
    return picture;
}
