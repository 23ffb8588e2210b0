#ifndef ENIGMA_MACHINE_LETTER_ROWS_H_
#define ENIGMA_MACHINE_LETTER_ROWS_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/enigma_machine.h"
#include "machine/tabulated_transform.h"

// The output bytes at every letter place of a line, for start positions in
// 0 to 25: the k-th letter of every line is enciphered at the same
// positions, and those repeat every 26^3 letters. Rows are built as far as
// the longest line needs, so a byte costs one look-up.
class letter_rows {
 public:
  static constexpr std::size_t period = letter_count * letter_count * letter_count;

  letter_rows(const tabulated_transform& transform, const slot_values& start);

  // Enciphers text in place, going on from place, the letters of the line
  // so far, which is left where text ends. A newline starts a new line.
  void encipher(std::span<char> text, std::size_t& place);

 private:
  // The change, output xor input, of the bytes 0x40 to 0x7F, the quarter
  // that holds both cases. Small rows keep a whole period near the
  // processor.
  using quarter_row = std::array<std::uint8_t, 64>;
  // Output for every byte, for the first places: the short lines.
  using full_row = std::array<std::uint8_t, 256>;
  static constexpr std::size_t full_rows = 128;

  // Called when a line reaches the end of the rows built so far: builds
  // more, or wraps round at the end of the period. Returns the place to use.
  std::size_t next_rows(std::size_t place);

  const tabulated_transform& transform_;
  std::vector<quarter_row> rows_;
  std::vector<full_row> first_rows_;
  slot_values next_positions_;  // positions of the first row not built yet
};

#endif  // ENIGMA_MACHINE_LETTER_ROWS_H_
