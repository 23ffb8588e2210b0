#include "machine/tabulated_transform.h"

#include <algorithm>

#include "machine/letter_transform.h"
#include "machine/modular.h"
#include "machine/plugboard.h"

namespace {

std::uint8_t reduced(std::int64_t x) { return static_cast<std::uint8_t>(mod26(x)); }

// So far from the 64-bit limits that no sum or difference of the transform
// wraps, so the position acts as its residue modulo 26.
bool far_from_limits(std::int64_t position) {
  constexpr std::int64_t bound = std::int64_t{1} << 62;
  return position > -bound && position < bound;
}

}  // namespace

// While nothing wraps, every stage depends only on its input and its
// position modulo 26; so each stage is tabulated once per slot and
// position, and the values between stages are kept reduced.
tabulated_transform::tabulated_transform(const enigma_machine& machine) : machine_(machine) {
  for (std::size_t x = 0; x < letter_count; ++x) {
    const auto index = static_cast<std::int64_t>(x);
    plug_in_[x] = plug_way_in(machine.plugboard, index);
    plug_in_reduced_[x] = reduced(plug_in_[x]);
    plug_out_[x] = plug_way_out(machine.plugboard, index);
    reflect_[x] = reduced(reflect_stage(machine.reflector, index));
  }
  for (std::size_t slot = 0; slot < stages_.size(); ++slot) {
    const std::size_t row = wiring_row(machine.rotor_number[slot]);
    for (std::size_t p = 0; p < letter_count; ++p) {
      for (std::size_t x = 0; x < letter_count; ++x) {
        const auto position = static_cast<std::int64_t>(p);
        const auto index = static_cast<std::int64_t>(x);
        stages_[slot].forward[p][x] = reduced(forward_stage(machine.rotor_wiring[row], index, position));
        stages_[slot].back[p][x] = reduced(back_stage(machine.inverse_wiring[row], index, position));
      }
    }
  }
}

std::uint8_t tabulated_transform::encode(std::size_t letter, const slot_values& positions) const {
  if (!std::all_of(positions.begin(), positions.end(), far_from_limits)) {
    const std::int64_t x = through_rotors(machine_, plug_in_[letter], positions[left_slot],
                                          positions[middle_slot], positions[right_slot]);
    return plug_out_[static_cast<std::size_t>(x)];
  }
  const auto at = [&positions](std::size_t slot) { return static_cast<std::size_t>(mod26(positions[slot])); };
  std::size_t x = plug_in_reduced_[letter];
  for (std::size_t slot : {right_slot, middle_slot, left_slot}) x = stages_[slot].forward[at(slot)][x];
  x = reflect_[x];
  for (std::size_t slot : {left_slot, middle_slot, right_slot}) x = stages_[slot].back[at(slot)][x];
  return plug_out_[x];
}
