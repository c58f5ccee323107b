/*
 * Writes one cell file from typed replies. The helpers for lines, prompts and replies keep
 * atLineStart in step with the console, and reportDesignerFailure reads that flag later.
 * runDesigner passes writeCellFile a callback, so the file writer decides when each gene is asked
 * for.
 */
#include "celldesigner/designer.h"

#include <cstdint>
#include <string>

#include "shared/cellfile.h"
#include "shared/codepage.h"
#include "shared/failures.h"
#include "shared/numbers.h"

namespace tavo {
namespace {

void writeLine(Designer& designer, std::string_view text) {
  designer.console.write(text);
  designer.console.lineEnd();
  designer.atLineStart = true;
}

void writePrompt(Designer& designer, std::string_view text) {
  designer.console.write(text);
  designer.atLineStart = false;
}

// If readLine throws, atLineStart is still false from the prompt, and the error report breaks the
// line first.
std::string readReplyLine(Designer& designer) {
  std::string line = designer.console.readLine();
  if (designer.echo == ReplyEcho::byDesigner) {
    // The console is written in code page 865, like the \x86 in the file name prompt, so the UTF-8
    // reply is converted before it is shown.
    designer.console.write(cp865FromUtf8(line));
    designer.console.lineEnd();
  }
  designer.atLineStart = true;
  return line;
}

// Asks until the line holds one number that fits 16 bits; the gene number is not repeated.
std::uint8_t readGeneValue(Designer& designer) {
  for (;;) {
    writePrompt(designer, "? ");
    const Reply reply = readReply(readReplyLine(designer));
    switch (reply.status) {
      case ReplyStatus::accepted:
        // 256 or -1 fits 16 bits and so ends the whole dialogue here, while 70000 counts as
        // overflow and is merely asked again.
        if (reply.value < 0 || reply.value > 255) throw Failure(failure::illegalFunctionCall);
        return static_cast<std::uint8_t>(reply.value);
      case ReplyStatus::overflow:
        writeLine(designer, "Overflow");
        writeLine(designer, "Redo from start");
        break;
      case ReplyStatus::redoFromStart: writeLine(designer, "Redo from start"); break;
    }
  }
}

}  // namespace

void runDesigner(Designer& designer) {
  writeLine(designer, "");
  writeLine(designer, "TAVO Celledesigner.");
  writePrompt(designer, "Skriv inn navn p\x86 ny fil: ");
  const std::string name = readReplyLine(designer);
  writeCellFile(name, [&designer](int gene) {
    writePrompt(designer, numberText(gene));
    return readGeneValue(designer);
  });
}

void reportDesignerFailure(Designer& designer, int code) {
  if (!designer.atLineStart) writeLine(designer, "");
  writeLine(designer, "En feil oppstod. Sjekk at filnavnet er gyldig,");
  writeLine(designer, "og at filen ikke er i bruk. Kode:" + numberText(code));
}

}  // namespace tavo
