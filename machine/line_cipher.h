#ifndef ENIGMA_MACHINE_LINE_CIPHER_H_
#define ENIGMA_MACHINE_LINE_CIPHER_H_

#include <cstdint>
#include <optional>
#include <span>

#include "machine/enigma_machine.h"
#include "machine/letter_rows.h"
#include "machine/tabulated_transform.h"

// Enciphers lines with a loaded machine. Every line starts from the start
// positions; only ASCII letters step the rotors and change, in their own
// case, and every other byte stays as it is.
//
// Keeps a reference to the machine, which must outlive the cipher and stay
// unchanged while it lives, so it is not built from a temporary; its tables
// point into the cipher itself, so the cipher is neither copied nor moved.
class line_cipher {
 public:
  // Where a line stands after the bytes enciphered so far.
  class progress {
   public:
    explicit progress(const slot_values& start) : positions_(start) {}

   private:
    friend class line_cipher;
    std::size_t place_ = 0;  // letters so far, modulo step_period
    slot_values positions_;  // after the last letter's step
  };

  explicit line_cipher(const enigma_machine& machine);
  explicit line_cipher(const enigma_machine&& machine) = delete;
  line_cipher(const line_cipher&) = delete;
  line_cipher& operator=(const line_cipher&) = delete;

  // Enciphers text in place. A newline in text ends a line, so the console
  // loop can hand over many whole lines at once.
  void encipher(std::span<char> text);

  // The same, with text going on from where line stands, which is left where
  // text ends: a line can be enciphered piece by piece as it arrives.
  void encipher(std::span<char> text, progress& line);

  progress start_of_line() const { return progress(machine_.start_position); }

 private:
  void encipher_stepping(std::span<char> text, slot_values& positions) const;

  const enigma_machine& machine_;
  tabulated_transform transform_;
  // Only for start positions that repeat_every_period; the others step
  // the rotors for every letter.
  std::optional<letter_rows> rows_;
};

#endif  // ENIGMA_MACHINE_LINE_CIPHER_H_
