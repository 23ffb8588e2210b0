#ifndef ENIGMA_MACHINE_LINE_CIPHER_H_
#define ENIGMA_MACHINE_LINE_CIPHER_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "machine/enigma_machine.h"

// Enciphers lines with a loaded machine. Every line starts from the start
// positions; only ASCII letters step the rotors and change, in their own
// case, and every other byte stays as it is.
//
// The k-th letter of every line is enciphered at the same positions. With
// all start positions in 0 to 25 those positions repeat every 26^3 letters,
// so each letter place gets a row of output bytes, built once and only as
// far as the longest line needs, and a byte costs one look-up.
class line_cipher {
 public:
  static constexpr std::size_t period = letter_count * letter_count * letter_count;

  explicit line_cipher(const enigma_machine& machine);

  // Enciphers text in place. A newline in text ends a line, so the console
  // loop can hand over many whole lines at once.
  void encipher(std::span<char> text);

 private:
  using letter_map = std::array<std::uint8_t, letter_count>;
  // Output for the bytes 0x40 to 0x7F, the quarter that holds both cases.
  using byte_row = std::array<std::uint8_t, 64>;
  // One slot's stages at each position 0 to 25, indexed [position][x].
  struct slot_stages {
    std::array<letter_map, letter_count> forward{};
    std::array<letter_map, letter_count> back{};
  };

  std::uint8_t encode_stepping(std::size_t letter, const slot_values& positions) const;
  std::uint8_t encode_periodic(std::size_t letter, const slot_values& positions) const;
  void encipher_stepping(std::span<char> text) const;
  void encipher_periodic(std::span<char> text);
  void prepare_periodic();
  // Called when a line reaches the end of the rows built so far: builds
  // more, or wraps round at the end of the period. Returns the place to use.
  std::size_t next_rows(std::size_t place);

  const enigma_machine& machine_;
  std::array<std::int64_t, letter_count> plug_in_{};
  letter_map plug_out_{};
  bool periodic_ = false;

  // Only used with start positions in 0 to 25.
  letter_map plug_in_reduced_{};
  std::array<slot_stages, 3> stages_{};
  letter_map reflect_{};
  std::vector<byte_row> rows_;
  slot_values next_positions_{};  // positions of the first row not built yet
};

#endif  // ENIGMA_MACHINE_LINE_CIPHER_H_
