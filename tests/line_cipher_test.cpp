#include "machine/line_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>

#include "machine/letter_rows.h"
#include "machine/plugboard.h"
#include "machine/rotor_stepping.h"
#include "machine/tabulated_transform.h"
#include "settings/wiring_word.h"
#include "tests/test_support.h"
#include "tests/text_rules.h"

namespace {

using test_support::kMax;
using test_support::kMin;

// Each keeps a reference to what it was built from, which a copy or a move
// would leave behind and a temporary would not outlive.
template <typename T>
constexpr bool unmovable = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
                           !std::is_move_constructible_v<T> && !std::is_move_assignable_v<T>;
template <typename T, typename From, typename... Rest>
constexpr bool lvalue_only =
    std::is_constructible_v<T, const From&, Rest...> && !std::is_constructible_v<T, From, Rest...> &&
    !std::is_constructible_v<T, const From&&, Rest...>;
static_assert(unmovable<line_cipher> && lvalue_only<line_cipher, enigma_machine>);
static_assert(unmovable<tabulated_transform> && lvalue_only<tabulated_transform, enigma_machine>);
static_assert(unmovable<letter_rows> && lvalue_only<letter_rows, tabulated_transform, const slot_values&>);

// The straightforward way: step, then encode_letter, letter by letter.
std::string reference_line(const enigma_machine& machine, const std::string& line) {
  std::string out = line;
  slot_values positions = machine.start_position;
  for (char& byte : out) {
    const unsigned base = text_rules::case_base(byte);
    if (base == 0) continue;
    const auto b = static_cast<unsigned char>(byte);
    step_rotors(positions);
    const std::uint8_t result =
        machine.encode_letter(static_cast<std::int8_t>(b - base), positions[0], positions[1], positions[2]);
    byte = static_cast<char>(static_cast<std::uint8_t>(result + base));
  }
  return out;
}

std::string enciphered(line_cipher& cipher, std::string text) {
  cipher.encipher(text);
  return text;
}

// Settings far from any valid machine: arbitrary entries (also outside 0 to
// 25), a reflector that is no involution, rotor numbers that select zero
// rows or no row at all, plug values outside 0 to 25.
void fill_wild(enigma_machine& machine, std::mt19937_64& random) {
  std::uniform_int_distribution<int> any_entry(-128, 127);
  std::uniform_int_distribution<int> letter_entry(0, 25);
  const bool letters_only = random() % 2 == 0;
  auto entry = [&] {
    return static_cast<std::int8_t>(letters_only ? letter_entry(random) : any_entry(random));
  };
  for (std::size_t row = 1; row < wiring_rows; ++row) {
    if (random() % 4 == 0) continue;  // leave some rows all zero
    for (auto& e : machine.rotor_wiring[row]) e = entry();
    for (auto& e : machine.inverse_wiring[row]) e = entry();
  }
  for (auto& e : machine.reflector) e = entry();
  std::uniform_int_distribution<std::int64_t> rotor(-2, 12);
  for (auto& number : machine.rotor_number) number = rotor(random);
  std::uniform_int_distribution<std::int64_t> plug_char(-225, 30);
  for (int pair = 0; pair < 8; ++pair) {
    enter_plug_pair(machine.plugboard, plug_char(random) % 2 == 0 ? letter_entry(random) : plug_char(random),
                    plug_char(random));
  }
}

// Wild settings with start positions in 0 to 25, a new set for each seed.
class LineCipherTest : public testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    fill_wild(machine, random);
    std::uniform_int_distribution<std::int64_t> position(0, 25);
    for (auto& start : machine.start_position) start = position(random);
  }

  std::mt19937_64 random{GetParam()};
  enigma_machine machine;
};

TEST_P(LineCipherTest, TableAgreesWithEncodeLetterAtEveryPlaceOfAPeriod) {
  line_cipher cipher(machine);
  // Line j holds letter (k + j) mod 26 at place k, so the 26 lines together
  // put every letter at every place; odd lines are upper case.
  for (std::size_t j = 0; j < letter_count; ++j) {
    std::string line(step_period, ' ');
    for (std::size_t k = 0; k < line.size(); ++k) {
      line[k] = static_cast<char>((j % 2 ? 'A' : 'a') + (k + j) % letter_count);
    }
    ASSERT_EQ(enciphered(cipher, line), reference_line(machine, line)) << "line " << j;
  }
}

TEST_P(LineCipherTest, LinesLongerThanAPeriodWrapRound) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string line;
  std::size_t letters = 0;
  while (letters < 2 * step_period + 100) {
    const auto b = static_cast<char>(byte(random));
    if (b == '\n') continue;
    letters += text_rules::is_letter(b);
    line.push_back(b);
  }
  line_cipher cipher(machine);
  EXPECT_EQ(enciphered(cipher, line), reference_line(machine, line));
}

// Start positions for which the table path and the stepping path must both
// agree with stepping letter by letter, on lines longer than two periods:
// the table path for those whose residues repeat every period, the stepping
// path for the others. A fault in the choice shows only after the first
// period, where a table path wrongly taken wraps round to rows of the wrong
// positions.
constexpr std::int64_t k2To61 = std::int64_t{1} << 61;
constexpr auto long_line_starts = std::to_array<slot_values>({
    {33, 12, 19},
    {0, 0, 26},
    {30, 30, 30},
    {7, 12, 45},
    {4, 25, 27},
    {-5, 3, 4},
    {7, -1, 19},
    {0, 0, -1},
    {3, 25, -27},
    {-1, -1, -1},
    {0, 0, k2To61},
    {0, 0, k2To61 + 1},
    {5, k2To61, 9},
    {5, k2To61 + 1, 9},
    {k2To61, 25, 25},
    {k2To61 + 1, 25, 25},
    {-k2To61, 25, 25},
    {-k2To61 - 1, 0, 0},
    {7, 3, kMax},
    {kMin, kMin + 1, kMax - 3},
    {kMax - 2, 25, 24},
    {kMin, 25, 24},
    {kMax - 5, kMax - 5, 0},
    {0, 0, kMax - 30000},
});

// Letters of both cases with a non-letter now and then, so that a place
// counts letters only.
std::string line_of_letters(std::size_t letters) {
  std::string line;
  for (std::size_t j = 0; j < letters; ++j) {
    if (j % 7 == 3) line += j % 2 ? '.' : '\xe9';
    line += static_cast<char>((j % 5 ? 'a' : 'A') + (j * 7 + j / 26) % 26);
  }
  return line;
}

void expect_long_lines_agree(enigma_machine& machine) {
  const std::string line = line_of_letters(2 * step_period + 300);
  for (const slot_values& start : long_line_starts) {
    SCOPED_TRACE(testing::Message() << "start " << start[0] << " " << start[1] << " " << start[2]);
    machine.start_position = start;
    const std::string expected = reference_line(machine, line);
    line_cipher cipher(machine);
    EXPECT_EQ(enciphered(cipher, line), expected);
    // In two pieces, the second going on from where the first stopped.
    std::string text = line;
    line_cipher::progress progress = cipher.start_of_line();
    cipher.encipher(std::span<char>(text).first(1000), progress);
    cipher.encipher(std::span<char>(text).subspan(1000), progress);
    EXPECT_EQ(text, expected) << "in pieces";
  }
}

TEST_P(LineCipherTest, EveryStartAgreesWithSteppingOverTwoPeriods) { expect_long_lines_agree(machine); }

TEST_P(LineCipherTest, ABlockOfManyLinesGivesEachLineAsAlone) {
  // Lengths around the places where the cipher changes its tables.
  std::uniform_int_distribution<std::size_t> length(0, 400);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string block;
  std::string expected;
  for (int n = 0; n < 300; ++n) {
    std::string line(length(random), ' ');
    for (char& c : line) {
      do c = static_cast<char>(byte(random) % 3 ? 'a' + byte(random) % 26 : byte(random));
      while (c == '\n');
    }
    block += line + "\n";
    expected += reference_line(machine, line) + "\n";
  }
  line_cipher cipher(machine);
  EXPECT_EQ(enciphered(cipher, block), expected);

  // The same block in pieces of every size, as the console loop reads it.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{130}, std::size_t{4096}}) {
    std::string text = block;
    line_cipher::progress line = cipher.start_of_line();
    for (std::size_t at = 0; at < text.size(); at += piece) {
      cipher.encipher(std::span<char>(text).subspan(at, std::min(piece, text.size() - at)), line);
    }
    EXPECT_EQ(text, expected) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(RandomSettings, LineCipherTest, testing::Values(1, 2, 3, 4, 5, 6));

// The historical rotors I, II and III with reflector B and two plug pairs:
// a valid machine, so that what it finds does not depend on a seed.
void fill_historical(enigma_machine& machine) {
  constexpr std::array<std::string_view, 3> rotors = {
      "ekmflgdqvzntowyhxuspaibrcj", "ajdksiruxblhwtmcqgznpyfvoe", "bdfhjlcprtxvznyeiwgakmusqo"};
  for (std::size_t r = 1; r <= rotors.size(); ++r) {
    machine.rotor_wiring[r] = test_support::wiring_of(rotors[r - 1]);
    derive_inverse(machine.rotor_wiring[r], machine.inverse_wiring[r]);
  }
  machine.reflector = test_support::wiring_of("yruhqsldpxngokmiebfzcwvjat");
  machine.rotor_count = 3;
  machine.rotor_number = {2, 3, 1};
  machine.plugboard = test_support::plugboard_of({{'a', 'q'}, {'b', 'j'}});
}

TEST(LineCipher, EveryStartAgreesWithSteppingOverTwoPeriodsOnAValidMachine) {
  enigma_machine machine;
  fill_historical(machine);
  expect_long_lines_agree(machine);
}

TEST(LineCipher, EveryNewlineStartsALineAgain) {
  std::mt19937_64 random(7);
  for (const std::int64_t right_start : {std::int64_t{5}, std::int64_t{40}}) {
    enigma_machine machine;
    fill_wild(machine, random);
    machine.start_position = {1, 2, right_start};
    const std::array<std::string, 5> lines = {"Hello, World", "", "\r\x80z\xff\tQ", "hello, world",
                                              std::string(200, 'x')};
    std::string text;
    std::string expected;
    for (const std::string& line : lines) {
      text += line + "\n";
      expected += reference_line(machine, line) + "\n";
    }
    line_cipher cipher(machine);
    EXPECT_EQ(enciphered(cipher, text), expected) << "right start " << right_start;
    // Rows built for the long line do not change what a short one gets.
    EXPECT_EQ(enciphered(cipher, lines[0]), reference_line(machine, lines[0]));
  }
}

TEST(LineCipher, LeavesEveryNonLetterByteInPlace) {
  enigma_machine machine;
  machine.start_position = {3, 1, 4};
  line_cipher cipher(machine);
  for (unsigned b = 0; b < 256; ++b) {
    const auto c = static_cast<char>(b);
    if (text_rules::is_letter(c) || c == '\n') continue;
    const std::string line = {'a', c, 'a'};
    const std::string out = enciphered(cipher, line);
    EXPECT_EQ(out[1], line[1]) << "byte " << b;
    EXPECT_EQ(out, reference_line(machine, line)) << "byte " << b;
  }
}

}  // namespace
