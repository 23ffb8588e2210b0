#include "machine/letter_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "machine/enigma_machine.h"
#include "machine/plugboard.h"
#include "tests/test_support.h"
#include "tests/text_rules.h"

namespace {

using namespace test_support;

std::int8_t letter_entry(std::size_t index) { return static_cast<std::int8_t>(index % letter_count); }

// Rotor 1 is the identity, rotor 2 shifts every letter on by one (z to a),
// rotor 3 swaps a and b, rotor 4 swaps a and c, and rotors 5 to 10 shift by
// their number minus one, so every row but row 0 holds a wiring of its own.
// The reflector swaps neighbours: a with b, c with d, ..., y with z.
void fill_test_wirings(enigma_machine& machine) {
  for (std::size_t row = 1; row < wiring_rows; ++row) {
    const std::size_t shift = row == 2 ? 1 : row >= 5 ? row - 1 : 0;
    for (std::size_t k = 0; k < letter_count; ++k) {
      machine.rotor_wiring[row][k] = letter_entry(k + shift);
      machine.inverse_wiring[row][k] = letter_entry(k + letter_count - shift);
    }
  }
  machine.rotor_wiring[3][0] = machine.inverse_wiring[3][0] = 1;
  machine.rotor_wiring[3][1] = machine.inverse_wiring[3][1] = 0;
  machine.rotor_wiring[4][0] = machine.inverse_wiring[4][0] = 2;
  machine.rotor_wiring[4][2] = machine.inverse_wiring[4][2] = 0;
  for (std::size_t k = 0; k < letter_count; ++k) machine.reflector[k] = letter_entry(k ^ 1);
}

// The test wirings with a key: rotor numbers and plug pairs.
void set_up(enigma_machine& machine, const slot_values& rotor_number, const byte_pairs& pairs) {
  fill_test_wirings(machine);
  machine.rotor_number = rotor_number;
  machine.plugboard = plugboard_of(pairs);
}

std::uint8_t encode(const enigma_machine& machine, std::int64_t letter, const slot_values& positions) {
  return machine.encode_letter(static_cast<std::int8_t>(letter), positions[left_slot], positions[middle_slot],
                               positions[right_slot]);
}

// The result for every letter 0 to 25 at one set of positions, written as
// the letters a to z: place i holds the image of letter i.
struct images_case {
  std::string_view name;
  slot_values rotor_number;
  byte_pairs plugs;
  slot_values positions;
  std::string_view images;
};

void PrintTo(const images_case& c, std::ostream* os) { *os << c.name; }

// With the identity in every slot and the neighbour-swapping reflector the
// transform is (reflector[(x + s) mod 26] - s) mod 26 for the sum s of the
// positions: with an odd sum, a and z swap and so do b-c, d-e, ..., x-y.
constexpr std::string_view kOddSum = "zcbedgfihkjmlonqpsrutwvyxa";

const std::vector<images_case> images_cases = {
    // Stage 2 reads index 1; adding the position only on the way in gives
    // 25 for a, where also taking it off after each wiring would give 1.
    {"identity_rotors_right_1", {1, 1, 1}, {}, {0, 0, 1}, kOddSum},
    {"right_27_acts_as_1", {1, 1, 1}, {}, {0, 0, 27}, kOddSum},
    {"right_53_acts_as_1", {1, 1, 1}, {}, {0, 0, 53}, kOddSum},
    {"right_minus_25_acts_as_1", {1, 1, 1}, {}, {0, 0, -25}, kOddSum},
    {"every_slot_reduced", {1, 1, 1}, {}, {26, -26, 27}, kOddSum},
    {"even_sum_swaps_neighbours", {1, 1, 1}, {}, {7, 3, 4}, "badcfehgjilknmporqtsvuxwzy"},
    // Rotor 2, rotor 1, rotor 2 with a and c plugged: a goes in as c and
    // comes out as d; c goes in as a and comes out as b.
    {"shift_rotors_with_plug_a_c", {2, 1, 2}, {{'a', 'c'}}, {0, 25, 25}, "dcbafehgjilknmporqtsvuxwzy"},
    // Row 0 is all zero: every forward stage gives 0 and every back stage
    // reads 0, leaving (0 - right) mod 26.
    {"zero_rows_right_1", {0, 0, 0}, {}, {0, 0, 1}, "zzzzzzzzzzzzzzzzzzzzzzzzzz"},
    {"zero_rows_right_5", {0, 0, 0}, {}, {7, 3, 5}, "vvvvvvvvvvvvvvvvvvvvvvvvvv"},
    {"zero_rows_right_0", {0, 0, 0}, {}, {12, 9, 0}, "aaaaaaaaaaaaaaaaaaaaaaaaaa"},
    {"zero_rows_right_30", {0, 0, 0}, {}, {0, 0, 30}, "wwwwwwwwwwwwwwwwwwwwwwwwww"},
    {"zero_rows_right_minus_1", {0, 0, 0}, {}, {0, 0, -1}, "bbbbbbbbbbbbbbbbbbbbbbbbbb"},
};

class EncodeLetterImagesTest : public testing::TestWithParam<images_case> {};

TEST_P(EncodeLetterImagesTest, EveryLetter) {
  const images_case& c = GetParam();
  enigma_machine machine;
  set_up(machine, c.rotor_number, c.plugs);
  ASSERT_EQ(c.images.size(), letter_count);
  for (std::size_t letter = 0; letter < letter_count; ++letter) {
    EXPECT_EQ(encode(machine, static_cast<std::int64_t>(letter), c.positions), c.images[letter] - 'a')
        << "letter " << letter;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, EncodeLetterImagesTest, testing::ValuesIn(images_cases), case_name());

// One letter traced through the nine stages.
struct letter_case {
  std::string_view name;
  slot_values rotor_number;
  byte_pairs plugs;
  slot_values positions;
  std::int8_t letter;
  std::uint8_t expected;
};

void PrintTo(const letter_case& c, std::ostream* os) { *os << c.name; }

const std::vector<letter_case> letter_cases = {
    // Shift, swap a-b, swap a-c from left to right, all positions apart:
    // right 2 -> 0, middle 1 -> 0, left 0 -> 1, reflector 0, back 25, 24,
    // 22. Swapping two slots' positions or rows, or taking the inverse rows
    // in the wrong order, changes the result.
    {"slots_kept_apart", {2, 3, 4}, {}, {0, 1, 2}, 0, 22},
    {"slots_kept_apart_back", {2, 3, 4}, {}, {0, 1, 2}, 22, 0},
    // -26, 53 and -24 are 0, 1 and 2 modulo 26.
    {"slots_kept_apart_positions_reduced", {2, 3, 4}, {}, {-26, 53, -24}, 0, 22},

    // z with A: 25 -> -32. a leaves the rotors as 25, and -32 comes out as
    // its low 8 bits, 224.
    {"z_upper_a_way_out", {1, 1, 1}, {{'z', 'A'}}, {0, 0, 1}, 0, 224},
    // z goes in as -32: (-32 + 1) mod 26 = 21, reflector 20, minus 1.
    {"z_upper_a_way_in", {1, 1, 1}, {{'z', 'A'}}, {0, 0, 1}, 25, 19},
    // a with byte 0x80: 0 -> -225. It goes in as 31: 32 mod 26 = 6,
    // reflector 7, minus 1 gives 6; coming out it is 0x1F.
    {"a_byte_0x80_way_in", {1, 1, 1}, {{'a', 0x80}}, {0, 0, 1}, 0, 6},
    {"a_byte_0x80_way_out", {1, 1, 1}, {{'a', 0x80}}, {0, 0, 1}, 25, 0x1F},

    // The smallest position is 18 mod 26. For a: index 18, reflector 19,
    // and 19 - min wraps to min + 19, which is 11 mod 26.
    {"right_min_a", {1, 1, 1}, {}, {0, 0, kMin}, 0, 11},
    // For l (11): index 3, reflector 2, and 2 - min wraps to min + 2: 20.
    // Not its own inverse here.
    {"right_min_l", {1, 1, 1}, {}, {0, 0, kMin}, 11, 20},
    // The largest is 7 mod 26. z + max wraps to min + 24: index 16,
    // reflector 17, and 17 - max = min + 18 gives 10 (not 0, as without
    // the wrap).
    {"right_max_z", {1, 1, 1}, {}, {0, 0, kMax}, 25, 10},
    // a: index 7, reflector 6, 6 - max = min + 7 gives 25.
    {"right_max_a", {1, 1, 1}, {}, {0, 0, kMax}, 0, 25},

    // Letters outside 0 to 25 that are no key are reduced in stage 2.
    {"letter_26_as_a", {1, 1, 1}, {}, {0, 0, 1}, 26, 25},
    {"letter_minus_1_as_z", {1, 1, 1}, {}, {0, 0, 1}, -1, 0},
    {"letter_127", {1, 1, 1}, {}, {0, 0, 1}, 127, 24},
    {"letter_minus_128", {1, 1, 1}, {}, {0, 0, 1}, -128, 1},
    // 26 is no key although 0 is: it goes in as 26, so as 1 after the
    // right position, and leaves the rotors as 25.
    {"letter_26_is_no_key", {1, 1, 1}, {{'a', 'c'}}, {0, 0, 1}, 26, 25},
};

class EncodeLetterTraceTest : public testing::TestWithParam<letter_case> {};

TEST_P(EncodeLetterTraceTest, OneLetter) {
  const letter_case& c = GetParam();
  enigma_machine machine;
  set_up(machine, c.rotor_number, c.plugs);
  EXPECT_EQ(encode(machine, c.letter, c.positions), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, EncodeLetterTraceTest, testing::ValuesIn(letter_cases), case_name());

constexpr std::array<std::int64_t, 4> kBadRotorNumbers = {-1, 11, kMax, kMin};

// Rows 1 to 10 all hold wirings here, so a number that were clamped or
// taken modulo 11 would pick one of them instead of the zero row.
TEST(EncodeLetter, RotorNumbersOutsideTheTableActAsZero) {
  const std::array<slot_values, 3> positions = {{{0, 1, 2}, {5, 17, 9}, {-30, 40, 25}}};
  for (const std::int64_t bad : kBadRotorNumbers) {
    for (std::size_t slot = 0; slot < 3; ++slot) {
      SCOPED_TRACE(testing::Message() << "rotor number " << bad << " in slot " << slot);
      slot_values with_bad = {2, 3, 4};
      with_bad[slot] = bad;
      slot_values with_zero = {2, 3, 4};
      with_zero[slot] = 0;
      enigma_machine bad_machine;
      set_up(bad_machine, with_bad, {{'a', 'e'}});
      enigma_machine zero_machine;
      set_up(zero_machine, with_zero, {{'a', 'e'}});
      for (const slot_values& at : positions) {
        for (std::int64_t letter = 0; letter < 26; ++letter) {
          EXPECT_EQ(encode(bad_machine, letter, at), encode(zero_machine, letter, at)) << "letter " << letter;
        }
      }
    }
  }
  // All three outside: only row 0 is read, so (0 - right) mod 26 = 21.
  enigma_machine machine;
  set_up(machine, {-1, 11, kMin}, {});
  for (std::int64_t letter = 0; letter < 26; ++letter) EXPECT_EQ(encode(machine, letter, {7, 3, 5}), 21);
}

// Copies every field that settings loading fills.
void copy_machine(const enigma_machine& from, enigma_machine& to) {
  to.rotor_wiring = from.rotor_wiring;
  to.inverse_wiring = from.inverse_wiring;
  to.reflector = from.reflector;
  to.rotor_number = from.rotor_number;
  to.start_position = from.start_position;
  to.rotor_count = from.rotor_count;
  to.plug_pair_count = from.plug_pair_count;
  to.plugboard = from.plugboard;
}

// The row a rotor number selects: 0 to 10 their own, anything else row 0.
std::size_t selected_row(std::int64_t number) {
  return number >= 0 && number <= 10 ? static_cast<std::size_t>(number) : 0;
}

// Entries that no valid settings give (anything a signed byte holds), rotor
// numbers and positions anywhere in 64 bits, any letter argument, plugs of
// any plug-pair character. Machines sit on the heap so that a read past
// either end of one meets the address sanitizer. Beyond that, the result
// must not depend on anything the transform may not read: the rows no slot
// selects, the start positions and the counts.
TEST(EncodeLetter, WildSettingsStayInsideTheTables) {
  std::mt19937_64 random(20240611);
  std::uniform_int_distribution<int> any_entry(-128, 127);
  std::uniform_int_distribution<std::int64_t> small(-60, 60);
  std::uniform_int_distribution<std::int64_t> any64(kMin, kMax);
  std::uniform_int_distribution<std::int64_t> plug_char(-225, 30);
  std::uniform_int_distribution<std::int64_t> letter_key(0, 25);
  const std::array<std::int64_t, 9> numbers = {0, 1, 5, 10, -1, 11, kMax, kMin, 1000};
  const std::array<std::int64_t, 6> edges = {kMin, kMin + 1, kMax, kMax - 1, -1, 0};
  auto pick_number = [&] { return numbers[random() % numbers.size()]; };
  auto pick_position = [&] {
    switch (random() % 3) {
      case 0:
        return small(random);
      case 1:
        return edges[random() % edges.size()];
      default:
        return any64(random);
    }
  };
  auto entry = [&] { return static_cast<std::int8_t>(any_entry(random)); };

  for (int trial = 0; trial < 300; ++trial) {
    auto machine = std::make_unique<enigma_machine>();
    for (auto& row : machine->rotor_wiring) std::generate(row.begin(), row.end(), entry);
    for (auto& row : machine->inverse_wiring) std::generate(row.begin(), row.end(), entry);
    std::generate(machine->reflector.begin(), machine->reflector.end(), entry);
    for (auto& number : machine->rotor_number) number = pick_number();
    for (int pair = 0; pair < 6; ++pair) {
      const std::int64_t first = random() % 2 ? letter_key(random) : plug_char(random);
      enter_plug_pair(machine->plugboard, first, plug_char(random));
    }

    // The results the way out allows: an index 0 to 25, or the low 8 bits
    // of the value stored for it.
    std::set<std::uint8_t> allowed;
    for (std::int64_t k = 0; k < 26; ++k) {
      const auto found = machine->plugboard.find(k);
      allowed.insert(static_cast<std::uint8_t>(found == machine->plugboard.end() ? k : found->second));
    }

    auto other = std::make_unique<enigma_machine>();
    copy_machine(*machine, *other);
    std::array<bool, wiring_rows> in_use{};
    for (const std::int64_t number : machine->rotor_number) in_use[selected_row(number)] = true;
    for (std::size_t row = 0; row < wiring_rows; ++row) {
      if (in_use[row]) continue;
      for (auto& e : other->rotor_wiring[row]) e = entry();
      for (auto& e : other->inverse_wiring[row]) e = entry();
    }
    other->start_position = {pick_position(), pick_position(), pick_position()};
    other->rotor_count = small(random);
    other->plug_pair_count = small(random);

    for (int call = 0; call < 20; ++call) {
      const slot_values at = {pick_position(), pick_position(), pick_position()};
      const auto letter = static_cast<std::int8_t>(any_entry(random));
      const std::uint8_t result = encode(*machine, letter, at);
      ASSERT_TRUE(allowed.contains(result)) << "trial " << trial << " result " << int{result};
      ASSERT_EQ(encode(*other, letter, at), result) << "trial " << trial;
    }
  }
}

// A self-inverse reflector with the given number of fixed points (26 minus
// an even number), the other letters paired at random.
wiring random_reflector(std::mt19937_64& random, std::size_t fixed_points) {
  std::array<std::size_t, letter_count> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::shuffle(order.begin(), order.end(), random);
  wiring reflector{};
  for (std::size_t i = 0; i < fixed_points; ++i) reflector[order[i]] = letter_entry(order[i]);
  for (std::size_t i = fixed_points; i + 1 < letter_count; i += 2) {
    reflector[order[i]] = letter_entry(order[i + 1]);
    reflector[order[i + 1]] = letter_entry(order[i]);
  }
  return reflector;
}

// Valid settings: ten random permutations with their inverses, rotor
// numbers 1 to 10, plug pairs of letters a to z with no letter twice (a
// letter may be paired with itself), positions anywhere no sum or
// difference can wrap. At fixed positions the transform is then its own
// inverse, stays in 0 to 25, has exactly the reflector's fixed points, and
// a position acts as its residue modulo 26.
TEST(EncodeLetter, ReciprocalWithValidSettings) {
  std::mt19937_64 random(1918);
  std::uniform_int_distribution<std::int64_t> rotor(1, 10);
  std::uniform_int_distribution<std::int64_t> near_zero(-1000, 1000);
  std::uniform_int_distribution<std::int64_t> low_end(kMin + 26, kMin + 26 + 10000);
  std::uniform_int_distribution<std::int64_t> high_end(kMax - 25 - 10000, kMax - 25);
  std::uniform_int_distribution<std::int64_t> anywhere(kMin + 26, kMax - 25);
  std::uniform_int_distribution<std::int64_t> turns(-1000, 1000);
  auto pick_position = [&] {
    switch (random() % 5) {
      case 0:
        return std::int64_t(random() % 26);
      case 1:
        return near_zero(random);
      case 2:
        return low_end(random);
      case 3:
        return high_end(random);
      default:
        return anywhere(random);
    }
  };
  constexpr std::array<std::size_t, 6> kFixedPoints = {0, 2, 4, 10, 24, 26};

  for (int trial = 0; trial < 1200; ++trial) {
    enigma_machine machine;
    for (std::size_t row = 1; row < wiring_rows; ++row) {
      std::array<std::size_t, letter_count> permutation{};
      std::iota(permutation.begin(), permutation.end(), std::size_t{0});
      std::shuffle(permutation.begin(), permutation.end(), random);
      for (std::size_t k = 0; k < letter_count; ++k) {
        machine.rotor_wiring[row][k] = letter_entry(permutation[k]);
        machine.inverse_wiring[row][permutation[k]] = letter_entry(k);
      }
    }
    const std::size_t fixed_points = kFixedPoints[static_cast<std::size_t>(trial) % kFixedPoints.size()];
    machine.reflector = random_reflector(random, fixed_points);
    for (auto& number : machine.rotor_number) number = rotor(random);

    std::array<std::int64_t, letter_count> letters{};
    std::iota(letters.begin(), letters.end(), std::int64_t{0});
    std::shuffle(letters.begin(), letters.end(), random);
    const std::size_t plugged = random() % (letter_count + 1);
    for (std::size_t i = 0; i < plugged;) {
      if (random() % 4 == 0 || i + 1 == plugged) {
        enter_plug_pair(machine.plugboard, letters[i], letters[i]);
        i += 1;
      } else {
        enter_plug_pair(machine.plugboard, letters[i], letters[i + 1]);
        i += 2;
      }
    }

    for (int round = 0; round < 4; ++round) {
      const slot_values at = {pick_position(), pick_position(), pick_position()};
      SCOPED_TRACE(testing::Message()
                   << "trial " << trial << " positions " << at[0] << " " << at[1] << " " << at[2]);
      // The same residues, some turns of 26 away, still inside the range.
      slot_values turned{};
      for (std::size_t slot = 0; slot < 3; ++slot) {
        const std::int64_t residue = text_rules::mod26(at[slot]);
        turned[slot] = residue + 26 * turns(random);
      }
      std::size_t to_itself = 0;
      for (std::int64_t letter = 0; letter < 26; ++letter) {
        const std::uint8_t image = encode(machine, letter, at);
        ASSERT_LT(image, 26) << "letter " << letter;
        ASSERT_EQ(encode(machine, image, at), letter) << "letter " << letter;
        ASSERT_EQ(encode(machine, letter, turned), image) << "letter " << letter;
        if (image == letter) ++to_itself;
      }
      ASSERT_EQ(to_itself, fixed_points);
    }
  }
}

}  // namespace
