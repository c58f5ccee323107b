#include "plotter/program.h"

#include <termios.h>
#include <unistd.h>

#include <memory>
#include <ostream>

#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/png.h"
#include "plotter/graphics/window.h"
#include "plotter/plot.h"
#include "plotter/statlog.h"
#include "shared/console/lineconsole.h"
#include "shared/failures.h"

namespace tavo {

namespace {

constexpr const char* pngForm = "tavostat --png OUT.png LOG";

int writePngPlot(const std::string& pngPath, const std::string& logPath, std::ostream& errors) {
  try {
    const Font font = loadFont(defaultFontPath);
    const std::uint64_t records = countRecords(logPath);
    Framebuffer frame;
    drawPlot(frame, font, logPath, records, PlotDisplay{});
    writePng(pngPath, frame);
  } catch (const Failure& failure) {
    errors << failureText(failure.code()) << '\n';
    return 1;
  } catch (const FontError& error) {
    errors << "tavostat: " << error.what() << '\n';
    return 1;
  }
  return 0;
}

// Steps 1 to 4: the questions on the text console, and the first pass over the log.
struct LogToPlot {
  std::string path;
  std::uint64_t records = 0;
};

LogToPlot askForLog(LineConsole& console, std::ostream& output) {
  console.lineEnd();
  console.write("TAVOSTAT");
  console.lineEnd();
  console.lineEnd();
  console.write("Skriv inn filnavn: ");
  LogToPlot log;
  log.path = console.readLine();
  console.write("Bearbeider...");
  // Shown while the log is read, not only when the program ends.
  output.flush();
  log.records = countRecords(log.path);
  return log;
}

// Keys typed into the terminal while the window had the attention would otherwise reach the
// shell after the program ends.
void flushTerminalInput() {
  if (::isatty(STDIN_FILENO) != 0) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void showPlot(GraphicsWindow& window, const Font& font, const LogToPlot& log) {
  Framebuffer frame;
  window.open(frame);
  PlotDisplay display;
  display.f1Pressed = [&window] {
    const WindowEvent event = window.pollWhileDrawing();
    return event == WindowEvent::f1 || event == WindowEvent::closed;
  };
  if (drawPlot(frame, font, log.path, log.records, display) == PlotEnd::finished) {
    window.waitForKey();
  }
}

int plotInWindow(std::istream& input, std::ostream& output, std::ostream& errors) {
  std::string whyNot;
  std::unique_ptr<GraphicsWindow> window = GraphicsWindow::start(whyNot);
  if (!window) {
    errors << "tavostat: " << whyNot << "; " << pngForm << " writes the plot to a file instead\n";
    return 1;
  }
  LineConsole console(input, output);
  try {
    const Font font = loadFont(defaultFontPath);
    const LogToPlot log = askForLog(console, output);
    showPlot(*window, font, log);
  } catch (const Failure& failure) {
    window.reset();
    flushTerminalInput();
    console.lineEnd();
    console.write(failureText(failure.code()));
    console.lineEnd();
    return 1;
  } catch (const FontError& error) {
    errors << "tavostat: " << error.what() << '\n';
    return 1;
  } catch (const std::runtime_error& error) {
    window.reset();
    errors << "tavostat: the window could not be opened: " << error.what() << '\n';
    return 1;
  }
  window.reset();
  flushTerminalInput();
  console.lineEnd();
  return 0;
}

}  // namespace

int runTavostat(const std::vector<std::string>& arguments, std::istream& input,
                std::ostream& output, std::ostream& errors) {
  if (arguments.empty()) return plotInWindow(input, output, errors);
  if (arguments.size() == 3 && arguments[0] == "--png") {
    return writePngPlot(arguments[1], arguments[2], errors);
  }
  errors << "usage: tavostat\n       " << pngForm << '\n';
  return 2;
}

}  // namespace tavo
