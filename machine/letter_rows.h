#ifndef ENIGMA_MACHINE_LETTER_ROWS_H_
#define ENIGMA_MACHINE_LETTER_ROWS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "machine/enigma_machine.h"
#include "machine/tabulated_transform.h"

// The output bytes at every letter place of a line, for start positions
// that repeat_every_period: the k-th letter of every line is enciphered at
// the same positions, and their residues repeat every step_period letters.
// Rows are built as far as the longest line needs, so a byte costs one
// look-up.
//
// Keeps a reference to the transform, which must outlive the rows and stay
// unchanged while they live; so the rows are neither copied nor moved, nor
// built from a temporary.
class letter_rows {
 public:
  letter_rows(const tabulated_transform& transform, const slot_values& start);
  letter_rows(const tabulated_transform&& transform, const slot_values& start) = delete;
  letter_rows(const letter_rows&) = delete;
  letter_rows& operator=(const letter_rows&) = delete;

  // Enciphers text in place. place is the row the first byte of text reads,
  // the count of letters of its line so far modulo step_period; it is left
  // at the row that the byte after text would read. A newline in text starts
  // a line again at row 0.
  void encipher(std::span<char> text, std::size_t& place);

 private:
  // A change row holds, for one place, output xor input of the bytes 0x40
  // to 0x7F, the quarter that holds both cases. At 64 bytes a place a
  // whole period takes 1.1 MB, which stays near the processor.
  static constexpr std::size_t change_row_size = 64;
  // An output row holds, for one place, the output of every byte value:
  // one look-up with no mask, for the short lines.
  static constexpr std::size_t output_row_size = 256;
  // Output rows for the first 128 places: enough for lines of prose, and
  // at 32 KiB small enough to share the first-level cache with the block
  // being enciphered. Longer lines spend most bytes in change rows.
  static constexpr std::size_t output_row_places = 128;

  // Called when a line reaches the end of the rows built so far: builds
  // more, or wraps round at the end of the period. Returns the place to use.
  std::size_t next_rows(std::size_t place);
  void build_row();

  std::size_t change_row_places() const { return change_rows_.size() / change_row_size; }
  std::size_t output_rows_built() const { return output_rows_.size() / output_row_size; }

  const tabulated_transform& transform_;
  // Flat, one row after another, so that a walk over places stays inside
  // one array.
  std::vector<std::uint8_t> change_rows_;
  std::vector<std::uint8_t> output_rows_;
  slot_values next_positions_;  // positions of the last row built; the start before any
};

#endif  // ENIGMA_MACHINE_LETTER_ROWS_H_
