/*
 * Passes the arguments, without the program name, and the standard streams to runTavostat.
 */
#include <iostream>
#include <string>
#include <vector>

#include "plotter/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tavo::runTavostat(arguments, std::cin, std::cout, std::cerr);
}
