#include "machine/rotor_stepping.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "tests/test_support.h"

namespace {

using namespace test_support;

constexpr std::int64_t k2To32 = std::int64_t{1} << 32;

// Start positions (left, middle, right), how many letters are stepped,
// and the positions the last of them is enciphered at.
struct step_case {
  std::string_view name;
  slot_values start;
  std::int64_t letters;
  slot_values expected;
};

void PrintTo(const step_case& c, std::ostream* os) { *os << c.name; }

// The count from 0 0 0 below passes through every start with all three
// positions in 0 to 25, so this table holds only starts it never reaches.
constexpr auto step_cases = std::to_array<step_case>({
    // Only exactly 26 carries, so a position above it counts on for ever.
    {"right_26", {0, 0, 26}, 1, {0, 0, 27}},
    {"right_30_first", {0, 0, 30}, 1, {0, 0, 31}},
    {"right_30_second", {0, 0, 30}, 2, {0, 0, 32}},
    {"right_30_third", {0, 0, 30}, 3, {0, 0, 33}},
    {"right_30_thousandth", {0, 0, 30}, 1000, {0, 0, 1030}},
    {"right_25_middle_30_carries_in", {0, 30, 25}, 1, {0, 31, 0}},
    // 29 further wraps of the right one take the middle from 31 to 60.
    {"middle_30_never_wraps", {0, 30, 25}, 1 + 26 * 29, {0, 60, 0}},
    {"left_30_carried_into", {30, 25, 25}, 1, {31, 0, 0}},
    {"left_30_never_wraps", {30, 25, 25}, 1 + 676 * 5, {36, 0, 0}},

    // Negative positions count up and wrap on reaching 26 like any other.
    {"right_minus_3_first", {0, 0, -3}, 1, {0, 0, -2}},
    {"right_minus_3_third", {0, 0, -3}, 3, {0, 0, 0}},
    {"right_minus_3_28th", {0, 0, -3}, 28, {0, 0, 25}},
    {"right_minus_3_29th_carries", {0, 0, -3}, 29, {0, 1, 0}},
    {"middle_minus_1_reaches_0_without_carry", {0, -1, 25}, 1, {0, 0, 0}},
    {"left_minus_1_reaches_0", {-1, 25, 25}, 1, {0, 0, 0}},

    // All 64 bits are kept, and the largest value plus one is the smallest.
    {"right_2_to_32_first", {0, 0, k2To32}, 1, {0, 0, k2To32 + 1}},
    {"right_2_to_32_second", {0, 0, k2To32}, 2, {0, 0, k2To32 + 2}},
    {"right_max_first", {0, 0, kMax}, 1, {0, 0, kMin}},
    {"right_max_second", {0, 0, kMax}, 2, {0, 0, kMin + 1}},
    {"right_max_third", {0, 0, kMax}, 3, {0, 0, kMin + 2}},
    {"middle_max_carried_into", {0, kMax, 25}, 1, {0, kMin, 0}},
    {"left_max_carried_into", {kMax, 25, 25}, 1, {kMin, 0, 0}},
    {"right_min_counts_up", {0, 0, kMin}, 5, {0, 0, kMin + 5}},
    {"right_max_minus_1", {0, 0, kMax - 1}, 1, {0, 0, kMax}},

    // Start values of the other slots only change when carried into.
    {"others_kept_without_carry", {-7, 1000, 3}, 22, {-7, 1000, 25}},
    {"others_kept_max_min", {kMax, kMin, 0}, 25, {kMax, kMin, 25}},
});

class RotorSteppingTest : public testing::TestWithParam<step_case> {};

TEST_P(RotorSteppingTest, PositionsAfterLetters) {
  const step_case& c = GetParam();
  slot_values positions = c.start;
  for (std::int64_t letter = 0; letter < c.letters; ++letter) step_rotors(positions);
  EXPECT_EQ(positions, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Starts, RotorSteppingTest, testing::ValuesIn(step_cases), case_name());

// From 0 0 0 the positions count in base 26, right digit fastest: after n
// letters they are the last three digits of n. So within one period every
// position triple comes up exactly once, and the second period repeats the
// first.
TEST(RotorStepping, CountsInBase26FromZero) {
  constexpr std::int64_t period = 26 * 26 * 26;
  slot_values positions = {0, 0, 0};
  for (std::int64_t n = 1; n <= 2 * period + 3; ++n) {
    step_rotors(positions);
    const slot_values expected = {n / 676 % 26, n / 26 % 26, n % 26};
    ASSERT_EQ(positions, expected) << "letter " << n;
  }
}

}  // namespace
