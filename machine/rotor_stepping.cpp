#include "machine/rotor_stepping.h"

#include "machine/modular.h"

void step_rotors(slot_values& positions) {
  for (std::size_t slot : {right_slot, middle_slot, left_slot}) {
    positions[slot] = wrapping_add(positions[slot], 1);
    // Equality, not "26 or more": a position above 26 never carries.
    if (positions[slot] != 26) return;
    positions[slot] = 0;
  }
}
