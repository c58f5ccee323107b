/*
 * Binds SDL2 at run time: one dlsym per name in the function list fills the caller's table, which
 * is complete only when the result is true.
 */
#include "plotter/graphics/sdllibrary.h"

#include <dlfcn.h>

namespace tavo {

bool loadSdlLibrary(SdlLibrary& sdl, std::string& whyNot) {
  // RTLD_NOW resolves undefined functions here, so a missing one fails this call, not a later SDL
  // call.
  void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    whyNot = std::string("SDL2 cannot be loaded (") + ::dlerror() + "); install libsdl2-2.0-0";
    return false;
  }
  bool complete = true;
// For SetHint this looks up "SDL_SetHint"; a miss leaves null and clears the flag for good.
#define TAVO_SDL_FIND(name)                                                        \
  sdl.name = reinterpret_cast<decltype(sdl.name)>(::dlsym(library, "SDL_" #name)); \
  complete = complete && sdl.name != nullptr;
  TAVO_SDL_FUNCTIONS(TAVO_SDL_FIND)
#undef TAVO_SDL_FIND
  if (!complete) whyNot = "the SDL2 library found is too old (it lacks SDL_GetTicks64)";
  return complete;
}

}  // namespace tavo
