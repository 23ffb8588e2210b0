#ifndef ENIGMA_MACHINE_MODULAR_H_
#define ENIGMA_MACHINE_MODULAR_H_

#include <cstdint>

// Positions are signed 64-bit values that wrap in two's complement. Signed
// overflow is undefined, so the sums are formed on unsigned values and
// converted back (a well-defined modular conversion since C++20).
constexpr std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

constexpr std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// Remainder modulo 26 with the quotient rounded down: always 0 to 25.
constexpr std::int64_t mod26(std::int64_t s) { return (s % 26 + 26) % 26; }

#endif  // ENIGMA_MACHINE_MODULAR_H_
