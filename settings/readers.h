#ifndef ENIGMA_SETTINGS_READERS_H_
#define ENIGMA_SETTINGS_READERS_H_

#include <istream>
#include <string>

#include "machine/enigma_machine.h"

// Reads a machine configuration (reflector word, rotor count, rotor words)
// into the machine. word is the string that receives every word; a failed
// extraction leaves the previous word in it.
void read_machine_config(std::istream& in, enigma_machine& machine, std::string& word);

// Reads a key (pair count, plug pairs, three rotor numbers, three start
// positions) into the machine.
void read_key(std::istream& in, enigma_machine& machine);

#endif  // ENIGMA_SETTINGS_READERS_H_
