#include "machine/letter_transform.h"

#include "machine/modular.h"
#include "machine/plugboard.h"

namespace {

// Every table read goes through here. Loaded entries are already letter
// indices, so the reduction only matters for tables filled by hand.
std::int64_t entry(const wiring& row, std::int64_t index) {
  return row[static_cast<std::size_t>(mod26(index))];
}

}  // namespace

std::size_t wiring_row(std::int64_t rotor_number) {
  if (rotor_number < 0 || rotor_number >= static_cast<std::int64_t>(wiring_rows)) return 0;
  return static_cast<std::size_t>(rotor_number);
}

std::int64_t through_rotors(const enigma_machine& machine, std::int64_t x,
                            std::int64_t left, std::int64_t middle,
                            std::int64_t right) {
  const wiring& left_row = machine.rotor_wiring[wiring_row(machine.rotor_number[left_slot])];
  const wiring& middle_row = machine.rotor_wiring[wiring_row(machine.rotor_number[middle_slot])];
  const wiring& right_row = machine.rotor_wiring[wiring_row(machine.rotor_number[right_slot])];
  const wiring& left_back = machine.inverse_wiring[wiring_row(machine.rotor_number[left_slot])];
  const wiring& middle_back = machine.inverse_wiring[wiring_row(machine.rotor_number[middle_slot])];
  const wiring& right_back = machine.inverse_wiring[wiring_row(machine.rotor_number[right_slot])];

  // On the way in a position is added before its wiring and not taken off
  // after it; on the way back it is taken off after the inverse wiring.
  x = entry(right_row, wrapping_add(x, right));
  x = entry(middle_row, wrapping_add(x, middle));
  x = entry(left_row, wrapping_add(x, left));
  x = entry(machine.reflector, x);
  x = mod26(wrapping_sub(entry(left_back, x), left));
  x = mod26(wrapping_sub(entry(middle_back, x), middle));
  x = mod26(wrapping_sub(entry(right_back, x), right));
  return x;
}

std::uint8_t enigma_machine::encode_letter(std::int8_t letter, std::int64_t left,
                                           std::int64_t middle,
                                           std::int64_t right) const {
  const std::int64_t in = plug_way_in(plugboard, letter);
  return plug_way_out(plugboard, through_rotors(*this, in, left, middle, right));
}
