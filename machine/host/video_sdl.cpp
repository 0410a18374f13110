// MACHINE_VIDEO=window: an SDL2 window on a thread of its own. It shows the
// latest completed frame, taken up at most once per display refresh (70 Hz),
// scaled nearest-neighbour into the largest rectangle of the frame's aspect
// ratio. Between refreshes the thread polls for events every few
// milliseconds: blocking in SDL_WaitEventTimeout would have SDL wake the
// thread through a second X connection, whose message can reach the server
// after the window is gone (an X error that ends the program). A key press is
// a key for the program; closing the window presses a key and hides the window
// until the program ends.
//
// With the real clock the program is paced as by a card whose frame is not
// yet on the screen: a frame completed while the previous one still waits for
// its refresh waits until the window has taken that one. So a program that
// draws faster than the display refreshes draws one frame per refresh, each
// shown at the refresh after the moment it names, and sleeps in between.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "machine/host/video_backends.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace machine {

namespace {

constexpr int initial_width = 960;
constexpr int initial_height = 720;
// How long a key pressed between two refreshes may wait to be read.
constexpr std::chrono::milliseconds max_key_delay{4};

class SdlWindow final : public VideoOutput {
public:
    SdlWindow(std::function<void(uint8_t)> key_pressed, bool pace)
        : key_pressed_(std::move(key_pressed)), pace_(pace)
    {
    }

    ~SdlWindow() override
    {
        std::string error;
        finish(error);
    }

    // Starts the window thread; false with `error` when SDL cannot open a window.
    bool open(std::string& error)
    {
        std::promise<std::string> opened;
        auto result = opened.get_future();
        thread_ = std::thread([this, &opened] { run(opened); });
        error = result.get();
        if (!error.empty()) {
            thread_.join();
            return false;
        }
        return true;
    }

    // Every frame: the last one before a pause (a closing picture) must show.
    bool wants_frame() override { return true; }

    bool show(VideoFrame& frame, std::string&) override
    {
        std::unique_lock lock(mutex_);
        if (pace_)
            taken_.wait(lock, [this] { return !fresh_ || shown_no_more_; });
        std::swap(pending_, frame); // the card gets back an older picture to overwrite
        fresh_ = true;
        return true;
    }

    bool finish(std::string&) override
    {
        stop_showing();
        stopping_.store(true, std::memory_order_release);
        if (thread_.joinable())
            thread_.join();
        return true;
    }

private:
    void run(std::promise<std::string>& opened)
    {
#if defined(__SANITIZE_ADDRESS__)
        // SDL's video drivers keep allocations past exit (a desktop-bus
        // connection, per-thread loader buffers): not leaks of this program.
        __lsan_disable();
#endif
        // Ctrl-C keeps its usual meaning; SDL would turn it into a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            opened.set_value(std::string("cannot open a window: ") + SDL_GetError());
            stop_showing();
            return;
        }
        // Without a display SDL falls back to drivers that show nothing; a
        // window nobody can see is a failure unless SDL_VIDEODRIVER asked for it.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(chosen && driver == chosen)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            stop_showing();
            opened.set_value("cannot open a window: no display (set DISPLAY, or MACHINE_VIDEO=none)");
            return;
        }
        const std::string title = std::string(program_invocation_short_name) + " on the emulated PC";
        SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              initial_width, initial_height, SDL_WINDOW_RESIZABLE);
        // SDL's own scaler: a 2D copy per refresh needs no GPU, and without one
        // (a virtual display) OpenGL's software rasteriser costs far more.
        SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        if (!renderer) {
            stop_showing();
            opened.set_value(std::string("cannot open a window: ") + SDL_GetError());
            if (window)
                SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return;
        }
        opened.set_value(std::string());
        loop(window, renderer);
        stop_showing();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // With no other part of SDL in use, release what it keeps process-wide
        // (hints, its desktop-bus connection).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
            SDL_Quit();
    }

    void loop(SDL_Window* window, SDL_Renderer* renderer)
    {
        using clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / refresh_hz));
        SDL_Texture* texture = nullptr;
        VideoFrame shown;
        bool dirty = true;
        bool closed = false;
        auto next_refresh = clock::now();

        while (!stopping_.load(std::memory_order_acquire)) {
            for (SDL_Event event; SDL_PollEvent(&event);) {
                if (handle(event, closed)) {
                    closed = true;
                    SDL_HideWindow(window);
                    stop_showing(); // nothing more is shown: the program need not wait
                }
                if (event.type == SDL_WINDOWEVENT)
                    dirty = true;
            }
            const auto now = clock::now();
            if (now < next_refresh) {
                std::this_thread::sleep_until(std::min(next_refresh, now + max_key_delay));
                continue;
            }
            next_refresh = std::max(next_refresh + period, now);
            {
                std::lock_guard lock(mutex_);
                if (fresh_) {
                    // A program redraws its picture at every refresh while the
                    // picture itself changes less often: the same one is not drawn again.
                    if (!same_picture(shown, pending_))
                        dirty = true;
                    std::swap(shown, pending_);
                    fresh_ = false;
                }
            }
            taken_.notify_one();
            if (dirty && !closed && shown.width > 0) {
                texture = upload(renderer, texture, shown);
                draw(renderer, texture, shown.aspect);
                dirty = false;
            }
        }
        if (texture)
            SDL_DestroyTexture(texture);
    }

    // True for the close request; keys go to the program.
    bool handle(const SDL_Event& event, bool closed)
    {
        if (event.type == SDL_KEYDOWN && !event.key.repeat && !modifier(event.key.keysym.scancode)) {
            key_pressed_(character_of(event.key.keysym.sym));
        } else if (event.type == SDL_QUIT && !closed) {
            key_pressed_(escape_key);
            return true;
        }
        return false;
    }

    // Shift, Ctrl, Alt and the lock keys type nothing alone: as for the BIOS,
    // they are no key for the program (Shift and = is the = key).
    static bool modifier(SDL_Scancode code)
    {
        return (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) || code == SDL_SCANCODE_CAPSLOCK ||
               code == SDL_SCANCODE_NUMLOCKCLEAR || code == SDL_SCANCODE_SCROLLLOCK || code == SDL_SCANCODE_MODE;
    }

    // The character a key types on a plain keyboard; keys without one (arrows,
    // function keys) and closing the window read as Escape.
    static constexpr uint8_t escape_key = 0x1B;
    static uint8_t character_of(SDL_Keycode key)
    {
        switch (key) {
        case SDLK_KP_PLUS: return '+';
        case SDLK_KP_MINUS: return '-';
        case SDLK_KP_ENTER: return '\r';
        default: return key > 0 && key < 0x80 ? static_cast<uint8_t>(key) : escape_key;
        }
    }

    static bool same_picture(const VideoFrame& a, const VideoFrame& b)
    {
        return a.width == b.width && a.height == b.height && a.aspect == b.aspect && a.pixels == b.pixels;
    }

    static SDL_Texture* upload(SDL_Renderer* renderer, SDL_Texture* texture, const VideoFrame& frame)
    {
        int width = 0, height = 0;
        if (texture)
            SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
        if (!texture || width != frame.width || height != frame.height) {
            if (texture)
                SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                        frame.height);
            if (!texture)
                return nullptr;
        }
        SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), frame.width * 4);
        return texture;
    }

    static void draw(SDL_Renderer* renderer, SDL_Texture* texture, double aspect)
    {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer, &width, &height);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (texture && width > 0 && height > 0) {
            int w = width, h = int(width / aspect + 0.5);
            if (h > height) {
                h = height;
                w = int(height * aspect + 0.5);
            }
            const SDL_Rect target{(width - w) / 2, (height - h) / 2, w, h};
            SDL_RenderCopy(renderer, texture, nullptr, &target);
        }
        SDL_RenderPresent(renderer);
    }

    // The program no longer waits for refreshes (the window closed or failed).
    void stop_showing()
    {
        {
            std::lock_guard lock(mutex_);
            shown_no_more_ = true;
        }
        taken_.notify_one();
    }

    std::function<void(uint8_t)> key_pressed_;
    const bool pace_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable taken_; // the window took the pending frame
    VideoFrame pending_;
    bool fresh_ = false;
    bool shown_no_more_ = false;
};

} // namespace

std::unique_ptr<VideoOutput> make_sdl_output(std::function<void(uint8_t)> key_pressed, bool pace, std::string& error)
{
    auto window = std::make_unique<SdlWindow>(std::move(key_pressed), pace);
    if (!window->open(error))
        return nullptr;
    return window;
}

} // namespace machine
