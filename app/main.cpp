#include <iostream>

#include "machine/enigma_machine.h"

// Exit status 0 when standard input ends; 1 when reading or writing failed
// or memory ran out. Nothing is ever written to standard error.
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
