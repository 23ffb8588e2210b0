#ifndef ENIGMA_APP_CONSOLE_LOOP_H_
#define ENIGMA_APP_CONSOLE_LOOP_H_

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <ostream>
#include <span>
#include <vector>

#include "machine/line_cipher.h"

// Where the console loop reads from: would_wait() tells whether a read now
// would wait for input to arrive, and read() fills at most the whole span,
// returning the byte count, or 0 at the end of input or on a read error.
template <typename Source>
concept byte_source = requires(Source& source, std::span<char> buffer) {
  { source.would_wait() } -> std::same_as<bool>;
  { source.read(buffer) } -> std::same_as<std::size_t>;
};

inline constexpr std::size_t console_block_size = std::size_t{1} << 16;

// Writes one enciphered line to out for every line of in, a newline after
// each, until a read of in gives no bytes or out fails. Each block goes out
// as soon as it is enciphered, the line's place carried on to the next
// block, so memory stays one block however long a line is. Everything
// written reaches out before a read that would wait. A last line without a
// newline, one cut short by a read error too, still gets its newline.
template <byte_source Source>
void encipher_lines(line_cipher& cipher, Source& in, std::ostream& out,
                    std::size_t block_size = console_block_size) {
  std::vector<char> block(std::max<std::size_t>(block_size, 1));
  line_cipher::progress line = cipher.start_of_line();
  bool inside_line = false;
  while (out) {
    if (in.would_wait() && !out.flush()) break;
    const std::size_t got = in.read(block);
    if (got == 0) break;
    const std::span<char> text(block.data(), got);
    // Taken from the input byte: a letter may encipher to a newline byte.
    inside_line = text.back() != '\n';
    cipher.encipher(text, line);
    out.write(text.data(), static_cast<std::streamsize>(got));
  }
  if (inside_line && out) out.put('\n');
}

#endif  // ENIGMA_APP_CONSOLE_LOOP_H_
