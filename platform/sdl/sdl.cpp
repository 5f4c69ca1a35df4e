// The SDL machine: a 4:3 window in graphics mode, keyboard, mouse, speaker.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/keymap.h"
#include "platform/present.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/sdl/sdl_x11.h"

namespace platform::detail {
namespace {

constexpr int kAspectWidth = 320, kAspectHeight = 240;
constexpr int kAudioRate = 44100;
constexpr Sint16 kToneAmplitude = 4000;
constexpr uint64_t kJoystickPoll = 8;  // ms

// Runs fn with stderr sent to /dev/null; its result.
template <class Fn> auto without_stderr(Fn fn) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
    const auto result = fn();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

class Sdl final : public Backend {
public:
    explicit Sdl(const Options& options)
        : scale_(options.scale),
          fullscreen_(options.fullscreen),
          title_(options.title),
          pads_([this](Key key, bool down, bool repeat) { pad_key(key, down, repeat); }, deliver_chars,
                display_key_repeat()) {
        SDL_StartTextInput();
        // Without controller support the keyboard is enough.
        without_stderr([] { return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); });
    }

    ~Sdl() override {
        pads_.close();
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);
        close_window();
        SDL_Quit();
    }

    bool headless() const override { return false; }

    void mode_changed(Byte mode) override {
        if (mode == kModeGraphics) {
            open_window();
        } else {
            close_window();
        }
    }

    void present(bool force) override {
        if (pacing_.due(SDL_GetTicks64(), force, screen(), palette())) draw();
    }

    bool wait_for_input(uint64_t deadline) override {
        SDL_Event event;
        uint64_t wait = std::min<uint64_t>(500, deadline - std::min(deadline, ticks()));
        if (const std::optional<uint64_t> repeat = pads_.next_repeat())
            wait = std::min(wait, *repeat - std::min(*repeat, SDL_GetTicks64()));
        if (wait_event(event, pacing_.until_held(wait, SDL_GetTicks64()))) handle(event);
        show_pending_frame();
        take_events();
        return true;
    }

    // Sleeps (never spins) until the deadline, showing a held-back frame on the way.
    void wait_until(uint64_t deadline, bool take_input) override {
        for (uint64_t now = ticks(); now < deadline; now = ticks()) {
            SDL_Delay(Uint32(pacing_.until_held(deadline - now, SDL_GetTicks64())));
            show_pending_frame();
        }
        if (take_input) take_events();
    }

    uint64_t ticks() override { return SDL_GetTicks64() - start_; }

    void tone(Word hz) override {
        if (hz != 0 && !audio_tried_) open_audio();
        frequency_ = hz;
    }

    void capture_mouse(bool on) override {
        const bool capture = on && window_ && focused_;
        if (capture == captured_) return;
        captured_ = capture;
        SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
    }

private:
    // An event within timeout ms. A plugged-in joystick has to be polled: SDL
    // would do that every millisecond, this every kJoystickPoll.
    static bool wait_event(SDL_Event& event, uint64_t timeout) {
        if (SDL_NumJoysticks() == 0) return SDL_WaitEventTimeout(&event, int(timeout)) != 0;
        for (const uint64_t end = SDL_GetTicks64() + timeout;;) {
            if (SDL_PollEvent(&event)) return true;
            const uint64_t now = SDL_GetTicks64();
            if (now >= end) return false;
            SDL_Delay(Uint32(std::min<uint64_t>(kJoystickPoll, end - now)));
        }
    }

    void show_pending_frame() {
        if (pacing_.held_due(SDL_GetTicks64())) draw();
    }

    // With a GPU the renderer scales the 320 x 200 texture; where pixels are
    // made on the CPU the window's surface gets them in one pass (draw_surface).
    void open_window() {
        if (window_) return;
        const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kAspectWidth * scale_, kAspectHeight * scale_, flags);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // The window's own surface, not one SDL emulates with a renderer.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (window_ && !drawn_on_cpu_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ && renders_on_cpu(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            drawn_on_cpu_ = true;  // the later windows' choice
        }
        if (window_ && !renderer_ && !xrgb_surface()) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) {  // XRGB like a window surface, so a software copy need not convert
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                         kScreenHeight);
        }
        const bool shown = renderer_ ? texture_ != nullptr : window_ && xrgb_surface();
        if (!shown) {
            std::fprintf(stderr, "Fenster nicht verfügbar: %s\n", SDL_GetError());
            close_window();
            return;
        }
        focused_ = true;
        pacing_.repaint();
        draw();
    }

    // True for SDL's software renderer, and for a GL renderer whose GL_RENDERER
    // names a software rasteriser unless SDL_RENDER_DRIVER chose it.
    static bool renders_on_cpu(SDL_Renderer* renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
        if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
        return !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && SDL_strncmp(info.name, "opengl", 6) == 0 && gl_on_cpu();
    }

    // True when the current GL context's GL_RENDERER names a software rasteriser.
    static bool gl_on_cpu() {
        using GetString = const GLubyte*(APIENTRY*)(GLenum);
        const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const auto* name = get_string ? reinterpret_cast<const char*>(get_string(GL_RENDERER)) : nullptr;
        if (!name) return false;
        for (const char* rasteriser : {"llvmpipe", "softpipe", "software"}) {
            if (SDL_strcasestr(name, rasteriser)) return true;
        }
        return false;
    }

    // The window's surface when its pixels are 32-bit XRGB, as the pass writes them.
    SDL_Surface* xrgb_surface() const {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return nullptr;
        const SDL_PixelFormat& format = *surface->format;
        const bool xrgb = format.BytesPerPixel == 4 && format.Rmask == 0xFF0000 && format.Gmask == 0xFF00 &&
                          format.Bmask == 0xFF;
        return xrgb ? surface : nullptr;
    }

    void close_window() {
        capture_mouse(false);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    // The 4:3 picture inside an area of the given size, letterboxed.
    static SDL_Rect letterbox(int width, int height) {
        if (width * kAspectHeight > height * kAspectWidth) {
            const int w = height * kAspectWidth / kAspectHeight;
            return {(width - w) / 2, 0, w, height};
        }
        const int h = width * kAspectHeight / kAspectWidth;
        return {0, (height - h) / 2, width, h};
    }

    void draw() {
        if (!pacing_.take(screen(), palette(), SDL_GetTicks64()) || !window_) return;
        build_argb_lut(palette(), lut_);
        if (texture_) {
            draw_texture();
        } else {
            draw_surface();
        }
    }

    void draw_texture() {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        screen_to_argb(screen(), lut_, static_cast<uint32_t*>(pixels), pitch / 4);
        SDL_UnlockTexture(texture_);
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const SDL_Rect target = letterbox(width, height);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        const std::array<SDL_Rect, 4> bars = bars_around(target, width, height);
        SDL_RenderFillRects(renderer_, bars.data(), int(bars.size()));
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }

    // Every pixel of the window written here, scaled as the renderer would; SDL only shows them.
    void draw_surface() {
        SDL_Surface* surface = xrgb_surface();
        if (!surface) return;
        const SDL_Rect target = letterbox(surface->w, surface->h);
        const std::array<SDL_Rect, 4> bars = bars_around(target, surface->w, surface->h);
        SDL_FillRects(surface, bars.data(), int(bars.size()), SDL_MapRGB(surface->format, 0, 0, 0));
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        auto* corner = static_cast<Uint8*>(surface->pixels) + target.y * surface->pitch + target.x * 4;
        screen_to_scaled_argb(screen(), lut_, reinterpret_cast<uint32_t*>(corner), surface->pitch / 4, target.w,
                              target.h);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window_);
    }

    // Where the picture does not reach: the output is covered without clearing it all.
    static std::array<SDL_Rect, 4> bars_around(const SDL_Rect& picture, int width, int height) {
        const int right = picture.x + picture.w, bottom = picture.y + picture.h;
        return {SDL_Rect{0, 0, picture.x, height},
                {right, 0, width - right, height},
                {0, 0, width, picture.y},
                {0, bottom, width, height - bottom}};
    }

    void take_events() {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
        pads_.repeat(SDL_GetTicks64());
    }

    void handle(const SDL_Event& event) {
        if (replaying() && is_input(event)) {
            if (event.type != SDL_KEYDOWN) return;
            const Key key = platform_key(event.key.keysym.scancode);
            if (key == Key::Escape && (event.key.keysym.mod & KMOD_SHIFT) != 0) end_replay();
            if (!backend_key(key)) return;
        }
        pads_.handle(event, SDL_GetTicks64(), awaiting_character());
        switch (event.type) {
            case SDL_QUIT: request_quit(); break;
            case SDL_WINDOWEVENT: handle_window(event.window); break;
            case SDL_KEYDOWN: key_down(event.key); break;
            case SDL_KEYUP: key_up(platform_key(event.key.keysym.scancode)); break;
            case SDL_TEXTINPUT: deliver_chars(utf8_to_cp437(event.text.text)); break;
            case SDL_MOUSEMOTION:
                if (captured_) mouse_motion(event.motion.xrel, event.motion.yrel);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: mouse_button(event.button); break;
            case SDL_SYSWMEVENT:
                if (destroyed_under_us(event, window_)) lose_window("Das Fenster wurde zerstört");
                break;
            default: break;
        }
    }

    static bool is_input(const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_TEXTINPUT:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: return true;
            default: return Pads::is_input(event);
        }
    }

    void handle_window(const SDL_WindowEvent& event) {
        switch (event.event) {
            case SDL_WINDOWEVENT_CLOSE: request_quit(); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focused_ = false;
                capture_mouse(false);
                pads_.release_all();
                buttons_ = 0;
                if (!replaying()) deliver_mouse_buttons(0);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                pacing_.repaint();
                present(true);
                break;
            default: break;
        }
    }

    // F11 and F12 belong to the window.
    static bool backend_key(Key key) { return key == Key::F11 || key == Key::F12; }

    void key_down(const SDL_KeyboardEvent& event) {
        press_key(platform_key(event.keysym.scancode), event.keysym.mod, event.repeat != 0, false,
                  char32_t(event.keysym.sym));
    }

    // A key going down, or repeating: the window's own keys act, the others
    // send their make code and the characters they type (printable ones
    // only when no text input types them; with Ctrl the letter the layout
    // puts on the key, when it is one).
    void press_key(Key key, Uint16 mod, bool repeat, bool printable, char32_t layout_symbol = 0) {
        if (backend_key(key)) {
            if (repeat) return;
            if (key == Key::F11) toggle_fullscreen();
            if (key == Key::F12) take_screenshot();
            return;
        }
        const KeyState state{(mod & KMOD_SHIFT) != 0, (mod & KMOD_NUM) != 0, (mod & KMOD_CTRL) != 0};
        deliver_key_bytes(make_bytes(key));
        deliver_chars(key_chars(key, state, printable, layout_symbol));
    }

    static void key_up(Key key) {
        if (!backend_key(key)) deliver_key_bytes(break_bytes(key));
    }

    // A controller's key: as the keyboard's, with the keyboard's modifiers.
    void pad_key(Key key, bool down, bool repeat) {
        if (down) {
            press_key(key, Uint16(SDL_GetModState()), repeat, true);
        } else {
            key_up(key);
        }
    }

    void toggle_fullscreen() {
        fullscreen_ = !fullscreen_;
        if (window_) SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        pacing_.repaint();
        present(true);
    }

    // Window motion to screen pixels, keeping the fractions.
    void mouse_motion(int xrel, int yrel) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        const SDL_Rect picture = letterbox(width, height);
        if (picture.w <= 0 || picture.h <= 0) return;
        motion_x_ += double(xrel) * kScreenWidth / picture.w;
        motion_y_ += double(yrel) * kScreenHeight / picture.h;
        const int dx = int(std::trunc(motion_x_)), dy = int(std::trunc(motion_y_));
        motion_x_ -= dx;
        motion_y_ -= dy;
        deliver_mouse_motion(dx, dy);
    }

    void mouse_button(const SDL_MouseButtonEvent& event) {
        int bit = 0;
        if (event.button == SDL_BUTTON_LEFT) bit = 1;
        if (event.button == SDL_BUTTON_RIGHT) bit = 2;
        if (event.button == SDL_BUTTON_MIDDLE) bit = 4;
        buttons_ = event.state == SDL_PRESSED ? (buttons_ | bit) : (buttons_ & ~bit);
        deliver_mouse_buttons(buttons_);
    }

    // Without a sound device the audio libraries report at length on stderr:
    // they are heard only through the one line here.
    void open_audio() {
        audio_tried_ = true;
        audio_ = without_stderr([this] { return open_audio_device(); });
        if (audio_ != 0)
            SDL_PauseAudioDevice(audio_, 0);
        else
            std::fprintf(stderr, "Kein Tonausgang gefunden: es geht ohne Ton weiter (%s).\n", SDL_GetError());
    }

    SDL_AudioDeviceID open_audio_device() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &Sdl::fill_audio;
        want.userdata = this;
        return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }

    // A square wave at the speaker's frequency; silence at 0.
    static void fill_audio(void* self, Uint8* stream, int bytes) {
        auto& sdl = *static_cast<Sdl*>(self);
        auto* samples = reinterpret_cast<Sint16*>(stream);
        const Word hz = sdl.frequency_;
        for (int i = 0; i < bytes / 2; ++i) {
            if (hz == 0) {
                samples[i] = 0;
                continue;
            }
            sdl.phase_ += double(hz) / kAudioRate;
            sdl.phase_ -= std::floor(sdl.phase_);
            samples[i] = sdl.phase_ < 0.5 ? kToneAmplitude : Sint16(-kToneAmplitude);
        }
    }

    int scale_;
    bool fullscreen_;
    std::string title_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool drawn_on_cpu_ = false;
    uint32_t lut_[256] = {};
    uint64_t start_ = SDL_GetTicks64();
    FramePacing pacing_;
    bool focused_ = false;
    bool captured_ = false;
    int buttons_ = 0;
    double motion_x_ = 0, motion_y_ = 0;
    bool audio_tried_ = false;
    SDL_AudioDeviceID audio_ = 0;
    std::atomic<Word> frequency_{0};
    double phase_ = 0;
    Pads pads_;
};

}  // namespace

// A display the user can see: SDL's stand-ins without one count only when
// asked for by name.
bool visible_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool stand_in = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    return !stand_in || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

std::unique_ptr<Backend> make_sdl(const Options& options) {
    watch_x11_display();
    // Without a display the window systems' libraries report at length on stderr;
    // the caller says it in one line.
    if (without_stderr([] { return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }) != 0) return nullptr;
    if (!visible_display()) {
        SDL_Quit();
        return nullptr;
    }
    take_x11_events();
    return std::make_unique<Sdl>(options);
}

}  // namespace platform::detail
