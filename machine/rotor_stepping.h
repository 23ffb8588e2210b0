#ifndef ENIGMA_MACHINE_ROTOR_STEPPING_H_
#define ENIGMA_MACHINE_ROTOR_STEPPING_H_

#include "machine/enigma_machine.h"

// Advances the positions before a letter, like an odometer: the right one
// by one, and a position that reaches exactly 26 goes back to 0 and carries
// into its left neighbour. The left position carries into nothing.
void step_rotors(slot_values& positions);

#endif  // ENIGMA_MACHINE_ROTOR_STEPPING_H_
