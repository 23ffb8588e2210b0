#include "machine/rotor_stepping.h"

#include <cstdint>

#include "machine/modular.h"

void step_rotors(slot_values& positions) {
  for (std::size_t slot : {right_slot, middle_slot, left_slot}) {
    positions[slot] = wrapping_add(positions[slot], 1);
    // Equality, not "26 or more": a position above 26 never carries.
    if (positions[slot] != 26) return;
    positions[slot] = 0;
  }
}

// Going back from 26 to 0 keeps a residue, so only the carries can break
// the period. A right or middle start of 0 to 25 carries every 26 steps
// that reach it, as an odometer does. One of 26 or more never reaches
// exactly 26 again, so it never carries: its residue cycles while the
// positions to its left stand still. A negative one climbs to 26 once
// before it first carries, which puts every later carry out of step. The
// left position carries into nothing, so its start does not matter.
//
// The residues are all the transform sees while no sum of it wraps at the
// 64-bit limits. From starts within 2^61 of 0 a line would need more than
// 2^62 letters to come near them.
bool repeats_every_period(const slot_values& start) {
  constexpr std::int64_t bound = std::int64_t{1} << 61;
  const auto counts_regularly = [](std::int64_t p) { return p >= 0 && p <= bound; };
  return counts_regularly(start[right_slot]) && counts_regularly(start[middle_slot]) &&
         start[left_slot] >= -bound && start[left_slot] <= bound;
}
