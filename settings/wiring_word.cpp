#include "settings/wiring_word.h"

#include "machine/modular.h"

std::int64_t settings_letter_index(char c) {
  return static_cast<std::int64_t>(static_cast<signed char>(c)) - 'a';
}

wiring wiring_from_word(const std::string& word) {
  wiring row{};
  for (std::size_t k = 0; k < row.size() && k < word.size(); ++k) {
    // The entry is first held as a signed 8-bit value, as the table stores it.
    const auto stored = static_cast<std::int8_t>(settings_letter_index(word[k]));
    row[k] = static_cast<std::int8_t>(mod26(stored));
  }
  return row;
}

void derive_inverse(const wiring& forward, wiring& inverse) {
  for (std::size_t k = 0; k < forward.size(); ++k) {
    inverse[static_cast<std::size_t>(mod26(forward[k]))] = static_cast<std::int8_t>(k);
  }
}
