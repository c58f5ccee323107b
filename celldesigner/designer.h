#pragma once
// The cell designer: a line dialogue that asks for the 20 gene values of one cell and writes
// them to a cell file as they are accepted.

#include "shared/console/lineconsole.h"

namespace tavo {

// Who moves the output to a fresh line once a reply is read: a terminal echoes the Enter itself;
// with piped input nothing does, so the designer shows the reply and the line end.
enum class ReplyEcho { byTerminal, byDesigner };

struct Designer {
  LineConsole& console;
  ReplyEcho echo = ReplyEcho::byTerminal;
  // False while a prompt waits for its reply; the error report then starts a fresh line first.
  bool atLineStart = true;
};

// The whole dialogue: title, file name, twenty genes. A failure (a value outside 0 to 255 is
// code 5, end of input 62) leaves the file holding the genes accepted before it.
void runDesigner(Designer& designer);

// The error report, two lines from the start of a fresh line.
void reportDesignerFailure(Designer& designer, int code);

}  // namespace tavo
