#ifndef ENIGMA_MACHINE_TABULATED_TRANSFORM_H_
#define ENIGMA_MACHINE_TABULATED_TRANSFORM_H_

#include <array>
#include <cstdint>

#include "machine/enigma_machine.h"

// The machine's encode_letter for the letter indices 0 to 25, prepared once
// for speed: the plugboard as two 26-entry arrays, and each rotor stage
// tabulated for every position 0 to 25. Gives the same result as
// encode_letter for every position.
//
// Keeps a reference to the machine, for positions so near the 64-bit limits
// that sums wrap: the machine must outlive the transform and stay unchanged
// while it lives, so the transform is neither copied nor moved, nor built
// from a temporary.
class tabulated_transform {
 public:
  explicit tabulated_transform(const enigma_machine& machine);
  explicit tabulated_transform(const enigma_machine&& machine) = delete;
  tabulated_transform(const tabulated_transform&) = delete;
  tabulated_transform& operator=(const tabulated_transform&) = delete;

  std::uint8_t encode(std::size_t letter, const slot_values& positions) const;

 private:
  using letter_map = std::array<std::uint8_t, letter_count>;
  // One slot's stages at each position 0 to 25, indexed [position][x].
  struct slot_stages {
    std::array<letter_map, letter_count> forward{};
    std::array<letter_map, letter_count> back{};
  };

  const enigma_machine& machine_;
  std::array<std::int64_t, letter_count> plug_in_{};
  letter_map plug_in_reduced_{};
  letter_map plug_out_{};
  std::array<slot_stages, 3> stages_{};
  letter_map reflect_{};
};

#endif  // ENIGMA_MACHINE_TABULATED_TRANSFORM_H_
