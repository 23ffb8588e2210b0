/*
 * Pairs are stored in both directions, so the way in and the way out share one lookup, and an
 * index without an entry maps to itself.
 */
#include "machine/plugboard.h"

void enter_plug_pair(plugboard_map& board, std::int64_t first, std::int64_t second) {
  board[first] = second;
  board[second] = first;
}

std::optional<std::int64_t> look_up_plug(const plugboard_map& board, std::int64_t key) {
  const auto found = board.find(key);
  if (found == board.end()) return std::nullopt;
  return found->second;
}

std::int64_t plug_way_in(const plugboard_map& board, std::int64_t index) {
  const auto value = look_up_plug(board, index);
  // A plug to '*' stores 42 - 97 = -55, which stays -55 here but leaves plug_way_out as 201.
  return value ? static_cast<std::int8_t>(*value) : index;
}

std::uint8_t plug_way_out(const plugboard_map& board, std::int64_t index) {
  const auto value = look_up_plug(board, index);
  // index is 0 to 25 here, so its own low 8 bits are itself.
  return static_cast<std::uint8_t>(value ? *value : index);
}
