#include "machine/line_cipher.h"

#include <algorithm>
#include <numeric>

#include "machine/letter_transform.h"
#include "machine/modular.h"
#include "machine/plugboard.h"
#include "machine/rotor_stepping.h"

namespace {

// The base a letter's index is counted from, or 0 for any other byte.
constexpr unsigned letter_base(unsigned char b) {
  if (b >= 'a' && b <= 'z') return 'a';
  if (b >= 'A' && b <= 'Z') return 'A';
  return 0;
}

// 1 for the bytes that step the rotors, so the hot loop needs no branch.
constexpr std::array<std::size_t, 256> letter_step = [] {
  std::array<std::size_t, 256> steps{};
  for (unsigned b = 0; b < steps.size(); ++b) steps[b] = letter_base(static_cast<unsigned char>(b)) != 0;
  return steps;
}();

// All bits but for the newline, which ends a line.
constexpr std::array<std::size_t, 256> line_keep = [] {
  std::array<std::size_t, 256> keep{};
  keep.fill(~std::size_t{0});
  keep['\n'] = 0;
  return keep;
}();

constexpr unsigned row_base = 0x40;

constexpr std::uint8_t output_byte(std::uint8_t result, unsigned base) {
  return static_cast<std::uint8_t>(result + base);
}

bool in_letter_range(std::int64_t position) { return position >= 0 && position < 26; }

std::uint8_t reduced(std::int64_t x) { return static_cast<std::uint8_t>(mod26(x)); }

constexpr std::size_t first_rows = 64;

}  // namespace

line_cipher::line_cipher(const enigma_machine& machine)
    : machine_(machine), next_positions_(machine.start_position) {
  for (std::size_t k = 0; k < letter_count; ++k) {
    const auto index = static_cast<std::int64_t>(k);
    plug_in_[k] = plug_way_in(machine.plugboard, index);
    plug_out_[k] = plug_way_out(machine.plugboard, index);
  }
  periodic_ = std::all_of(machine.start_position.begin(), machine.start_position.end(),
                          in_letter_range);
  if (periodic_) prepare_periodic();
}

// With positions 0 to 25 nothing wraps, and every stage depends only on its
// input modulo 26; so each stage can be tabulated once per slot and
// position, and the values between stages kept reduced.
void line_cipher::prepare_periodic() {
  for (std::size_t slot = 0; slot < stages_.size(); ++slot) {
    const std::size_t row = wiring_row(machine_.rotor_number[slot]);
    for (std::size_t p = 0; p < letter_count; ++p) {
      for (std::size_t x = 0; x < letter_count; ++x) {
        const auto position = static_cast<std::int64_t>(p);
        const auto index = static_cast<std::int64_t>(x);
        stages_[slot].forward[p][x] = reduced(forward_stage(machine_.rotor_wiring[row], index, position));
        stages_[slot].back[p][x] = reduced(back_stage(machine_.inverse_wiring[row], index, position));
      }
    }
  }
  for (std::size_t x = 0; x < letter_count; ++x) {
    reflect_[x] = reduced(reflect_stage(machine_.reflector, static_cast<std::int64_t>(x)));
    plug_in_reduced_[x] = reduced(plug_in_[x]);
  }
}

std::uint8_t line_cipher::encode_stepping(std::size_t letter, const slot_values& positions) const {
  const std::int64_t x = through_rotors(machine_, plug_in_[letter], positions[left_slot],
                                        positions[middle_slot], positions[right_slot]);
  return plug_out_[static_cast<std::size_t>(x)];
}

std::uint8_t line_cipher::encode_periodic(std::size_t letter, const slot_values& positions) const {
  const auto at = [&positions](std::size_t slot) { return static_cast<std::size_t>(positions[slot]); };
  std::size_t x = plug_in_reduced_[letter];
  for (std::size_t slot : {right_slot, middle_slot, left_slot}) x = stages_[slot].forward[at(slot)][x];
  x = reflect_[x];
  for (std::size_t slot : {left_slot, middle_slot, right_slot}) x = stages_[slot].back[at(slot)][x];
  return plug_out_[x];
}

void line_cipher::encipher(std::span<char> text) {
  if (periodic_) {
    encipher_periodic(text);
  } else {
    encipher_stepping(text);
  }
}

// Start positions outside 0 to 25 never repeat the same way, so every
// letter steps and goes through the rotors.
void line_cipher::encipher_stepping(std::span<char> text) const {
  slot_values positions = machine_.start_position;
  for (char& byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    if (b == '\n') positions = machine_.start_position;
    const unsigned base = letter_base(b);
    if (base == 0) continue;
    step_rotors(positions);
    byte = static_cast<char>(output_byte(encode_stepping(b - base, positions), base));
  }
}

std::size_t line_cipher::next_rows(std::size_t place) {
  if (place == period) return 0;
  byte_row identity{};
  std::iota(identity.begin(), identity.end(), std::uint8_t{row_base});
  const std::size_t wanted = std::clamp(rows_.size() * 2, first_rows, period);
  rows_.reserve(wanted);
  while (rows_.size() < wanted) {
    step_rotors(next_positions_);
    byte_row& row = rows_.emplace_back(identity);
    for (std::size_t k = 0; k < letter_count; ++k) {
      const std::uint8_t result = encode_periodic(k, next_positions_);
      row['a' - row_base + k] = output_byte(result, 'a');
      row['A' - row_base + k] = output_byte(result, 'A');
    }
  }
  return place;
}

void line_cipher::encipher_periodic(std::span<char> text) {
  if (rows_.empty()) next_rows(0);
  const byte_row* rows = rows_.data();
  std::size_t built = rows_.size();
  std::size_t place = 0;  // letters of this line so far, modulo period
  for (char& byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    // Branch-free: the row is read for every byte and kept for letters;
    // a newline starts the next line at place 0.
    const std::uint8_t mapped = rows[place][b % 64];
    byte = static_cast<char>((b & 0xC0) == row_base ? mapped : b);
    place = (place + letter_step[b]) & line_keep[b];
    if (place == built) [[unlikely]] {
      place = next_rows(place);
      rows = rows_.data();
      built = rows_.size();
    }
  }
}
