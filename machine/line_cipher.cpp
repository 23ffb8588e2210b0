#include "machine/line_cipher.h"

#include "machine/rotor_stepping.h"

line_cipher::line_cipher(const enigma_machine& machine) : machine_(machine) {}

void line_cipher::encipher(std::span<char> line) {
  slot_values positions = machine_.start_position;
  for (char& byte : line) {
    const auto b = static_cast<unsigned char>(byte);
    unsigned base = 0;
    if (b >= 'a' && b <= 'z') {
      base = 'a';
    } else if (b >= 'A' && b <= 'Z') {
      base = 'A';
    } else {
      continue;
    }
    step_rotors(positions);
    const std::uint8_t result = machine_.encode_letter(
        static_cast<std::int8_t>(b - base), positions[left_slot],
        positions[middle_slot], positions[right_slot]);
    byte = static_cast<char>(static_cast<unsigned char>(result + base));
  }
}
