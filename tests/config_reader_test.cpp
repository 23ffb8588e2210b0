/*
 * Checks what read_machine_config stores for a given text: the reflector, the count, the rotor
 * rows and their inverses. One suite varies what stands around fixed tokens, one pairs whole
 * inputs with expected rows, and one puts single bytes at the last place of a word. The first two
 * go through expect_loaded, which reads a string stream into a new machine; the third builds its
 * expected rows itself, because its entries are numbers.
 */
#include <array>
#include <cstdint>
#include <initializer_list>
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

// Joining pieces lets a literal end right after a hex escape: in "abc\x85" followed by "def", one
// literal would take d, e and f into the escape.
std::string text(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const std::string_view part : parts) out += part;
  return out;
}

struct config_case {
  std::string_view name;
  // Owned, unlike the views around it, because text() returns a temporary that a view would
  // outlive.
  std::string input;
  std::string_view reflector;
  // The count as the stream stored it, before the limit to 10 rows: 12 stays 12 and -2 stays -2.
  std::int64_t rotor_count;
  rotor_rows rows;
  // Written out instead of computed with derive_inverse, so a mistake there shows up. Entries that
  // no place names are expected as 'a', which is 0.
  rotor_rows inverse;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints.
void PrintTo(const config_case& c, std::ostream* os) { *os << c.name; }

// Reads input into a fresh machine.
void expect_loaded(const std::string& input, std::string_view reflector, std::int64_t rotor_count,
                   const rotor_rows& rows, const rotor_rows& inverse) {
  // derive_inverse leaves entries that no place names as they were, so the zeros expected there
  // need a machine that has read nothing before.
  enigma_machine machine;
  std::string word;
  std::istringstream in(input);
  read_machine_config(in, machine, word);

  expect_config(machine, reflector, rotor_count, rows, inverse);
  // The key part of the machine is not this reader's.
  EXPECT_EQ(machine.plug_pair_count, 0);
  EXPECT_TRUE(machine.plugboard.empty());
}

// The same machine whatever white space separates its tokens.
struct layout_case {
  std::string_view name;
  std::string_view before;
  std::string_view between;
  // May hold further tokens as well as space; the reader stops after the third rotor word, so they
  // must change no row.
  std::string_view after;
};

void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

// Extraction skips all of these separators in the classic locale. Where after is empty, the last
// word ends with the input: that sets the end-of-file state but is no failure, since letters were
// read, so row 3 still gets its own word.
constexpr std::array kLayouts = {
    layout_case{"one_per_line", "", "\n", "\n"},
    layout_case{"one_line_no_line_end", "", " ", ""},
    layout_case{"crlf", "", "\r\n", "\r\n"},
    layout_case{"tabs", "\t", "\t\t", "\t"},
    layout_case{"form_feeds", "\f", "\f", "\f"},
    layout_case{"vertical_tabs", "\v", "\v", ""},
    layout_case{"blank_lines", "\n\n", "\n\n\n", "\r\n\r\n"},
    layout_case{"mixed", " \r\n", " \t\v\f\r\n ", " \n"},
    layout_case{"tokens_after_last_rotor", "", "\n", "\nzyx 7\nmore words\n"},
};

class ConfigReaderLayoutTest : public testing::TestWithParam<layout_case> {};

TEST_P(ConfigReaderLayoutTest, LoadsSameMachine) {
  const layout_case& c = GetParam();
  std::string input(c.before);
  const std::array<std::string_view, 5> tokens = {kSwapped, "3", kAlphabet, kShifted, kReversed};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) input += c.between;
    input += tokens[i];
  }
  input += c.after;
  // kAlphabet and kReversed are expected as their own inverses. Only kShifted has a different one,
  // so row 2 is what reveals a forward row stored in place of its inverse.
  expect_loaded(input, kSwapped, 3, {kAlphabet, kShifted, kReversed}, {kAlphabet, kShiftedBack, kReversed});
}

INSTANTIATE_TEST_SUITE_P(Layouts, ConfigReaderLayoutTest, testing::ValuesIn(kLayouts), case_name());

// A count that does not parse is stored as 0 and one out of range as the nearest 64-bit limit, and
// both fail the stream. So "x2" loads no row, while twenty nines load 10 rows without reading
// another word. Short words can be traced by hand: "zy" is 25, 24 and then zeros, so its inverse
// has 0 at entry 25, 1 at entry 24, and at entry 0 the last place that gave 0, which is 25 ('z').
std::vector<config_case> config_cases() {
  return {
      // Count and words.
      {.name = "count_two_with_one_word",
       .input = text({kSwapped, "\n2\n", kShifted, "\n"}),
       .reflector = kSwapped,
       .rotor_count = 2,
       .rows = {kShifted, kShifted},
       .inverse = {kShiftedBack, kShiftedBack}},
      // The reflector word is the last word read, so row 1 copies it.
      {.name = "count_one_without_word",
       .input = text({kShifted, "\n1\n"}),
       .reflector = kShifted,
       .rotor_count = 1,
       .rows = {kShifted},
       .inverse = {kShiftedBack}},
      {.name = "count_zero",
       .input = text({kSwapped, " 0 ", kAlphabet, " ", kShifted}),
       .reflector = kSwapped,
       .rotor_count = 0,
       .rows = {},
       .inverse = {}},
      {.name = "count_negative",
       .input = text({kSwapped, " -2 ", kAlphabet, " ", kShifted}),
       .reflector = kSwapped,
       .rotor_count = -2,
       .rows = {},
       .inverse = {}},
      {.name = "count_plus_sign",
       .input = text({kSwapped, " +1 ", kShifted}),
       .reflector = kSwapped,
       .rotor_count = 1,
       .rows = {kShifted},
       .inverse = {kShiftedBack}},
      {.name = "count_not_a_number",
       .input = text({kSwapped, " x2 ", kAlphabet}),
       .reflector = kSwapped,
       .rotor_count = 0,
       .rows = {},
       .inverse = {}},
      {.name = "count_sign_then_blank",
       .input = text({kSwapped, " + 2 ", kAlphabet}),
       .reflector = kSwapped,
       .rotor_count = 0,
       .rows = {},
       .inverse = {}},
      // The count ends at its last digit; the letters start rotor word 1.
      {.name = "count_glued_to_first_word",
       .input = text({kSwapped, " 2", kShifted, " ", kReversed}),
       .reflector = kSwapped,
       .rotor_count = 2,
       .rows = {kShifted, kReversed},
       .inverse = {kShiftedBack, kReversed}},
      // Overflow fails the stream: no word is read, every row copies the
      // reflector word.
      {.name = "count_twenty_nines",
       .input = text({kShifted, " 99999999999999999999 ", kAlphabet, " ", kReversed}),
       .reflector = kShifted,
       .rotor_count = kMax,
       .rows = {kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted,
                kShifted},
       .inverse = {kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack,
                   kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack}},
      {.name = "count_below_range",
       .input = text({kShifted, " -99999999999999999999 ", kAlphabet}),
       .reflector = kShifted,
       .rotor_count = kMin,
       .rows = {},
       .inverse = {}},
      // Words 11 and 12 belong to no row.
      {.name = "count_twelve_with_twelve_words",
       .input = text({kSwapped,  " 12 ", kAlphabet, " ", kShifted,  " ", kReversed, " ", kSwapped,  " ",
                      kAlphabet, " ",    kShifted,  " ", kReversed, " ", kSwapped,  " ", kAlphabet, " ",
                      kShifted,  " ",    kReversed, " ", kReversed}),
       .reflector = kSwapped,
       .rotor_count = 12,
       .rows = {kAlphabet, kShifted, kReversed, kSwapped, kAlphabet, kShifted, kReversed, kSwapped, kAlphabet,
                kShifted},
       .inverse = {kAlphabet, kShiftedBack, kReversed, kSwapped, kAlphabet, kShiftedBack, kReversed, kSwapped,
                   kAlphabet, kShiftedBack}},
      {.name = "count_fifteen_with_two_words",
       .input = text({kSwapped, " 15 ", kAlphabet, " ", kShifted, "\n"}),
       .reflector = kSwapped,
       .rotor_count = 15,
       .rows = {kAlphabet, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted,
                kShifted},
       .inverse = {kAlphabet, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack,
                   kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack}},
      {.name = "rotor_word_longer_than_26",
       .input = text({kSwapped, " 2 ", kAlphabet, "zyx", " ", kShifted}),
       .reflector = kSwapped,
       .rotor_count = 2,
       .rows = {kAlphabet, kShifted},
       .inverse = {kAlphabet, kShiftedBack}},
      // 'u' at places 3 and 20, 'd' nowhere: place 20 wins, entry 3 is 0.
      {.name = "rotor_word_with_repeated_letter",
       .input = text({kSwapped, " 1 abcuefghijklmnopqrstuvwxyz"}),
       .reflector = kSwapped,
       .rotor_count = 1,
       .rows = {"abcuefghijklmnopqrstuvwxyz"},
       .inverse = {"abcaefghijklmnopqrstuvwxyz"}},
      // Short words: places 2 to 25 give 0, so place 25 wins entry 0 of
      // the inverse.
      {.name = "short_words",
       .input = "abc 1 zy",
       .reflector = "abc",
       .rotor_count = 1,
       .rows = {"zy"},
       .inverse = {"zaaaaaaaaaaaaaaaaaaaaaaaba"}},
      // The longer word before it must not show through the short one.
      {.name = "short_word_after_long_word",
       .input = text({kReversed, " 1 ab\n"}),
       .reflector = kReversed,
       .rotor_count = 1,
       .rows = {"ab"},
       .inverse = {"zb"}},
      {.name = "empty_file", .input = "", .reflector = "", .rotor_count = 0, .rows = {}, .inverse = {}},
      {.name = "white_space_only",
       .input = " \t\r\n\v\f\n",
       .reflector = "",
       .rotor_count = 0,
       .rows = {},
       .inverse = {}},
      {.name = "reflector_only",
       .input = std::string(kShifted),
       .reflector = kShifted,
       .rotor_count = 0,
       .rows = {},
       .inverse = {}},
      // 0x85 gives entry 10 ('k') and 0xA0 entry 11 ('l'), both inside one
      // word; as separators the count would be read from letters.
      {.name = "byte_0x85_inside_word",
       .input = text({"abc\x85", "def 1 ", kShifted}),
       .reflector = "abckdef",
       .rotor_count = 1,
       .rows = {kShifted},
       .inverse = {kShiftedBack}},
      {.name = "byte_0xA0_inside_word",
       .input = text({"abcdefghijklm\xA0", "nopqrstuvwxy 1 ", kAlphabet}),
       .reflector = "abcdefghijklmlnopqrstuvwxy",
       .rotor_count = 1,
       .rows = {kAlphabet},
       .inverse = {kAlphabet}},
      // 0x1A neither ends the file nor separates: it is rotor word 1 and
      // gives entry 7 ('h').
      {.name = "byte_0x1A_is_a_word",
       .input = text({kSwapped, " 1 \x1A ", kAlphabet}),
       .reflector = kSwapped,
       .rotor_count = 1,
       .rows = {"h"},
       .inverse = {"z"}},
  };
}

class ConfigReaderCaseTest : public testing::TestWithParam<config_case> {};

TEST_P(ConfigReaderCaseTest, Loads) {
  const config_case& c = GetParam();
  expect_loaded(c.input, c.reflector, c.rotor_count, c.rows, c.inverse);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigReaderCaseTest, testing::ValuesIn(config_cases()), case_name());

// A byte outside a to z: its code minus 97, narrowed to 8 bits, then
// reduced modulo 26 rounding down.
struct entry_case {
  std::string_view name;
  // Plain char may be signed or unsigned depending on the platform. settings_letter_index converts
  // to signed char first, so bytes from 0x80 up give the same entry on either kind.
  char byte;
  std::int8_t entry;
};

void PrintTo(const entry_case& c, std::ostream* os) { *os << c.name; }

// 'A' is 65 - 97 = -32, whose remainder -6 becomes 20. 0xE0 and 0xE1 stand on either side of the
// 8-bit limit: -129 wraps to 127 and gives 23, where reducing without narrowing would give 1,
// while -128 still fits and gives 2. A byte added here must not be white space to the stream, or
// the word would end after 25 letters and place 25 would hold 0.
constexpr std::array kEntries = {
    entry_case{"lower_z", 'z', 25},      entry_case{"upper_a", 'A', 20},  // -32
    entry_case{"upper_z", 'Z', 19},                                       // -7
    entry_case{"backquote", '`', 25},                                     // -1
    entry_case{"digit_zero", '0', 3},                                     // -49
    entry_case{"left_brace", '{', 0},                                     // 26
    entry_case{"byte_0x7F", '\x7F', 4},                                   // 30
    entry_case{"byte_0x80", '\x80', 5},                                   // -225 narrows to 31
    entry_case{"byte_0xA0", '\xA0', 11},                                  // -193 narrows to 63
    entry_case{"byte_0xE0", '\xE0', 23},                                  // -129 narrows to 127
    entry_case{"byte_0xE1", '\xE1', 2},                                   // -128
    entry_case{"byte_0xFF", '\xFF', 6},                                   // -98
    entry_case{"byte_0x00", '\0', 7},                                     // -97
    entry_case{"byte_0x1A", '\x1A', 7},                                   // -71
};

class ConfigReaderEntryTest : public testing::TestWithParam<entry_case> {};

// The byte stands at place 25 of both the reflector and rotor 1, so the
// inverse row puts 25 at the reduced entry.
TEST_P(ConfigReaderEntryTest, ReducesIntoRange) {
  const entry_case& c = GetParam();
  // Places 0 to 24 hold a to y, each its own index, which leaves place 25 for the byte.
  std::string word(kAlphabet.substr(0, 25));
  word += c.byte;
  // Joined as std::string, so the zero byte of byte_0x00 reaches the reader instead of ending the
  // text.
  std::istringstream in(word + " 1 " + word);
  enigma_machine machine;
  std::string last_word;
  read_machine_config(in, machine, last_word);

  wiring expected = wiring_of(kAlphabet);
  expected[25] = c.entry;
  wiring expected_inverse = wiring_of(kAlphabet);
  // Place 25 was the only one that gave 25, so that entry falls back to 0 before the byte's own
  // entry is set. The order matters for 'z', whose entry is 25 again: the next line must win. For
  // 'A', places 20 and 25 both give 20, and the later one stays.
  expected_inverse[25] = 0;
  expected_inverse[static_cast<std::size_t>(c.entry)] = 25;

  EXPECT_EQ(machine.reflector, expected);
  EXPECT_EQ(machine.rotor_count, 1);
  EXPECT_EQ(machine.rotor_wiring[1], expected);
  EXPECT_EQ(machine.inverse_wiring[1], expected_inverse);
  for (std::size_t r = 0; r < wiring_rows; ++r) {
    if (r == 1) continue;
    EXPECT_EQ(machine.rotor_wiring[r], wiring{}) << "row " << r;
    // Deriving the inverse of an all-zero row would put 25 into entry 0, so this also catches an
    // inverse derived for a row that no word filled.
    EXPECT_EQ(machine.inverse_wiring[r], wiring{}) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ConfigReaderEntryTest, testing::ValuesIn(kEntries), case_name());

}  // namespace
