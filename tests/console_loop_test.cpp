#include "app/console_loop.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "machine/line_cipher.h"

namespace {

// Rotor numbers 0 select the zero rows, so letter k of a line becomes
// (0 - right position) mod 26 whatever it was: easy to derive by hand.
std::string zero_rotor_line(const std::string& line, std::int64_t right_start) {
  std::string out = line;
  std::int64_t right = right_start;
  for (char& c : out) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) continue;
    right = (right + 1) % 26;
    c = static_cast<char>((lower ? 'a' : 'A') + (26 - right) % 26);
  }
  return out;
}

struct loop_case {
  const char* name;
  std::string input;
  std::string expected;
};

class ConsoleLoopTest : public testing::TestWithParam<std::size_t> {};

TEST_P(ConsoleLoopTest, WritesOneLineForEveryLineWhateverTheBlockSize) {
  const std::string long_line = std::string(300, 'q') + "." + std::string(50, 'Z');
  const loop_case cases[] = {
      {"no input", "", ""},
      {"one line", "abc\n", zero_rotor_line("abc", 0) + "\n"},
      {"last line without newline", "ab\ncd", zero_rotor_line("ab", 0) + "\n" + zero_rotor_line("cd", 0) + "\n"},
      {"empty lines", "\n\n", "\n\n"},
      {"carriage return kept", "ab\r\n", zero_rotor_line("ab", 0) + "\r\n"},
      {"nul inside a line", std::string("a\0b\n", 4), zero_rotor_line(std::string("a\0b", 3), 0) + "\n"},
      {"line longer than any block", long_line + "\nxy\n",
       zero_rotor_line(long_line, 0) + "\n" + zero_rotor_line("xy", 0) + "\n"},
  };
  for (const loop_case& c : cases) {
    SCOPED_TRACE(c.name);
    enigma_machine machine;
    line_cipher cipher(machine);
    std::istringstream in(c.input);
    std::ostringstream out;
    encipher_lines(cipher, in, out, GetParam());
    EXPECT_EQ(out.str(), c.expected);
    EXPECT_FALSE(in.bad());
  }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ConsoleLoopTest, testing::Values(1, 2, 3, 7, 64, 1 << 16));

// Refuses every byte, as a full disk would.
class full_device : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(ConsoleLoop, StopsReadingOnceOutputFails) {
  enigma_machine machine;
  line_cipher cipher(machine);
  std::istringstream in("ab\ncd\nef\n");
  full_device device;
  std::ostream out(&device);
  encipher_lines(cipher, in, out, 4);
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(in.tellg(), std::streampos(4)) << "went on reading after the first failed write";
}

}  // namespace
