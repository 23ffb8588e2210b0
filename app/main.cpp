#include <cstdlib>
#include <exception>
#include <iostream>

#include "machine/enigma_machine.h"

// Exit status 0 when standard input ends; 1 when reading it fails, when
// writing standard output fails with SIGPIPE ignored, or when anything else
// fails, memory running out included. Without SIGPIPE ignored, a reader of
// standard output that goes away ends the program by that signal, as it
// ends any filter. Nothing is ever written to standard error.
int main() {
  // Memory can run so short that even the exception object of a failed
  // allocation cannot be made; the runtime then terminates, which must end
  // with status 1 as well and without its message on standard error.
  std::set_terminate([] { std::_Exit(1); });
  try {
    enigma_machine machine;
    machine.run();
  } catch (...) {
    return 1;
  }
  std::cout.flush();
  return std::cin.bad() || std::cout.fail() ? 1 : 0;
}
