#ifndef ENIGMA_MACHINE_LINE_CIPHER_H_
#define ENIGMA_MACHINE_LINE_CIPHER_H_

#include <span>

#include "machine/enigma_machine.h"

// Enciphers whole lines with a loaded machine. Every line starts from the
// start positions; only ASCII letters step the rotors and change, in their
// own case, and every other byte stays as it is.
class line_cipher {
 public:
  explicit line_cipher(const enigma_machine& machine);

  void encipher(std::span<char> line);

 private:
  const enigma_machine& machine_;
};

#endif  // ENIGMA_MACHINE_LINE_CIPHER_H_
