#ifndef ENIGMA_APP_CONSOLE_LOOP_H_
#define ENIGMA_APP_CONSOLE_LOOP_H_

#include <cstddef>
#include <istream>
#include <ostream>

#include "machine/line_cipher.h"

// Writes one enciphered line to out for every line of in, a newline after
// each, until in ends or out fails. A line is written only once it is
// whole. Everything written reaches out before a read that would wait;
// while more input is at hand, output goes in blocks.
//
// A read error, or a line too long for memory, sets in's bad flag; that
// line is dropped.
void encipher_lines(line_cipher& cipher, std::istream& in, std::ostream& out,
                    std::size_t block_size = std::size_t{1} << 16);

#endif  // ENIGMA_APP_CONSOLE_LOOP_H_
