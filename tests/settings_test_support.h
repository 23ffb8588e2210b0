#ifndef ENIGMA_TESTS_SETTINGS_TEST_SUPPORT_H_
#define ENIGMA_TESTS_SETTINGS_TEST_SUPPORT_H_

// What the settings tests share: names for parameterised cases, the 64-bit
// limits, and wirings whose inverses are easy to see.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "machine/enigma_machine.h"

namespace settings_test {

// Names each instantiated case after its name field.
struct case_name {
  template <typename T>
  std::string operator()(const testing::TestParamInfo<T>& param_info) const {
    return std::string(param_info.param.name);
  }
};

inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The alphabet maps to itself, the shift maps k to k + 1 (undone by the
// shift back), the reversal and the neighbour swap are their own inverses.
inline constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kShifted = "bcdefghijklmnopqrstuvwxyza";
inline constexpr std::string_view kShiftedBack = "zabcdefghijklmnopqrstuvwxy";
inline constexpr std::string_view kReversed = "zyxwvutsrqponmlkjihgfedcba";
inline constexpr std::string_view kSwapped = "badcfehgjilknmporqtsvuxwzy";

// The wiring that a string of letters a to z names; places past its end
// are 0, so "" is the all-zero row.
inline wiring wiring_of(std::string_view letters) {
  wiring row{};
  for (std::size_t k = 0; k < letters.size() && k < row.size(); ++k) {
    row[k] = static_cast<std::int8_t>(letters[k] - 'a');
  }
  return row;
}

}  // namespace settings_test

#endif  // ENIGMA_TESTS_SETTINGS_TEST_SUPPORT_H_
