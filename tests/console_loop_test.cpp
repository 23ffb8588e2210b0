#include "app/console_loop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/line_cipher.h"
#include "tests/test_support.h"
#include "tests/text_rules.h"

namespace {

// Rotor numbers 0 select the zero rows, so letter k of a line becomes
// (0 - right position) mod 26 whatever it was: easy to derive by hand.
std::string zero_rotor_line(const std::string& line) {
  std::string out = line;
  unsigned right = 0;
  for (char& c : out) {
    const unsigned base = text_rules::case_base(c);
    if (base == 0) continue;
    right = (right + 1) % 26;
    c = static_cast<char>(base + (26 - right) % 26);
  }
  return out;
}

// Holds written bytes back until a flush, as the stream on standard output
// does.
class held_output : public std::streambuf {
 public:
  held_output() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

  const std::string& flushed() const { return flushed_; }
  bool holds_back() const { return pptr() != pbase(); }

 protected:
  int sync() override {
    flushed_.append(pbase(), pptr());
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return 0;
  }
  int_type overflow(int_type c) override {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }

 private:
  std::array<char, 16> buffer_{};
  std::string flushed_;
};

// One read of standard input as a test scripts it.
struct scripted_read {
  std::string bytes;   // none: the read returns no bytes, the end of input
  bool waits = false;  // whether input has yet to arrive when it is asked for
  bool fails = false;  // a read error, which returns no bytes either
};

// Hands out the script one read at a time; bytes beyond the reader's
// buffer are left for the next reads, which do not wait. Notes what output
// had been flushed whenever a read would wait, so out must outlive it.
class scripted_source {
 public:
  scripted_source(std::vector<scripted_read> script, const held_output& out)
      : script_(std::move(script)), out_(out) {}
  scripted_source(std::vector<scripted_read> script, const held_output&& out) = delete;
  scripted_source(const scripted_source&) = delete;
  scripted_source& operator=(const scripted_source&) = delete;

  bool would_wait() const { return next_ < script_.size() && script_[next_].waits && taken_ == 0; }

  std::size_t read(std::span<char> buffer) {
    ++reads_;
    if (next_ == script_.size()) return 0;
    if (would_wait()) {
      flushed_at_waits_.push_back(out_.flushed());
      held_back_at_a_wait_ = held_back_at_a_wait_ || out_.holds_back();
    }
    const scripted_read& now = script_[next_];
    const std::size_t size = std::min(buffer.size(), now.bytes.size() - taken_);
    now.bytes.copy(buffer.data(), size, taken_);
    taken_ += size;
    if (taken_ == now.bytes.size()) {
      ++next_;
      taken_ = 0;
    }
    failed_ = failed_ || now.fails;
    return size;
  }

  std::size_t reads() const { return reads_; }
  bool failed() const { return failed_; }
  bool held_back_at_a_wait() const { return held_back_at_a_wait_; }
  const std::vector<std::string>& flushed_at_waits() const { return flushed_at_waits_; }

 private:
  std::vector<scripted_read> script_;
  const held_output& out_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;
  std::size_t reads_ = 0;
  bool failed_ = false;
  bool held_back_at_a_wait_ = false;
  std::vector<std::string> flushed_at_waits_;
};

static_assert(byte_source<scripted_source>);

struct loop_result {
  std::string out;
  std::size_t reads = 0;
  bool failed = false;
  bool held_back_at_a_wait = false;
  std::vector<std::string> flushed_at_waits;
};

loop_result run_loop(std::vector<scripted_read> script, std::size_t block_size = console_block_size,
                     const test_support::byte_pairs& plugs = {}) {
  enigma_machine machine;  // rotor numbers 0
  machine.plugboard = test_support::plugboard_of(plugs);
  line_cipher cipher(machine);
  held_output device;
  std::ostream out(&device);
  scripted_source source(std::move(script), device);
  encipher_lines(cipher, source, out, block_size);
  out.flush();
  return {device.flushed(), source.reads(), source.failed(), source.held_back_at_a_wait(),
          source.flushed_at_waits()};
}

class ConsoleLoopTest : public testing::TestWithParam<std::size_t> {};

TEST_P(ConsoleLoopTest, WritesOneLineForEveryLineWhateverTheBlockSize) {
  const std::string long_line = std::string(300, 'q') + "." + std::string(50, 'Z');
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"abc\n", "zyx\n"},
      {"ab\ncd", "zy\nzy\n"},
      {"\n\n", "\n\n"},
      {"ab\r\n", "zy\r\n"},
      {std::string("a\0b\n", 4), std::string("z\0y\n", 4)},
      {long_line + "\nxy\n", zero_rotor_line(long_line) + "\nzy\n"},
      {long_line, zero_rotor_line(long_line) + "\n"},
  };
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input.substr(0, 20));
    const loop_result result = run_loop({{input}}, GetParam());
    EXPECT_EQ(result.out, expected);
    EXPECT_FALSE(result.failed);
  }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, ConsoleLoopTest, testing::Values(1, 2, 3, 7, 64, 1 << 16));

// Reads as a terminal or a pipe gives them: the first read with no bytes
// ends the input wherever it comes, a read error ends it too, and a line
// goes out piece by piece, flushed before every read that waits.
struct script_case {
  std::string_view name;
  std::vector<scripted_read> script;
  std::string expected;
  std::size_t reads;  // how many reads the loop makes
  bool failed;
  std::vector<std::string> flushed_at_waits;
  test_support::byte_pairs plugs = {};
};

void PrintTo(const script_case& c, std::ostream* os) { *os << c.name; }

// z plugged to '*' sends the index 25 that a line's first letter gets to
// '*' - 'a', which a capital letter then turns into the newline byte.
const test_support::byte_pairs z_to_star = {{'z', '*'}};

const script_case script_cases[] = {
    {"end_typed_after_a_line_more_behind_it", {{"abc\n"}, {""}, {"def\n"}}, "zyx\n", 2, false, {}},
    {"end_typed_first", {{""}, {"abc\n"}}, "", 1, false, {}},
    {"two_lines_end_a_line_end",
     {{"ab\ncd\n"}, {"", true}, {"ef\n"}, {""}},
     "zy\nzy\n",
     2,
     false,
     {"zy\nzy\n"}},
    {"read_error_inside_a_line", {{"hello\nabc"}, {"", true, true}}, "zyxwv\nzyx\n", 2, true, {"zyxwv\nzyx"}},
    {"read_error_after_a_line", {{"abc\n", true}, {"", true, true}}, "zyx\n", 2, true, {"", "zyx\n"}},
    {"a_line_in_pieces",
     {{"ab", true}, {"cd", true}, {"ef\n", true}, {"", true}},
     "zyxwvu\n",
     4,
     false,
     {"", "zy", "zyxw", "zyxwvu\n"}},
    // The last output byte is a newline byte; the line still needs its own.
    {"letter_to_newline_byte_at_the_end", {{"hello\nA"}}, "*yxwv\n\n\n", 2, false, {}, z_to_star},
    {"letter_to_newline_byte_then_a_read_error",
     {{"hello\nA"}, {"", true, true}},
     "*yxwv\n\n\n",
     2,
     true,
     {"*yxwv\n\n"},
     z_to_star},
    {"letter_to_newline_byte_ends_a_piece",
     {{std::string(26, 'b'), true}, {"A", true}, {"", true}},
     "*yxwvutsrqponmlkjihgfedcba\n\n",
     3,
     false,
     {"", "*yxwvutsrqponmlkjihgfedcba", "*yxwvutsrqponmlkjihgfedcba\n"},
     z_to_star},
};

class ConsoleLoopScriptTest : public testing::TestWithParam<script_case> {};

TEST_P(ConsoleLoopScriptTest, EndsAtTheFirstReadWithNoBytes) {
  const script_case& c = GetParam();
  const loop_result result = run_loop(c.script, console_block_size, c.plugs);
  EXPECT_EQ(result.out, c.expected);
  EXPECT_EQ(result.reads, c.reads);
  EXPECT_EQ(result.failed, c.failed);
  EXPECT_EQ(result.flushed_at_waits, c.flushed_at_waits);
  EXPECT_FALSE(result.held_back_at_a_wait);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConsoleLoopScriptTest, testing::ValuesIn(script_cases),
                         test_support::case_name());

// Refuses every byte, as a full disk would.
class full_device : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(ConsoleLoop, StopsReadingOnceOutputFails) {
  enigma_machine machine;
  line_cipher cipher(machine);
  held_output unused;
  scripted_source source({{"ab\n"}, {"cd\n"}, {"ef\n"}}, unused);
  full_device device;
  std::ostream out(&device);
  encipher_lines(cipher, source, out);
  EXPECT_TRUE(out.bad());
  EXPECT_EQ(source.reads(), 1u) << "went on reading after the first failed write";
}

}  // namespace
