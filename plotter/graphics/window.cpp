#include "plotter/graphics/window.h"

#include <strings.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/sdllibrary.h"
#include "shared/palette.h"

namespace tavo {

namespace {

// The picture fills a 4:3 frame, as the 640 x 350 screen filled the monitor it was made for.
constexpr int shapeWidth = 640;
constexpr int shapeHeight = 480;
constexpr std::uint64_t framePeriodMs = 16;
constexpr std::uint64_t pollPeriodMs = 2;

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// Whether the user named this driver in SDL_VIDEODRIVER (a comma-separated list).
bool userAskedFor(const std::string& driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked == nullptr) return false;
  std::string list = asked;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (::strcasecmp(list.substr(start, comma - start).c_str(), driver.c_str()) == 0) return true;
    start = comma + 1;
  }
  return false;
}

std::uint32_t argbOf(const Rgb& colour) {
  return 0xFF000000u | static_cast<std::uint32_t>(colour.red) << 16 |
         static_cast<std::uint32_t>(colour.green) << 8 | colour.blue;
}

}  // namespace

struct GraphicsWindow::State {
  SdlLibrary sdl;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  const Framebuffer* frame = nullptr;
  std::vector<std::uint32_t> argb = std::vector<std::uint32_t>(frameWidth * frameHeight, 0);
  std::uint64_t lastPresentMs = 0;
  std::uint64_t lastPollMs = 0;
  WindowEvent pending = WindowEvent::none;

  ~State() {
    if (texture != nullptr) sdl.DestroyTexture(texture);
    if (renderer != nullptr) sdl.DestroyRenderer(renderer);
    if (window != nullptr) sdl.DestroyWindow(window);
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    sdl.Quit();
  }
};

GraphicsWindow::GraphicsWindow(std::unique_ptr<State> state) : state_(std::move(state)) {}

GraphicsWindow::~GraphicsWindow() = default;

const SdlLibrary& GraphicsWindow::sdl() const { return state_->sdl; }

std::unique_ptr<GraphicsWindow> GraphicsWindow::start(std::string& whyNot) {
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
    whyNot = "no graphics display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  SdlLibrary sdl;
  if (!loadSdlLibrary(sdl, whyNot)) return nullptr;
  // The program ends through its own paths; SDL must not take SIGINT and SIGTERM from it.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Unasked, SDL tries every driver it has and ends on its invisible offscreen one; the desktop
  // the environment names is the one to use.
  if (!isSet("SDL_VIDEODRIVER")) {
    sdl.SetHint(SDL_HINT_VIDEODRIVER, isSet("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
  }
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNot = std::string("no graphics display (") + sdl.GetError() + ")";
    return nullptr;
  }
  const char* driverName = sdl.GetCurrentVideoDriver();
  const std::string driver = driverName != nullptr ? driverName : "";
  if ((driver == "offscreen" || driver == "dummy") && !userAskedFor(driver)) {
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    sdl.Quit();
    whyNot = "no graphics display (only SDL's invisible " + driver + " video driver is at hand)";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->sdl = sdl;
  return std::unique_ptr<GraphicsWindow>(new GraphicsWindow(std::move(state)));
}

void GraphicsWindow::open(const Framebuffer& frame) {
  State& state = *state_;
  state.frame = &frame;
  SDL_DisplayMode desktop{};
  const bool roomy =
      sdl().GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w >= 1100 && desktop.h >= 850;
  const int scale = roomy ? 3 : 2;
  state.window = sdl().CreateWindow(
      "TAVOSTAT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shapeWidth * scale / 2,
      shapeHeight * scale / 2, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (state.window == nullptr) throw WindowError(sdl().GetError());
  state.renderer = sdl().CreateRenderer(state.window, -1, 0);
  if (state.renderer == nullptr) throw WindowError(sdl().GetError());
  // Whole screen pixels, never blurred: nearest-neighbour scaling.
  sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  sdl().RenderSetLogicalSize(state.renderer, shapeWidth, shapeHeight);
  state.texture = sdl().CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
  if (state.texture == nullptr) throw WindowError(sdl().GetError());
  // Shown only now: making the renderer may replace the window by one of another kind, and
  // nobody should see (or send keys to) the one that goes away.
  present();
  sdl().ShowWindow(state.window);
  sdl().RaiseWindow(state.window);
  present();
}

void GraphicsWindow::present() {
  State& state = *state_;
  const std::vector<std::uint8_t>& pixels = state.frame->pixels();
  for (std::size_t at = 0; at < pixels.size(); ++at) state.argb[at] = argbOf(palette[pixels[at]]);
  sdl().UpdateTexture(state.texture, nullptr, state.argb.data(), frameWidth * 4);
  sdl().SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
  sdl().RenderClear(state.renderer);
  sdl().RenderCopy(state.renderer, state.texture, nullptr, nullptr);
  sdl().RenderPresent(state.renderer);
  state.lastPresentMs = sdl().GetTicks64();
}

WindowEvent GraphicsWindow::note(const SDL_Event& event) {
  WindowEvent found = WindowEvent::none;
  if (event.type == SDL_QUIT ||
      (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
    found = WindowEvent::closed;
  } else if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
    found = event.key.keysym.sym == SDLK_F1 ? WindowEvent::f1 : WindowEvent::otherKey;
  }
  // F1 and closing end at once; they outrank a key that only waits for the end of the plot.
  WindowEvent& pending = state_->pending;
  if (found != WindowEvent::none &&
      (pending == WindowEvent::none || pending == WindowEvent::otherKey)) {
    pending = found;
  }
  return pending;
}

WindowEvent GraphicsWindow::handlePendingEvents() {
  SDL_Event event;
  while (sdl().PollEvent(&event) != 0) note(event);
  return state_->pending;
}

WindowEvent GraphicsWindow::pollWhileDrawing() {
  State& state = *state_;
  const std::uint64_t now = sdl().GetTicks64();
  if (now - state.lastPollMs >= pollPeriodMs) {
    state.lastPollMs = now;
    handlePendingEvents();
    if (now - state.lastPresentMs >= framePeriodMs) present();
  }
  return state.pending;
}

WindowEvent GraphicsWindow::waitForKey() {
  present();
  while (handlePendingEvents() == WindowEvent::none) {
    SDL_Event event;
    if (sdl().WaitEvent(&event) == 0) return WindowEvent::closed;
    note(event);
    // A resized or uncovered window needs the picture again.
    if (event.type == SDL_WINDOWEVENT) present();
  }
  return state_->pending;
}

}  // namespace tavo
