#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "machine/enigma_machine.h"
#include "settings/readers.h"
#include "tests/test_support.h"

namespace {

using namespace test_support;
using namespace std::string_view_literals;

// Letter indices are the byte, as a signed 8-bit value, minus 97; the board
// lists each entry key -> value.
struct key_case {
  std::string_view name;
  std::string_view input;
  std::int64_t pair_count;
  plugboard_map plugboard;
  slot_values rotor_number;
  slot_values start_position;
};

void PrintTo(const key_case& c, std::ostream* os) { *os << c.name; }

std::vector<key_case> key_cases() {
  const plugboard_map kAbCd = {{0, 1}, {1, 0}, {2, 3}, {3, 2}};
  const plugboard_map kAb = {{0, 1}, {1, 0}};
  return {
      // Where the pair characters stand.
      {"pairs_glued_to_count", "2abcd 1 2 3 4 5 6\n", 2, kAbCd, {1, 2, 3}, {4, 5, 6}},
      {"pairs_glued", "2\nabcd\n1 2 3\n4 5 6\n", 2, kAbCd, {1, 2, 3}, {4, 5, 6}},
      {"pairs_spaced", "2 a b  c d 1 2 3 4 5 6", 2, kAbCd, {1, 2, 3}, {4, 5, 6}},
      {"pairs_split_over_lines",
       "2\r\na\r\nb\n\tc\v\fd\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
       2,
       kAbCd,
       {1, 2, 3},
       {4, 5, 6}},
      {"pairs_glued_to_numbers", "2 abcd1 2 3 4 5 6", 2, kAbCd, {1, 2, 3}, {4, 5, 6}},
      {"later_pair_overwrites", "2 ab ac 1 2 3 4 5 6", 2, {{0, 2}, {1, 0}, {2, 0}}, {1, 2, 3}, {4, 5, 6}},

      // Pair counts.
      {"zero_count", "0 1 2 3 4 5 6", 0, {}, {1, 2, 3}, {4, 5, 6}},
      {"negative_count", "-4 1 2 3 4 5 6", -4, {}, {1, 2, 3}, {4, 5, 6}},
      // The left rotor number meets 'c': 0, and the stream fails.
      {"one_pair_more", "1 ab cd 1 2 3 4 5 6", 1, kAb, {0, 0, 0}, {0, 0, 0}},
      // The third pass takes '1' (-48) and '0' (-49) out of "10".
      {"one_pair_fewer_in_one_number",
       "3 ab cd 10 2 3 4 5 6",
       3,
       {{0, 1}, {1, 0}, {2, 3}, {3, 2}, {-48, -49}, {-49, -48}},
       {2, 3, 4},
       {5, 6, 0}},
      {"one_pair_fewer",
       "2 ab 1 2 3 4 5 6\n",
       2,
       {{0, 1}, {1, 0}, {-48, -47}, {-47, -48}},
       {3, 4, 5},
       {6, 0, 0}},
      // 'c' keeps 'b' from the pass before as its partner.
      {"ends_after_first_character_of_pair", "2 ab c", 2, {{0, 1}, {1, 2}, {2, 1}}, {0, 0, 0}, {0, 0, 0}},
      {"ends_between_pairs", "3 ab\n", 3, kAb, {0, 0, 0}, {0, 0, 0}},
      // No second character was ever read, so no pair is entered.
      {"ends_after_first_character", "1 a\n", 1, {}, {0, 0, 0}, {0, 0, 0}},
      {"ends_after_count", "3", 3, {}, {0, 0, 0}, {0, 0, 0}},
      {"ends_after_count_and_line_end", "3\n", 3, {}, {0, 0, 0}, {0, 0, 0}},
      // Overflow fails the stream before any character: no pair, and the
      // loop must not run the count out.
      {"count_twenty_nines", "99999999999999999999 ab 1 2 3 4 5 6", kMax, {}, {0, 0, 0}, {0, 0, 0}},
      {"count_below_range", "-99999999999999999999 ab 1 2 3 4 5 6", kMin, {}, {0, 0, 0}, {0, 0, 0}},
      // In range, so the pair is read; the loop stops at the end of file.
      {"largest_count_one_pair", "9223372036854775807 ab", kMax, kAb, {0, 0, 0}, {0, 0, 0}},
      {"count_not_a_number", "x1 ab 1 2 3 4 5 6", 0, {}, {0, 0, 0}, {0, 0, 0}},
      {"byte_order_mark",
       "\xEF\xBB\xBF"
       "1 ab 1 2 3 4 5 6",
       0,
       {},
       {0, 0, 0},
       {0, 0, 0}},
      {"empty_file", "", 0, {}, {0, 0, 0}, {0, 0, 0}},
      {"white_space_only", " \t\r\n\v\f", 0, {}, {0, 0, 0}, {0, 0, 0}},

      // Pair characters outside a to z are entered as they are.
      {"upper_case_pairs",
       "2 AZ Bc 1 2 3 4 5 6",
       2,
       {{-32, -7}, {-7, -32}, {-31, 2}, {2, -31}},
       {1, 2, 3},
       {4, 5, 6}},
      {"pairs_outside_a_to_z",
       "4 {0"
       "\x80\xFF"
       "+`"
       "\0"
       "a 1 2 3 4 5 6"sv,
       4,
       {{26, -49}, {-49, 26}, {-225, -98}, {-98, -225}, {-54, -1}, {-1, -54}, {-97, 0}, {0, -97}},
       {1, 2, 3},
       {4, 5, 6}},
      {"byte_0x1A_pair_character",
       "1 \x1A"
       "a 1 2 3 4 5 6",
       1,
       {{-71, 0}, {0, -71}},
       {1, 2, 3},
       {4, 5, 6}},

      // How the six numbers are written.
      {"numbers_signs_and_zeros", "0 +5 -0 007 -1 30 -99", 0, {}, {5, 0, 7}, {-1, 30, -99}},
      {"number_hex_prefix", "0 1 2 0x10 4 5 6", 0, {}, {1, 2, 0}, {0, 0, 0}},
      {"number_with_comma", "0 1 2 1,5 4 5 6", 0, {}, {1, 2, 1}, {0, 0, 0}},
      {"number_sign_then_blank", "0 1 + 3 4 5 6", 0, {}, {1, 0, 0}, {0, 0, 0}},
      {"number_is_letter", "0 1 2 3 x 5 6", 0, {}, {1, 2, 3}, {0, 0, 0}},
      {"number_twenty_nines", "0 1 99999999999999999999 3 4 5 6", 0, {}, {1, kMax, 0}, {0, 0, 0}},
      {"number_below_range", "0 1 2 3 -99999999999999999999 5 6", 0, {}, {1, 2, 3}, {kMin, 0, 0}},
      {"sixth_number_ends_file", "0 1 2 3 4 5 26", 0, {}, {1, 2, 3}, {4, 5, 26}},
      {"tokens_after_sixth_number", "0 1 2 3 4 5 6 7 8 xyz\n", 0, {}, {1, 2, 3}, {4, 5, 6}},
  };
}

class KeyReaderTest : public testing::TestWithParam<key_case> {};

TEST_P(KeyReaderTest, Reads) {
  const key_case& c = GetParam();
  std::istringstream in{std::string(c.input)};
  enigma_machine machine;
  read_key(in, machine);

  EXPECT_EQ(machine.plug_pair_count, c.pair_count);
  EXPECT_EQ(machine.plugboard, c.plugboard);
  EXPECT_EQ(machine.rotor_number, c.rotor_number);
  EXPECT_EQ(machine.start_position, c.start_position);
  // The machine configuration is not this reader's.
  EXPECT_EQ(machine.rotor_count, 0);
  EXPECT_EQ(machine.reflector, wiring{});
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyReaderTest, testing::ValuesIn(key_cases()), case_name());

}  // namespace
