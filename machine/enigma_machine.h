#ifndef ENIGMA_MACHINE_ENIGMA_MACHINE_H_
#define ENIGMA_MACHINE_ENIGMA_MACHINE_H_

#include <array>
#include <cstdint>
#include <map>

// Slot order of every three-element field and of every list of positions.
inline constexpr std::size_t left_slot = 0;
inline constexpr std::size_t middle_slot = 1;
inline constexpr std::size_t right_slot = 2;

inline constexpr std::size_t letter_count = 26;
inline constexpr std::size_t wiring_rows = 11;  // rows 1 to 10 for rotors, row 0 never loaded

using wiring = std::array<std::int8_t, letter_count>;
using wiring_table = std::array<wiring, wiring_rows>;
using slot_values = std::array<std::int64_t, 3>;
using plugboard_map = std::map<std::int64_t, std::int64_t>;

// The simulated machine: its hardware (wirings, reflector), its key (rotor
// numbers, start positions, plugboard) and the two counts read with them.
// Created zeroed, filled once by load_settings, only read afterwards. The
// wiring rows and the reflector are filled by settings/config_reader.cpp,
// the key fields and the plugboard by settings/key_reader.cpp, the
// plugboard's entries through machine/plugboard.h.
class enigma_machine {
 public:
  wiring_table rotor_wiring{};
  wiring_table inverse_wiring{};
  wiring reflector{};
  slot_values rotor_number{};
  slot_values start_position{};
  std::int64_t rotor_count = 0;
  std::int64_t plug_pair_count = 0;
  plugboard_map plugboard;

  enigma_machine() = default;
  enigma_machine(const enigma_machine&) = delete;
  enigma_machine& operator=(const enigma_machine&) = delete;

  // Loads the settings, then enciphers standard input to standard output
  // (app/run.cpp). Lines go through line_cipher (machine/line_cipher.h),
  // whose tables are built from the same stages as encode_letter.
  void run();

  // Fills the machine from "enigma_config.ef" and "enigma_init.ef"
  // (settings/load_settings.cpp, with the readers of settings/readers.h).
  void load_settings();

  // Takes one letter index through plugboard, rotors, reflector and back
  // (machine/letter_transform.cpp).
  std::uint8_t encode_letter(std::int8_t letter, std::int64_t left, std::int64_t middle,
                             std::int64_t right) const;
};

#endif  // ENIGMA_MACHINE_ENIGMA_MACHINE_H_
