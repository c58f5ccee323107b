#include "plotter/program.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <variant>

#include "plotter/csv.h"
#include "plotter/graphics/font.h"
#include "plotter/graphics/framebuffer.h"
#include "plotter/graphics/png.h"
#include "plotter/graphics/window.h"
#include "plotter/landscape.h"
#include "plotter/muller.h"
#include "plotter/options.h"
#include "plotter/plot.h"
#include "plotter/recordreader.h"
#include "plotter/statlog.h"
#include "plotter/terminalplot.h"
#include "shared/console/lineconsole.h"
#include "shared/failures.h"
#include "shared/filefailure.h"
#include "shared/signals.h"
#include "shared/version.h"
#include "shared/wholefile.h"

namespace tavo {

namespace {

constexpr const char* pngForm = "tavostat --png OUT.png LOG";
constexpr const char* notALogText = "not a statistics log";

// The reader of standard output went away (the SIGPIPE that would have ended the program was
// ignored): the program ends quietly, with the status that signal gives.
struct OutputClosed {};
constexpr int outputClosedStatus = 128 + SIGPIPE;

// An output that is the log itself, which would replace the log.
struct OutputIsLog {
  std::string file;
};

// What the failure lines call standard output.
constexpr const char* standardOutputName = "standard output";

void requireOtherThanLog(const std::string& outputPath, const std::string& logPath) {
  struct stat output {};
  struct stat log {};
  if (::stat(outputPath.c_str(), &output) == 0 && ::stat(logPath.c_str(), &log) == 0 &&
      output.st_dev == log.st_dev && output.st_ino == log.st_ino) {
    throw OutputIsLog{outputPath};
  }
}

void writeToStandardOutput(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    // A signal during a write that had begun cuts it short instead of failing it with EINTR.
    throwIfTerminated();
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) throw OutputClosed{};
      throwErrno(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

void writeCsvOutput(const TavostatOptions& options, std::ostream& output) {
  if (options.output == "-") {
    output.flush();
    withFile(options.log, [&] {
      writeCsv(options.log, [](std::string_view text) {
        withFile(standardOutputName, [&] { writeToStandardOutput(text); });
      });
    });
    return;
  }
  requireOtherThanLog(options.output, options.log);
  // Made on the first piece, so a log that cannot be opened leaves no file behind.
  std::unique_ptr<WholeFileWriter> file;
  withFile(options.log, [&] {
    writeCsv(options.log, [&](std::string_view text) {
      withFile(options.output, [&] {
        if (!file) file = std::make_unique<WholeFileWriter>(options.output, WritePolicy::strict);
        file->write(text);
      });
    });
  });
  // A termination signal that came after the last read still leaves the old file.
  throwIfTerminated();
  withFile(options.output, [&] { file->commit(); });
}

// The records of the log that the fitted axis could not place, when there were any.
void sayWhatTheFitLeftOut(std::ostream& errors, const std::string& log, const LogExtent& extent) {
  if (extent.leftOut == 0) return;
  errors << "tavostat: " << log << ": --fit left out " << extent.leftOut
         << (extent.leftOut == 1 ? " record whose cycle number is not a whole number"
                                 : " records whose cycle numbers are not whole numbers")
         << " below 2^53\n";
}

void writePngOutput(const TavostatOptions& options, std::ostream& errors) {
  const Font font = loadFont(defaultFontPath);
  Framebuffer frame;
  const LogExtent extent = withFile(options.log, [&] {
    if (options.muller) {
      drawMullerFile(frame, font, options.log, {});
      return LogExtent{};
    }
    if (options.landscape) {
      drawLandscapeFile(frame, font, options.log);
      return LogExtent{};
    }
    LogExtent measured = measureLog(options.log, options.axis);
    drawPlot(frame, font, options.log, measured, options.axis, PlotDisplay{});
    return measured;
  });
  requireOtherThanLog(options.output, options.log);
  throwIfTerminated();
  withFile(options.output, [&] { writePng(options.output, frame); });
  sayWhatTheFitLeftOut(errors, options.log, extent);
}

void plotLogInTerminal(const TavostatOptions& options, std::ostream& errors) {
  if (!terminalAtHand()) {
    errors
        << "tavostat: --terminal shows the plot in the terminal that runs it, and there is none; "
        << pngForm << " writes it to a file instead\n";
    throw ProgramEnd{1};
  }
  const Font font = loadFont(defaultFontPath);
  // The log is what the plot reads; the terminal it writes to has no name to give.
  const LogExtent extent = withFile(options.log, [&] {
    if (options.muller) {
      const MullerData data = readAbundanceFile(options.log);
      showInTerminal(
          [&](Framebuffer& frame, const PlotDisplay& display) {
            return drawMuller(frame, font, data, display);
          },
          options.graphics);
      return LogExtent{};
    }
    if (options.landscape) {
      const Landscape landscape = landscapeFile(options.log);
      showInTerminal(
          [&](Framebuffer& frame, const PlotDisplay&) {
            drawLandscape(frame, font, landscape);
            return PlotEnd::finished;
          },
          options.graphics, PictureTexts{landscapeTexts(landscape), &font});
      return LogExtent{};
    }
    LogExtent measured = measureLog(options.log, options.axis);
    plotInTerminal(font, options.log, measured, options.axis, options.graphics);
    return measured;
  });
  // Once the terminal is given back, where it stays to be read.
  sayWhatTheFitLeftOut(errors, options.log, extent);
}

void reportFailure(std::ostream& errors, int code, const std::string& file = {}) {
  errors << "tavostat: ";
  if (!file.empty()) errors << file << ": ";
  errors << failureLine(code) << '\n';
}

// How a form meets a termination signal: noted, and answered wherever the form waits or reads,
// so that it leaves by its own way (an output file left as it was, the terminal given back);
// or, where there is nothing to leave in order, by the system's own end of the program, at
// once (a window, whose waits are SDL's).
enum class Termination { noted, immediate };

// The forms that run without a question: failures are one line on the error output.
template <typename Form>
int runWithoutQuestions(std::ostream& errors, Termination termination, Form form) {
  try {
    std::optional<TerminationHandlers> handlers;
    if (termination == Termination::noted) handlers.emplace();
    form();
  } catch (const FileFailure& failure) {
    reportFailure(errors, failure.code, failure.file);
    return 1;
  } catch (const Failure& failure) {
    reportFailure(errors, failure.code());
    return 1;
  } catch (const std::bad_alloc&) {
    reportFailure(errors, failure::outOfMemory);
    return 1;
  } catch (const OutputIsLog& output) {
    errors << "tavostat: " << output.file << ": the output would replace the log\n";
    return 1;
  } catch (const NotAStatisticsLog& log) {
    errors << "tavostat: " << log.file << ": " << notALogText << '\n';
    return 1;
  } catch (const NotAnAbundanceFile& file) {
    errors << "tavostat: " << file.file << ": not an abundance file (tavo batch --abundance)\n";
    return 1;
  } catch (const NotAMutantTable& table) {
    errors << "tavostat: " << table.file << ": " << table.reason << '\n';
    return 1;
  } catch (const FontError& error) {
    errors << "tavostat: " << error.what() << '\n';
    return 1;
  } catch (const WindowError& error) {
    errors << "tavostat: the window could not be opened: " << error.what() << '\n';
    return 1;
  } catch (const OutputClosed&) {
    return outputClosedStatus;
  } catch (const Interrupted& interrupted) {
    return interrupted.status;
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

// What the text phase gives the plot: the log's name as the user typed it, asked for on the
// text console under the program's title, and what the first pass over the log found.
struct LogToPlot {
  std::string path;
  LogExtent extent;
};

LogToPlot askForLog(LineConsole& console, std::ostream& output, HorizontalAxis axis) {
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
  log.extent = measureLog(log.path, axis);
  return log;
}

// Keys typed into the terminal while the window had the attention would otherwise reach the
// shell after the program ends.
void flushTerminalInput() {
  if (::isatty(STDIN_FILENO) != 0) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void showPlot(GraphicsWindow& window, const Font& font, const LogToPlot& log, HorizontalAxis axis,
              const MullerData* muller = nullptr) {
  Framebuffer frame;
  window.open(frame);
  PlotDisplay display;
  display.f1Pressed = [&window] {
    const WindowEvent event = window.pollWhileDrawing();
    return event == WindowEvent::f1 || event == WindowEvent::closed;
  };
  const PlotEnd end = muller ? drawMuller(frame, font, *muller, display)
                             : drawPlot(frame, font, log.path, log.extent, axis, display);
  if (end == PlotEnd::finished) window.waitForKey();
}

// A log given alone: its plot in a window, or without a graphical display in the terminal.
int showGivenLog(const TavostatOptions& options, std::ostream& errors) {
  std::string whyNot;
  std::unique_ptr<GraphicsWindow> window = GraphicsWindow::start(whyNot);
  if (!window) {
    if (terminalAtHand()) {
      return runWithoutQuestions(errors, Termination::noted,
                                 [&] { plotLogInTerminal(options, errors); });
    }
    errors << "tavostat: " << whyNot << "; " << pngForm << " writes the plot to a file instead\n";
    return 1;
  }
  return runWithoutQuestions(errors, Termination::immediate, [&] {
    const Font font = loadFont(defaultFontPath);
    LogToPlot log{options.log, {}};
    withFile(log.path, [&] {
      if (options.muller) {
        const MullerData data = readAbundanceFile(log.path);
        return showPlot(*window, font, log, options.axis, &data);
      }
      log.extent = measureLog(log.path, options.axis);
      showPlot(*window, font, log, options.axis);
    });
    window.reset();
    flushTerminalInput();
    sayWhatTheFitLeftOut(errors, log.path, log.extent);
  });
}

// Without a graphical display the plot goes into the terminal, when there is one.
int plotAsked(HorizontalAxis axis, std::istream& input, std::ostream& output,
              std::ostream& errors) {
  std::string whyNot;
  std::unique_ptr<GraphicsWindow> window = GraphicsWindow::start(whyNot);
  const bool inTerminal = !window && terminalAtHand();
  if (!window && !inTerminal) {
    errors << "tavostat: " << whyNot << "; " << pngForm << " writes the plot to a file instead\n";
    return 1;
  }
  LineConsole console(input, output);
  auto reportOnConsole = [&](std::string_view text) {
    window.reset();
    flushTerminalInput();
    console.lineEnd();
    console.write(text);
    console.lineEnd();
    return 1;
  };
  LogToPlot log;
  try {
    const Font font = loadFont(defaultFontPath);
    log = askForLog(console, output, axis);
    if (inTerminal) {
      TerminationHandlers handlers;
      plotInTerminal(font, log.path, log.extent, axis, std::nullopt);
    } else {
      showPlot(*window, font, log, axis);
    }
  } catch (const Failure& failure) {
    return reportOnConsole(failureText(failure.code()));
  } catch (const std::bad_alloc&) {
    return reportOnConsole(failureText(failure::outOfMemory));
  } catch (const NotAStatisticsLog&) {
    return reportOnConsole("Not a statistics log");
  } catch (const FontError& error) {
    errors << "tavostat: " << error.what() << '\n';
    return 1;
  } catch (const Interrupted& interrupted) {
    window.reset();
    console.lineEnd();
    return interrupted.status;
  } catch (const WindowError& error) {
    window.reset();
    errors << "tavostat: the window could not be opened: " << error.what() << '\n';
    return 1;
  }
  window.reset();
  flushTerminalInput();
  console.lineEnd();
  sayWhatTheFitLeftOut(errors, log.path, log.extent);
  return 0;
}

}  // namespace

int runTavostat(const std::vector<std::string>& arguments, std::istream& input,
                std::ostream& output, std::ostream& errors) {
  const auto parsed = parseTavostatArguments(arguments);
  if (const auto* reason = std::get_if<std::string>(&parsed)) {
    errors << "tavostat: " << *reason << '\n' << tavostatUsage();
    return 2;
  }
  const TavostatOptions& options = std::get<TavostatOptions>(parsed);
  switch (options.form) {
    case TavostatForm::help: output << tavostatHelp(); return 0;
    case TavostatForm::version: output << versionLine("tavostat") << '\n'; return 0;
    case TavostatForm::png:
      return runWithoutQuestions(errors, Termination::noted,
                                 [&] { writePngOutput(options, errors); });
    case TavostatForm::csv:
      return runWithoutQuestions(errors, Termination::noted,
                                 [&] { writeCsvOutput(options, output); });
    case TavostatForm::terminal:
      return runWithoutQuestions(errors, Termination::noted,
                                 [&] { plotLogInTerminal(options, errors); });
    case TavostatForm::shownLog: return showGivenLog(options, errors);
    case TavostatForm::window: break;
  }
  return plotAsked(options.axis, input, output, errors);
}

}  // namespace tavo
