#include <iostream>

#include "machine/enigma_machine.h"

// Exit status 0 when standard input ends; 1 when reading it fails, when
// writing standard output fails with SIGPIPE ignored, or when anything else
// fails. Without SIGPIPE ignored, a reader of standard output that goes away
// ends the program by that signal, as it ends any filter. Nothing is ever
// written to standard error.
int main() {
  try {
    enigma_machine machine;
    machine.run();
  } catch (...) {
    return 1;
  }
  std::cout.flush();
  return std::cin.bad() || std::cout.fail() ? 1 : 0;
}
