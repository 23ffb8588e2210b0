#ifndef ENIGMA_MACHINE_LETTER_TRANSFORM_H_
#define ENIGMA_MACHINE_LETTER_TRANSFORM_H_

#include <cstdint>

#include "machine/enigma_machine.h"

// The row a rotor number selects in both tables. Numbers outside 0 to 10
// select row 0, which is never loaded, just as rotor number 0 does.
std::size_t wiring_row(std::int64_t rotor_number);

// One rotor on the way in: the position is added before the wiring and not
// taken off after it. Returns the entry read.
std::int64_t forward_stage(const wiring& row, std::int64_t x, std::int64_t position);

// The reflector: x indexes it directly.
std::int64_t reflect_stage(const wiring& reflector, std::int64_t x);

// One rotor on the way back: the position is taken off after the inverse
// wiring. Returns 0 to 25.
std::int64_t back_stage(const wiring& inverse_row, std::int64_t x, std::int64_t position);

// The rotor part of the transform: from the index leaving the plugboard
// through the right, middle and left rotors, the reflector, and back
// through the inverse wirings. Returns the index 0 to 25 that goes back
// to the plugboard.
std::int64_t through_rotors(const enigma_machine& machine, std::int64_t x, std::int64_t left,
                            std::int64_t middle, std::int64_t right);

#endif  // ENIGMA_MACHINE_LETTER_TRANSFORM_H_
