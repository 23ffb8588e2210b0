#ifndef ENIGMA_SETTINGS_WIRING_WORD_H_
#define ENIGMA_SETTINGS_WIRING_WORD_H_

#include <cstdint>
#include <string>

#include "machine/enigma_machine.h"

// The letter index of a settings-file character: its code minus 'a', with
// the character taken as a signed 8-bit value.
std::int64_t settings_letter_index(char c);

// The wiring a word describes: place k holds the image of index k. Entries
// outside 0 to 25 are brought into range modulo 26, and places the word
// does not reach give 0, so every entry can serve as an index. Characters
// past place 25 are ignored.
wiring wiring_from_word(const std::string& word);

// Writes the inverse of forward into inverse: for every place k, entry
// forward[k] becomes k, later places winning. Entries no place names keep
// what they held.
void derive_inverse(const wiring& forward, wiring& inverse);

#endif  // ENIGMA_SETTINGS_WIRING_WORD_H_
