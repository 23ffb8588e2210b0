#include <optional>

#include "machine/plugboard.h"
#include "settings/readers.h"
#include "settings/wiring_word.h"

namespace {

// A pass enters its pair once both places hold a character that some pass
// has read; a character that fails to arrive keeps the one before it. After
// the first failed extraction every further pass would enter the same pair
// again, so the loop stops there however large the count.
void read_plug_pairs(std::istream& in, enigma_machine& machine) {
  std::optional<char> first;
  std::optional<char> second;
  for (std::int64_t pass = 0; pass < machine.plug_pair_count; ++pass) {
    char c = 0;
    if (in >> c) first = c;
    if (in >> c) second = c;
    const bool failed = in.fail();
    if (first && second) {
      enter_plug_pair(machine.plugboard, settings_letter_index(*first), settings_letter_index(*second));
    }
    if (failed) return;
  }
}

}  // namespace

void read_key(std::istream& in, enigma_machine& machine) {
  in >> machine.plug_pair_count;
  read_plug_pairs(in, machine);
  for (std::int64_t& number : machine.rotor_number) in >> number;
  for (std::int64_t& position : machine.start_position) in >> position;
}
