#include "machine/rotor_stepping.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "tests/test_support.h"
#include "tests/text_rules.h"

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
// letters they are the last three digits of n. So they come back to the
// start after exactly step_period letters, and the second period repeats the
// first.
TEST(RotorStepping, CountsInBase26FromZero) {
  const auto period = static_cast<std::int64_t>(step_period);
  slot_values positions = {0, 0, 0};
  for (std::int64_t n = 1; n <= 2 * period + 3; ++n) {
    step_rotors(positions);
    const slot_values expected = {n / 676 % 26, n / 26 % 26, n % 26};
    ASSERT_EQ(positions, expected) << "letter " << n;
    if (n > period) continue;
    ASSERT_EQ(positions == slot_values{}, n == period) << "back at the start after " << n;
  }
}

// Whether the residues at the k-th and the (k + step_period)-th letter agree
// for the first letters of a line, found by stepping.
bool residues_repeat(const slot_values& start, std::size_t letters) {
  std::vector<slot_values> residues;
  slot_values positions = start;
  for (std::size_t n = 0; n < step_period + letters; ++n) {
    step_rotors(positions);
    slot_values r{};
    for (std::size_t slot = 0; slot < r.size(); ++slot) r[slot] = text_rules::mod26(positions[slot]);
    if (n >= step_period && residues[n - step_period] != r) return false;
    residues.push_back(r);
  }
  return true;
}

struct period_case {
  std::string_view name;
  slot_values start;
  bool repeats;          // what repeats_every_period says
  bool residues_repeat;  // what stepping shows over two periods
};

void PrintTo(const period_case& c, std::ostream* os) { *os << c.name; }

constexpr std::int64_t k2To61 = std::int64_t{1} << 61;

// Every start the rule accepts must repeat; the ones it refuses that would
// repeat too only cost speed.
constexpr auto period_cases = std::to_array<period_case>({
    {"all_0", {0, 0, 0}, true, true},
    {"all_25", {25, 25, 25}, true, true},
    {"right_26", {0, 0, 26}, true, true},
    {"middle_30", {7, 30, 25}, true, true},
    {"all_30", {30, 30, 30}, true, true},
    {"left_negative", {-5, 3, 4}, true, true},
    {"right_at_bound", {0, 0, k2To61}, true, true},
    {"right_past_bound", {0, 0, k2To61 + 1}, false, true},
    {"middle_at_bound", {3, k2To61, 3}, true, true},
    {"middle_past_bound", {3, k2To61 + 1, 3}, false, true},
    {"left_at_bound", {k2To61, 0, 0}, true, true},
    {"left_past_bound", {k2To61 + 1, 0, 0}, false, true},
    {"left_at_lower_bound", {-k2To61, 0, 0}, true, true},
    {"left_past_lower_bound", {-k2To61 - 1, 0, 0}, false, true},
    // A negative middle or right start climbs to 26 once before it carries.
    {"middle_minus_1", {7, -1, 19}, false, false},
    {"right_minus_3", {3, 4, -3}, false, false},
    // Refused, though this one happens to repeat as well.
    {"right_minus_1_middle_0", {3, 0, -1}, false, true},
    {"right_minus_27", {3, 25, -27}, false, false},
    // Across the 64-bit limit the residue jumps.
    {"right_near_max", {0, 0, test_support::kMax - 100}, false, false},
});

class RepeatsEveryPeriodTest : public testing::TestWithParam<period_case> {};

TEST_P(RepeatsEveryPeriodTest, OnlyForStartsWhoseResiduesRepeat) {
  const period_case& c = GetParam();
  EXPECT_EQ(repeats_every_period(c.start), c.repeats);
  EXPECT_EQ(residues_repeat(c.start, step_period + 300), c.residues_repeat);
}

INSTANTIATE_TEST_SUITE_P(Starts, RepeatsEveryPeriodTest, testing::ValuesIn(period_cases), case_name());

}  // namespace
