/*
 * Enciphers text in place, through letter rows when the start positions repeat every period and by
 * stepping the rotors otherwise; each path advances only its own field of the caller's progress.
 */
#include "machine/line_cipher.h"

#include "machine/letter_byte.h"
#include "machine/rotor_stepping.h"

line_cipher::line_cipher(const enigma_machine& machine) : machine_(machine), transform_(machine) {
  if (repeats_every_period(machine.start_position)) rows_.emplace(transform_, machine.start_position);
}

void line_cipher::encipher(std::span<char> text) {
  progress line = start_of_line();
  encipher(text, line);
}

void line_cipher::encipher(std::span<char> text, progress& line) {
  if (rows_) {
    rows_->encipher(text, line.place_);
  } else {
    encipher_stepping(text, line.positions_);
  }
}

void line_cipher::encipher_stepping(std::span<char> text, slot_values& positions) const {
  for (char& byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    if (b == '\n') positions = machine_.start_position;
    const unsigned base = letter_base(b);
    if (base == 0) continue;
    // Stepping comes first, so a line's first letter is enciphered one step past the start, as in
    // the rows.
    step_rotors(positions);
    byte = static_cast<char>(static_cast<std::uint8_t>(transform_.encode(b - base, positions) + base));
  }
}
