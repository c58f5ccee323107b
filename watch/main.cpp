/*
 * Passes the arguments after the program name to runTavowatch and exits with its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "watch/watchprogram.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tavo::watch::runTavowatch(arguments, std::cout, std::cerr);
}
