#ifndef ENIGMA_MACHINE_PLUGBOARD_H_
#define ENIGMA_MACHINE_PLUGBOARD_H_

#include <cstdint>
#include <optional>

#include "machine/enigma_machine.h"

// Enters one plug pair in both directions; a later pair overwrites the
// entries of the characters it names.
void enter_plug_pair(plugboard_map& board, std::int64_t first, std::int64_t second);

// The value stored for key, if any; never adds an entry.
std::optional<std::int64_t> look_up_plug(const plugboard_map& board, std::int64_t key);

// The index that enters the right rotor: a found value narrowed to signed
// 8 bits, otherwise the index itself.
std::int64_t plug_way_in(const plugboard_map& board, std::int64_t index);

// The final letter index: the low 8 bits of a found value, otherwise index.
std::uint8_t plug_way_out(const plugboard_map& board, std::int64_t index);

#endif  // ENIGMA_MACHINE_PLUGBOARD_H_
