/*
 * Carries one letter index through the plugboard, the three rotors, the reflector and back,
 * keeping no state between calls. encode_letter puts the plugboard on both sides of
 * through_rotors, which picks the rows by rotor number and chains the stages. The positions come
 * from the caller and are not moved here.
 */
#include "machine/letter_transform.h"

#include "machine/modular.h"
#include "machine/plugboard.h"

namespace {

// Every table read goes through here, reduced into the row: a forward stage
// indexes with x plus a position, which is routinely 26 to 50 and may be any
// value, and a table filled by hand may hold any entry.
std::int64_t entry(const wiring& row, std::int64_t index) {
  return row[static_cast<std::size_t>(mod26(index))];
}

}  // namespace

std::size_t wiring_row(std::int64_t rotor_number) {
  // Checked before the cast, which would turn -1 into a huge row index.
  if (rotor_number < 0 || rotor_number >= static_cast<std::int64_t>(wiring_rows)) return 0;
  return static_cast<std::size_t>(rotor_number);
}

std::int64_t forward_stage(const wiring& row, std::int64_t x, std::int64_t position) {
  // With x 20 and position 10 the index is 30, which reads entry 4.
  return entry(row, wrapping_add(x, position));
}

std::int64_t reflect_stage(const wiring& reflector, std::int64_t x) { return entry(reflector, x); }

std::int64_t back_stage(const wiring& inverse_row, std::int64_t x, std::int64_t position) {
  // An entry of 3 less position 10 is -7, which comes back as 19.
  return mod26(wrapping_sub(entry(inverse_row, x), position));
}

std::int64_t through_rotors(const enigma_machine& machine, std::int64_t x, std::int64_t left,
                            std::int64_t middle, std::int64_t right) {
  const wiring& left_row = machine.rotor_wiring[wiring_row(machine.rotor_number[left_slot])];
  const wiring& middle_row = machine.rotor_wiring[wiring_row(machine.rotor_number[middle_slot])];
  const wiring& right_row = machine.rotor_wiring[wiring_row(machine.rotor_number[right_slot])];
  const wiring& left_back = machine.inverse_wiring[wiring_row(machine.rotor_number[left_slot])];
  const wiring& middle_back = machine.inverse_wiring[wiring_row(machine.rotor_number[middle_slot])];
  const wiring& right_back = machine.inverse_wiring[wiring_row(machine.rotor_number[right_slot])];

  // Forward results are raw entries, reduced only when the next stage indexes with them.
  x = forward_stage(right_row, x, right);
  x = forward_stage(middle_row, x, middle);
  x = forward_stage(left_row, x, left);
  x = reflect_stage(machine.reflector, x);
  // The way back takes the rotors in reverse, left first, at the same positions as on the way in.
  x = back_stage(left_back, x, left);
  x = back_stage(middle_back, x, middle);
  return back_stage(right_back, x, right);
}

std::uint8_t enigma_machine::encode_letter(std::int8_t letter, std::int64_t left, std::int64_t middle,
                                           std::int64_t right) const {
  const std::int64_t in = plug_way_in(plugboard, letter);
  return plug_way_out(plugboard, through_rotors(*this, in, left, middle, right));
}
