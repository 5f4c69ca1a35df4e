/*
 * Composes the open level off screen into indexed pictures by pointing V_Base_Screen at a private
 * buffer while Draw_Layers runs. For the whole level, LevelStrips fills one strip at a time from
 * 320 x 192 windows and hands out its rows, while RenderedLayers keeps the layer list altered
 * until the strips are gone. The camera view needs a single window, leaves the layers as they are
 * and is then scaled. DrawEntities reads its origin and colour from file-level variables, so these
 * must be set before Draw_Layers is called.
 */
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

// LayerGrid::Entities is a bare function pointer without arguments, so the window's origin can
// reach this only through WindowX and WindowY.
void DrawEntities() {
    Draw_Edit_Pictures(WindowX, WindowY, PlatformPlace::WhereTheyAre, RangeInk, AGS_Write_Cel_Clipped);
}

// The layers as the render takes them, given back as they were: divisors
// 1, and with Only the list holding that layer alone, drawn.
class RenderedLayers {
public:
    // Only must be a layer of the list: the loop saves just the listed ones, and another's Flags
    // and Next would not be given back.
    explicit RenderedLayers(PEbene Only) : only_(Only) {
        for (PEbene E = Ebenen_List_Anfang->Next; E != Ebenen_List_Ende; E = E->Next) {
            kept_.push_back({E, E->GranX, E->GranY, E->Flags, E->Next});
            E->GranX = E->GranY = 1;
        }
        if (!only_) return;
        // The list's head is not in kept_, so its Next is saved apart for the destructor.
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

// The level's picture composed a strip of windows at a time, a strip being as
// high as a window and as wide as the picture.
class LevelStrips {
public:
    // The members are set before the body runs, so base_ already holds the old screen when
    // V_Base_Screen is redirected.
    LevelStrips(PEbene Only, const TColor& Palette)
        : layers_(Only),
          width_(TileSide * Level->dX),
          height_(TileSide * Level->dY),
          strip_(size_t(width_ * WindowHeight)),
          window_(platform::kScreenBytes),
          base_(V_Base_Screen) {
        V_Base_Screen = window_.data();
        RangeInk = Brightest(Palette, 0);
    }
    ~LevelStrips() { V_Base_Screen = base_; }
    LevelStrips(const LevelStrips&) = delete;
    LevelStrips& operator=(const LevelStrips&) = delete;

    Longint Width() const { return width_; }
    Longint Height() const { return height_; }

    // Row y of the picture; the rows of one strip stay valid until a row of another is asked for.
    const Byte* Row(Longint y) {
        // Row 200 lies in the strip that starts at 192, as its row 8. Asking in ascending order
        // composes each strip once; going back composes the earlier one again.
        const Longint top = y - y % WindowHeight;
        if (top != top_) Compose(top);
        return &strip_[size_t((y - top) * width_)];
    }

private:
    void Compose(Longint top) {
        top_ = top;
        const Longint height = std::min(WindowHeight, height_ - top);
        for (Longint x = 0; x < width_; x += WindowWidth) {
            ComposeWindow(x, top);
            // The last window is cut to the picture: a level 480 pixels wide takes 320 columns at
            // x = 0 and 160 at x = 320.
            const Longint width = std::min(WindowWidth, width_ - x);
            for (Longint r = 0; r < height; ++r)
                std::copy_n(&window_[size_t(r * ScreenWidth)], width, &strip_[size_t(r * width_ + x)]);
        }
    }

    void ComposeWindow(Longint x, Longint y) {
        // Without this, pixels of the previous window would show wherever no layer paints.
        std::memset(window_.data(), 0, window_.size());
        WindowX = x;
        WindowY = y;
        // Windows start on whole tiles (multiples of 320 and 192), so 20 x 12 tiles fill them
        // exactly, with no partial tile at the edges.
        Draw_Layers<WindowColumns, WindowRows>({0, 0, x, y, 1, &GameStyles, DrawEntities});
    }

    const RenderedLayers layers_;
    // Must stay declared ahead of strip_, whose size is computed from width_.
    const Longint width_, height_;
    std::vector<Byte> strip_;
    std::vector<Byte> window_;
    Byte* const base_;
    // No strip starts at -1, so the first Row call composes.
    Longint top_ = -1;
};

// The view window at the camera, as the game composes it in its scratch
// screen: 19 x 11 tiles from ViewMargin pixels in.
constexpr Longint ViewMargin = 16;
std::vector<Byte> ComposeView(TCamera Camera) {
    std::vector<Byte> window(platform::kScreenBytes, 0);
    Byte* const base = V_Base_Screen;
    V_Base_Screen = window.data();
    // The camera's pixel is drawn at ViewMargin, so the buffer's left edge shows level pixel 84
    // when Camera.X is 100.
    WindowX = Camera.X - ViewMargin;
    WindowY = Camera.Y - ViewMargin;
    // One tile more each way than the 288 x 160 view, which keeps it covered when scrolling shifts
    // the grid by up to 15 pixels.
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
    // Rounded to nearest: Width 100 gives 16144 / 288 = 56. The minimum of 1 keeps the divisor
    // below from being zero.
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
    LevelStrips strips(Only, Palette);
    IndexedPicture picture;
    picture.Palette = Palette;
    picture.Width = strips.Width();
    picture.Height = strips.Height();
    picture.Pixels.resize(size_t(picture.Width * picture.Height));
    for (Longint y = 0; y < picture.Height; ++y)
        std::copy_n(strips.Row(y), picture.Width, &picture.Pixels[size_t(y * picture.Width)]);
    return picture;
}

std::vector<Byte> Render_Level_Png(PEbene Only, const TColor& Palette) {
    LevelStrips strips(Only, Palette);
    return Picture_Png([&](int y) { return strips.Row(y); }, strips.Width(), strips.Height(), Palette, false);
}
