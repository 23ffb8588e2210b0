#ifndef ENIGMA_MACHINE_ROTOR_STEPPING_H_
#define ENIGMA_MACHINE_ROTOR_STEPPING_H_

#include <cstddef>

#include "machine/enigma_machine.h"

// Advances the positions before a letter, like an odometer: the right one
// by one, and a position that reaches exactly 26 goes back to 0 and carries
// into its left neighbour. The left position carries into nothing.
void step_rotors(slot_values& positions);

// From start positions 0 to 25 the positions count through every
// combination once in this many letters, then start over.
inline constexpr std::size_t step_period = letter_count * letter_count * letter_count;

// Whether, from these start positions, the k-th and the (k + step_period)-th
// letter of every line are enciphered at positions with the same residues
// modulo 26, which are all the transform sees of them.
bool repeats_every_period(const slot_values& start);

#endif  // ENIGMA_MACHINE_ROTOR_STEPPING_H_
