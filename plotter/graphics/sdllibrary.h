#pragma once
// SDL, opened only when a window is wanted. Linking it would map its dozens of libraries into
// every run, the PNG form's too, where that loading is most of the fixed cost of a plot.

#include <SDL.h>

#include <string>

namespace tavo {

// clang-format does not settle on a layout for this list: it is kept as written.
// clang-format off
#define TAVO_SDL_FUNCTIONS(X)                                                             \
  X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(Quit) X(GetError)                        \
  X(GetCurrentVideoDriver) X(GetDesktopDisplayMode) X(CreateWindow) X(DestroyWindow)      \
  X(ShowWindow) X(RaiseWindow) X(CreateRenderer) X(DestroyRenderer)                       \
  X(RenderSetLogicalSize) X(SetRenderDrawColor) X(RenderClear) X(RenderCopy)              \
  X(RenderPresent) X(CreateTexture) X(DestroyTexture) X(UpdateTexture) X(PollEvent)       \
  X(WaitEvent) X(GetTicks64)
// clang-format on

// The SDL functions the window uses, by their names without the "SDL_" prefix.
struct SdlLibrary {
// The name is pasted into SDL's, where no parentheses can go.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TAVO_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
  TAVO_SDL_FUNCTIONS(TAVO_SDL_POINTER)
#undef TAVO_SDL_POINTER
};

// Opens the SDL library and finds its functions; false, with the reason, when it cannot. The
// library stays loaded to the end of the program.
bool loadSdlLibrary(SdlLibrary& sdl, std::string& whyNot);

}  // namespace tavo
