#include <algorithm>

#include "settings/readers.h"
#include "settings/wiring_word.h"

void read_machine_config(std::istream& in, enigma_machine& machine, std::string& word) {
  in >> word;
  in >> machine.rotor_count;
  machine.reflector = wiring_from_word(word);

  // The tables hold rows 1 to 10; a larger count loads those and no more.
  const auto max_rows = static_cast<std::int64_t>(wiring_rows) - 1;
  const auto rows = static_cast<std::size_t>(std::clamp<std::int64_t>(machine.rotor_count, 0, max_rows));
  for (std::size_t i = 1; i <= rows; ++i) {
    // A missing word leaves the last one in place, so the row copies it.
    in >> word;
    machine.rotor_wiring[i] = wiring_from_word(word);
  }
  for (std::size_t i = 1; i <= rows; ++i) {
    derive_inverse(machine.rotor_wiring[i], machine.inverse_wiring[i]);
  }
}
