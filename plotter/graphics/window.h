#pragma once
// The graphics screen on the desktop: a resizable window that shows the framebuffer in the
// 4:3 shape of the monitor it was made for, and the keys pressed in it. The only part of the
// program that knows SDL.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

union SDL_Event;

namespace tavo {

class Framebuffer;
struct SdlLibrary;

enum class WindowEvent { none, f1, otherKey, closed };

// The system's refusal to make the window, in its own words.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GraphicsWindow {
 public:
  // Starts the video system, or says in one sentence why no window can be shown: no desktop
  // to show it on, or only SDL's invisible offscreen or dummy driver, whose window nobody
  // could see or give a key to. Decided before anything is asked.
  static std::unique_ptr<GraphicsWindow> start(std::string& whyNot);

  ~GraphicsWindow();
  GraphicsWindow(const GraphicsWindow&) = delete;
  GraphicsWindow& operator=(const GraphicsWindow&) = delete;

  // Opens the window, showing `frame` from now on; Failure-free, a refusal is a WindowError.
  void open(const Framebuffer& frame);

  // Called often while drawing: shows the picture so far now and then, and gives the first
  // key or close request that came in.
  WindowEvent pollWhileDrawing();

  // Shows the finished picture and waits for a key (F1 among them) or for the window to close.
  WindowEvent waitForKey();

 private:
  struct State;
  explicit GraphicsWindow(std::unique_ptr<State> state);
  const SdlLibrary& sdl() const;
  void present();
  WindowEvent handlePendingEvents();
  WindowEvent note(const ::SDL_Event& event);

  std::unique_ptr<State> state_;
};

}  // namespace tavo
