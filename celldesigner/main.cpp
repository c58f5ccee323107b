// tavodyr: the cell designer, a line dialogue on standard input and output.

#include <unistd.h>

#include <iostream>
#include <new>

#include "celldesigner/designer.h"
#include "shared/console/keyboard.h"
#include "shared/failures.h"

int main() {
  tavo::LineConsole console(std::cin, std::cout);
  tavo::Designer designer{console};
  designer.echo = isatty(STDIN_FILENO) ? tavo::ReplyEcho::byTerminal : tavo::ReplyEcho::byDesigner;
  auto report = [&](int code) {
    tavo::reportDesignerFailure(designer, code);
    return 1;
  };
  try {
    tavo::runDesigner(designer);
    return 0;
  } catch (const tavo::Failure& failure) {
    return report(failure.code());
  } catch (const std::bad_alloc&) {
    return report(tavo::failure::outOfMemory);
  } catch (const tavo::Interrupted& interrupted) {
    return interrupted.status;
  }
}
