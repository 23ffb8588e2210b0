// End-to-end tests: run the built program in a fresh directory with given
// settings files and standard input, and look at what it writes and how it
// exits.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "tests/text_rules.h"

namespace {

using namespace program_runner;
using test_support::kMax;
using namespace text_rules;
namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;

#ifdef ENIGMA_SANITIZED
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

// What every run must show, whatever its outcome.
void expect_clean(const run_result& result) {
  EXPECT_FALSE(result.timed_out) << "the program did not end in time";
  EXPECT_EQ(result.err, "") << "nothing may reach standard error";
}

void expect_success(const run_result& result, std::string_view expected_lines) {
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, std::string(prompt) + std::string(expected_lines));
}

// Output lines only, for a run known to start with the prompt.
std::string after_prompt(const run_result& result) {
  EXPECT_TRUE(result.out.starts_with(prompt));
  return result.out.substr(std::min(result.out.size(), prompt.size()));
}

int letter_index(char c) { return c - static_cast<char>(case_base(c)); }
char letter_like(char model, std::int64_t index) { return static_cast<char>(case_base(model) + index); }

std::string letters_of(std::string_view line) {
  std::string letters;
  std::copy_if(line.begin(), line.end(), std::back_inserter(letters), is_letter);
  return letters;
}

char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return lower(c); });
  return text;
}

std::string example_file(std::string_view name) { return read_file(fs::path(ENIGMA_EXAMPLES) / name); }

settings example_settings() { return {example_file("enigma_config.ef"), example_file("enigma_init.ef")}; }

// Rotor 1 wires every letter to itself, rotor 2 shifts every letter by one;
// the reflector swaps neighbours: a with b, c with d, and so on.
constexpr std::string_view simple_config =
    "badcfehgjilknmporqtsvuxwzy\n2\n"
    "abcdefghijklmnopqrstuvwxyz\n"
    "bcdefghijklmnopqrstuvwxyza\n";

struct start_positions {
  std::int64_t left, middle, right;
};

// Rotor 1 in all three slots and at most one plug pair. A rotor with the
// identity wiring only adds its position on the way in and takes it off on
// the way back, so letter x becomes plug((reflector[(plug(x) + s) mod 26] - s)
// mod 26) with s the sum of the three positions after the letter's step.
std::string identity_rotors_output(std::string_view input, start_positions start,
                                   std::string_view plug_pair) {
  const auto plug = [plug_pair](std::int64_t x) {
    if (plug_pair.size() != 2) return x;
    const std::int64_t a = plug_pair[0] - 'a', b = plug_pair[1] - 'a';
    return x == a ? b : x == b ? a : x;
  };
  std::string out;
  for (const std::string_view line : split_lines(input)) {
    start_positions p = start;
    for (const char c : line) {
      if (!is_letter(c)) {
        out += c;
        continue;
      }
      // Odometer: a position carries only on reaching exactly 26.
      if (++p.right == 26) {
        p.right = 0;
        if (++p.middle == 26) {
          p.middle = 0;
          if (++p.left == 26) p.left = 0;
        }
      }
      const std::int64_t s = p.left + p.middle + p.right;
      const std::int64_t reflected = mod26(plug(letter_index(c)) + s) ^ 1;
      out += letter_like(c, plug(mod26(reflected - s)));
    }
    out += '\n';
  }
  return out;
}

std::string simple_key(start_positions start, std::string_view plug_pair) {
  std::string key = plug_pair.empty() ? "0\n" : "1 " + std::string(plug_pair) + "\n";
  return key + "1 1 1\n" + std::to_string(start.left) + " " + std::to_string(start.middle) + " " +
         std::to_string(start.right) + "\n";
}

// Every byte that is neither a letter nor the newline.
std::string non_letter_bytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (!is_letter(c) && c != '\n') bytes += c;
  }
  return bytes;
}

// Deterministic text of many lines: short and long ones, letters of both
// cases mixed with other bytes, a line longer than the 17,576 letters after
// which positions from 0 to 25 repeat, one much longer than a 64 KiB block,
// and a last line without a newline.
std::string varied_input() {
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.;-";
  const auto random_line = [&](std::size_t length, std::size_t choices) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += alphabet[next(static_cast<std::uint32_t>(choices))];
    return line + '\n';
  };
  std::string text = "abcxyz\nThe Quick Brown Fox Jumps Over The Lazy Dog\nAZaz\n\n";
  text += random_line(17576 + 700, 52);
  for (int i = 0; i < 2000; ++i) text += random_line(next(90), alphabet.size());
  text += random_line(150000, alphabet.size());
  text += "Final line";
  return text;
}

// ---------------------------------------------------------------------------

TEST(ProgramPrompt, ComesFirstWithPipesAndWithFiles) {
  const settings none;
  struct redirect {
    const char* name;
    input_from input;
    output_to output;
  };
  const redirect redirects[] = {
      {"pipes", input_from::pipe, output_to::pipe},
      {"files", input_from::file, output_to::file},
      {"file in, pipe out", input_from::file, output_to::pipe},
      {"pipe in, file out", input_from::pipe, output_to::file},
  };
  for (const redirect& r : redirects) {
    SCOPED_TRACE(r.name);
    run_options options;
    options.input = r.input;
    options.output = r.output;
    expect_success(run_enigma(none, "abc\n", options), "zyx\n");
    expect_success(run_enigma(none, "", options), "");
  }
}

TEST(ProgramPrompt, ArgumentsAreIgnored) {
  run_options options;
  options.arguments = {"--help", "-v", "enigma_config.ef"};
  expect_success(run_enigma({}, "abc\n", options), "zyx\n");
}

// Without settings files every rotor number is 0, whose wiring is all
// zeros: each letter becomes (0 - right position) mod 26, and the right
// position is 1 at a line's first letter, 2 at its second, and so on.
TEST(ProgramLines, BytesWithRotorNumbersZero) {
  struct line_case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const line_case cases[] = {
      {"no input", "", ""},
      {"empty line", "\n", "\n"},
      {"empty line between lines", "ab\n\nab\n", "zy\n\nzy\n"},
      {"last line without newline", "abc", "zyx\n"},
      {"same line twice", "abc\nabc\n", "zyx\nzyx\n"},
      {"digits, blanks, punctuation", "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n",
       "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n"},
      {"non-letters do not step", "a1 b,c\n", "z1 y,x\n"},
      {"case kept", "AbC\naBc\n", "ZyX\nzYx\n"},
      {"carriage return", "ab\r\n", "zy\r\n"},
      {"NUL and tab", "a\0b\tc\n"s, "z\0y\tx\n"s},
      {"every non-letter byte", non_letter_bytes() + "\n", non_letter_bytes() + "\n"},
      {"GBK trail byte that is a letter",
       "a\xb0"
       "A"
       "b\x81"
       "z\n",
       "z\xb0"
       "Y"
       "x\x81"
       "w\n"},
      {"GBK trail byte that is no letter",
       "\xc4\xe3"
       "a\xba\xc3\n",
       "\xc4\xe3"
       "z\xba\xc3\n"},
      {"right position wraps after 26 letters", "abcdefghijklmnopqrstuvwxyzAB\n",
       "zyxwvutsrqponmlkjihgfedcbaZY\n"},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_success(run_enigma({}, c.input), c.expected);
  }
}

// Results worked out by hand for the simple wirings.
TEST(ProgramLines, HandWorkedResults) {
  struct worked_case {
    const char* name;
    std::string key;
    std::string input;
    std::string expected;
  };
  const worked_case cases[] = {
      // Positions 0 0 1: a and z swap, and so do b and c.
      {"identity rotors", "0 1 1 1 0 0 0", "a\nz\nB\nc\n", "z\na\nC\nb\n"},
      // Rotor 2, 1, 2; plug pair a-c; positions 0 25 25 at the first letter:
      // a and d swap, and so do b and c.
      {"shift rotors and a plug pair", "1 ac 2 1 2 0 25 24", "a\nd\nc\nB\n", "d\na\nb\nC\n"},
      // Identity rotors; the right position steps from the largest 64-bit
      // value to the smallest, which is 18 modulo 26, and subtracting it on
      // the way back wraps again: a gives 11, l gives 20.
      {"right position wraps past the 64-bit limit", "0 1 1 1 0 0 " + std::to_string(kMax), "a\nl\n",
       "l\nu\n"},
      // z plugged to '*': a line's first letter becomes '*' in lower case
      // and the newline byte in upper case, and the line still gets its own.
      {"letter to newline byte at the end", "1 z* 0 0 0 0 0 0", "A", "\n\n"},
      {"letter to newline byte after a line", "1 z* 0 0 0 0 0 0", "hello\nA", "*yxwv\n\n\n"},
      {"letter to newline byte when stepping", "1 z* 0 0 0 5 5 -1", "QQ", "A\n\n"},
      // A missing key leaves rotor numbers 0 whatever the machine file holds.
      {"machine without key", "", "abc\n", "zyx\n"},
  };
  for (const worked_case& c : cases) {
    SCOPED_TRACE(c.name);
    settings files{std::string(simple_config), c.key};
    if (c.key.empty()) files.key.reset();
    expect_success(run_enigma(files, c.input), c.expected);
  }
}

TEST(ProgramLines, IdentityRotorsMatchTheirFormula) {
  struct key_case {
    const char* name;
    start_positions start;
    std::string_view plug_pair;
  };
  const key_case keys[] = {
      {"start a a a", {0, 0, 0}, ""},
      {"carry into middle and left", {0, 25, 24}, ""},
      {"all three wrap at the first letter", {25, 25, 25}, "ac"},
      {"some start positions", {7, 3, 5}, "qz"},
      // Positions outside 0 to 25: -1 wraps after 26 letters, 30 never does.
      {"start positions outside 0 to 25", {-3, 30, -1}, "bm"},
      {"start position beyond 32 bits", {0, 0, std::int64_t{1} << 32}, ""},
      {"right position crossing 2 to the 62", {0, 0, (std::int64_t{1} << 62) - 2}, "az"},
      {"left position below minus 2 to the 62", {-(std::int64_t{1} << 62) - 5, 30, 7}, "gk"},
  };
  const std::string input = varied_input();
  for (const key_case& k : keys) {
    SCOPED_TRACE(k.name);
    const settings files{std::string(simple_config), simple_key(k.start, k.plug_pair)};
    const std::string expected = identity_rotors_output(input, k.start, k.plug_pair);
    // A pipe and a file hand the input over in differently sized pieces.
    for (const input_from source : {input_from::pipe, input_from::file}) {
      run_options options;
      options.input = source;
      expect_success(run_enigma(files, input, options), expected);
    }
  }
}

TEST(ProgramLines, ExampleMessageDeciphersToItself) {
  const std::string config = example_file("enigma_config.ef");
  const std::string reflector = config.substr(0, config.find_first_of(" \t\r\n"));
  ASSERT_GE(reflector.size(), 26u);
  for (std::size_t i = 0; i < 26; ++i) {
    ASSERT_NE(reflector[i], static_cast<char>('a' + i))
        << "the checks below need a reflector without fixed points";
  }

  const std::string message = example_file("message.txt");
  ASSERT_TRUE(message.ends_with('\n'));
  const run_result enciphered = run_enigma(example_settings(), message);
  expect_clean(enciphered);
  EXPECT_EQ(enciphered.exit_status, 0);
  const std::string cipher = after_prompt(enciphered);

  // Every letter stays a letter of its case and every other byte keeps its
  // place; without a fixed point in the reflector no letter stays itself.
  EXPECT_EQ(first_change_of_shape(message, cipher), std::string::npos);
  for (std::size_t i = 0; i < message.size() && i < cipher.size(); ++i) {
    if (!is_letter(message[i])) continue;
    EXPECT_NE(lower(cipher[i]), lower(message[i])) << "byte " << i;
  }

  expect_success(run_enigma(example_settings(), cipher), message);
}

TEST(ProgramLines, ExampleSettingsProperties) {
  // Line pairs that must give the same letters: a line twice, a line with
  // and without non-letters between its letters, the same letters in other
  // cases.
  struct same_letters {
    const char* name;
    std::string first;
    std::string second;
  };
  const same_letters cases[] = {
      {"same line twice", "Attack at dawn", "Attack at dawn"},
      {"non-letters do not step", "attackatdawn", "at 1 tack, at-dawn!\t42"},
      {"case does not matter", "AttackAtDawn", "aTTACKaTdAWN"},
      {"GBK lead bytes do not step", "qwertyuiop",
       "q\xb0w\xb0"
       "e\x81r\xfe"
       "tyuiop"},
  };
  std::string input;
  for (const same_letters& c : cases) input += c.first + "\n" + c.second + "\n";
  const run_result result = run_enigma(example_settings(), input);
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 0);
  const std::string out = after_prompt(result);
  const std::vector<std::string_view> in_lines = split_lines(input);
  const std::vector<std::string_view> out_lines = split_lines(out);
  ASSERT_EQ(out_lines.size(), in_lines.size());

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string_view first = out_lines[2 * i];
    const std::string_view second = out_lines[2 * i + 1];
    EXPECT_EQ(lower(letters_of(first)), lower(letters_of(second)));
    EXPECT_NE(lower(letters_of(first)), lower(letters_of(cases[i].first)));
    for (std::size_t line = 2 * i; line < 2 * i + 2; ++line) {
      EXPECT_EQ(first_change_of_shape(in_lines[line], out_lines[line]), std::string::npos) << "line " << line;
    }
  }
}

// Write a line, wait for its answer, only then write the next.
TEST(ProgramInteractive, EachLineAnsweredBeforeTheNextIsWritten) {
  const temp_dir dir;  // no settings: rotor numbers 0
  program running(dir, {});
  ASSERT_TRUE(running.await_output(prompt.size(), reply_timeout)) << "no prompt before any input";
  EXPECT_EQ(running.out(), prompt);

  struct exchange {
    std::string_view line;
    std::string_view answer;
  };
  constexpr exchange exchanges[] = {
      {"abc\n", "zyx\n"},
      {"\n", "\n"},
      {"Hello, world\n", "Zyxwv, utsrq\n"},
      {"abc\n", "zyx\n"},
  };
  std::string expected(prompt);
  for (const exchange& e : exchanges) {
    SCOPED_TRACE(std::string(e.line));
    running.send(e.line);
    expected += e.answer;
    ASSERT_TRUE(running.await_output(expected.size(), reply_timeout)) << "no answer to " << e.line;
    EXPECT_EQ(running.out(), expected);
  }

  running.send("Last");  // no newline: answered at the end of input
  running.close_input();
  const run_result result = running.wait_for_exit(run_timeout);
  expect_success(result, expected.substr(prompt.size()) + "Zyxw\n");
}

// A long line's output starts before its newline arrives: each piece of it
// is answered while the line is still open, across many reads.
TEST(ProgramInteractive, LongLineAnsweredPieceByPiece) {
  const temp_dir dir;
  put_settings(dir, {std::string(simple_config), simple_key({7, 3, 5}, "qz")});
  program running(dir, {});
  std::string line;
  while (line.size() < 600000) line += "Piece by piece, 42 letters at a time; ";
  const std::string expected = identity_rotors_output(line, {7, 3, 5}, "qz");
  constexpr std::size_t piece = 100000;
  for (std::size_t sent = 0; sent < line.size(); sent += piece) {
    const std::size_t through = std::min(line.size(), sent + piece);
    running.send(std::string_view(line).substr(sent, through - sent));
    ASSERT_TRUE(running.await_output(prompt.size() + through, reply_timeout))
        << "no answer to bytes up to " << through;
    ASSERT_EQ(running.out(), std::string(prompt) + expected.substr(0, through));
  }
  running.send("\n");
  running.close_input();
  expect_success(running.wait_for_exit(run_timeout), expected);
}

// Input typed ahead that is more than a pipe holds unread could only wait
// for a reader that is not running yet; the runner refuses it instead.
TEST(ProgramRunner, RefusesMoreTypedAheadThanItsInputHolds) {
  for (const input_from input : {input_from::pipe, input_from::terminal}) {
    const temp_dir dir;
    run_options options;
    options.input = input;
    options.typed_ahead = std::string(70000, 'a');
    EXPECT_THROW(program(dir, options), std::length_error);
  }
}

// A terminal gives the end of input as a read with no bytes, typed as
// Ctrl-D at the start of a line. The first one ends the run, and what was
// typed behind it is left for whoever reads the terminal next.
TEST(ProgramConsole, EndOfInputTypedAheadEndsTheRun) {
  struct typed_case {
    const char* name;
    std::string typed;
    std::string answered;
    std::string left_unread;
  };
  const typed_case cases[] = {
      {"a line, Ctrl-D, a line",
       "abc\n\x04"
       "def\n",
       "zyx\n", "def\n"},
      {"Ctrl-D first",
       "\x04"
       "abc\n",
       "", "abc\n"},
      {"two lines, Ctrl-D, a line, Ctrl-D",
       "ab\ncd\n\x04"
       "ef\n\x04",
       "zy\nzy\n", "ef\n"},
  };
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.name);
    const temp_dir dir;
    run_options options;
    options.input = input_from::terminal;
    options.typed_ahead = c.typed;
    program running(dir, options);
    const run_result result = running.wait_for_exit(run_timeout);
    expect_success(result, c.answered);
    EXPECT_EQ(running.unread_terminal_input(), c.left_unread);
  }
}

// A read error ends the input like its end, but the exit status tells it;
// the unfinished last line is still answered, with its newline.
TEST(ProgramConsole, TerminalHangUpInsideALine) {
  const temp_dir dir;
  run_options options;
  options.input = input_from::terminal;
  options.raw_terminal = true;
  program running(dir, options);
  running.send("hello\nabc");
  const std::string answered = std::string(prompt) + "zyxwv\nzyx";
  ASSERT_TRUE(running.await_output(answered.size(), reply_timeout));
  EXPECT_EQ(running.out(), answered);
  // Only a read that waits when the terminal goes away fails; one made
  // after it would see the end of input instead.
  ASSERT_TRUE(running.await_sleeping(reply_timeout));
  std::this_thread::sleep_for(std::chrono::milliseconds{20});
  running.close_input();
  const run_result result = running.wait_for_exit(run_timeout);
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, answered + "\n");
}

TEST(ProgramExitStatus, ReadErrorOnStandardInput) {
  run_options options;
  options.input = input_from::directory;
  for (const settings& files : {settings{}, example_settings()}) {
    const run_result result = run_enigma(files, "", options);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, prompt);
  }
}

TEST(ProgramExitStatus, WriteFailure) {
  struct write_case {
    const char* name;
    input_from input;
    std::string input_bytes;
  };
  const write_case cases[] = {
      {"only the prompt", input_from::pipe, ""},
      {"one line", input_from::pipe, "abc\n"},
      {"much output", input_from::pipe, varied_input()},
      {"input from a file", input_from::file, "abc\ndef"},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_options options;
    options.input = c.input;
    options.output = output_to::full_device;
    const run_result result = run_enigma(example_settings(), c.input_bytes, options);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// Output that cannot be written ends the program even while more input may
// still come: it must not wait on a pipe that stays open.
TEST(ProgramExitStatus, WriteFailureStopsReading) {
  for (const std::string_view input : {""sv, "abc\n"sv, "abc\ndef"sv}) {
    SCOPED_TRACE(std::string(input));
    const temp_dir dir;
    put_settings(dir, example_settings());
    run_options options;
    options.output = output_to::full_device;
    program running(dir, options);
    running.send(input);  // standard input stays open
    const run_result result = running.wait_for_exit(run_timeout);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A file that cannot grow further, as on a full disk: the prompt fits, what
// follows does not, and the failure must be seen also when it comes with
// the flush at exit (a last line without a newline is written only then).
TEST(ProgramExitStatus, WriteFailureOnAFullFile) {
  struct full_case {
    const char* name;
    std::size_t room;  // bytes the file may take
    std::string input;
    std::string written;
  };
  const full_case cases[] = {
      {"last line without newline", prompt.size(), "abc", std::string(prompt)},
      {"one line", prompt.size(), "abc\n", std::string(prompt)},
      {"room for one line of two", prompt.size() + 4, "abc\nabc", std::string(prompt) + "zyx\n"},
  };
  for (const full_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const input_from source : {input_from::pipe, input_from::file}) {
      run_options options;
      options.input = source;
      options.output = output_to::file;
      options.file_size_limit = c.room;
      const run_result result = run_enigma({}, c.input, options);
      expect_clean(result);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.out, c.written);
    }
  }
}

TEST(ProgramExitStatus, ClosedOutputPipeRaisesSigpipe) {
  run_options options;
  options.output = output_to::closed_pipe;
  const run_result result = run_enigma({}, "abc\n", options);
  expect_clean(result);
  EXPECT_EQ(result.signal, SIGPIPE);
}

// However short memory is, a run ends with status 0 and all its output,
// or with status 1 and a beginning of it, and writes nothing to standard
// error. A limit so low that the loader cannot start the program (status
// 127) says nothing about the program, so the sweep begins just below the
// lowest limit at which it starts.
TEST(ProgramExitStatus, MemoryRunningShort) {
  if (sanitized_build) GTEST_SKIP() << "an address-space limit cannot work with AddressSanitizer";
  constexpr rlim_t kib = 1024;
  const auto run_within = [](std::string_view input, rlim_t limit) {
    run_options options;
    options.address_space_limit = limit;
    return run_enigma(example_settings(), input, options);
  };
  std::string long_line;  // longer than a period of positions
  while (long_line.size() < 30000) long_line += "Attack at dawn, 21 December. ";
  for (const std::string& input : {"Attack at dawn\n"s, long_line + "\n"}) {
    SCOPED_TRACE(input.size() > 100 ? "a long line" : "a short line");
    const run_result unlimited = run_enigma(example_settings(), input);
    ASSERT_EQ(unlimited.exit_status, 0);
    rlim_t lowest = 512 * kib;
    while (lowest < 64 * 1024 * kib && run_within(input, lowest).exit_status == 127) lowest += 256 * kib;
    std::size_t short_runs = 0;
    std::size_t whole_runs = 0;
    // Finely where the runtime's own start-up runs short, then coarsely up
    // to where a period of rows fits.
    for (rlim_t limit = lowest - 256 * kib; limit < lowest + 4096 * kib;
         limit += limit < lowest + 1024 * kib ? 8 * kib : 64 * kib) {
      const run_result result = run_within(input, limit);
      if (result.exit_status == 127) continue;
      SCOPED_TRACE(testing::Message() << "limit " << limit / kib << " KiB");
      expect_clean(result);
      if (result.exit_status == 0) {
        ++whole_runs;
        EXPECT_EQ(result.out, unlimited.out);
      } else {
        ++short_runs;
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(unlimited.out.starts_with(result.out)) << "wrote bytes it should not have";
      }
    }
    EXPECT_GT(short_runs, 0u) << "no run was short of memory";
    EXPECT_GT(whole_runs, 0u) << "no run had memory enough";
  }
}

// Input that is not there yet, on a descriptor that will not wait for it,
// is a read error.
TEST(ProgramExitStatus, NonblockingInputWithNothingToRead) {
  const temp_dir dir;
  run_options options;
  options.typed_ahead = "abc\npartial";
  options.nonblocking_input = true;
  program running(dir, options);  // the writer stays open
  const run_result result = running.wait_for_exit(run_timeout);
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, std::string(prompt) + "zyx\nzyxwvut\n");
}

// Memory does not grow with a line: a line much larger than the address
// space the programs may use goes through whole. Two runs in a row with
// reciprocal settings give it back; the first run's prompt reaches the
// second as a line of its own.
TEST(ProgramLines, LineLargerThanMemoryGoesThroughWhole) {
  if (sanitized_build) GTEST_SKIP() << "an address-space limit cannot work with AddressSanitizer";
  constexpr rlim_t limit = rlim_t{200} << 20;
  constexpr std::size_t line_size = std::size_t{512} << 20;
  constexpr std::string_view pattern = "Attack at dawn, 21 December; wind from the north-east at 12 knots. ";
  std::string block;
  while (block.size() + pattern.size() <= (std::size_t{1} << 20)) block += pattern;

  const temp_dir dir;
  put_settings(dir, example_settings());
  pipe_ends between = make_pipe();
  run_options first_options;
  first_options.output = output_to::given;
  first_options.output_fd = between.write.get();
  first_options.address_space_limit = limit;
  run_options second_options = first_options;
  second_options.output = output_to::pipe;
  second_options.input = input_from::given;
  second_options.input_fd = between.read.get();
  program first(dir, first_options);
  program second(dir, second_options);
  between = {};  // the two programs hold the pipe now

  const std::size_t head_size = 2 * prompt.size();  // the prompt, then the first prompt enciphered
  std::string head;
  std::size_t sent = 0;
  std::size_t found = 0;  // bytes of the line and its newline found back
  bool differs = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes{2};
  while (found < line_size + 1 && !differs && second.output_open() &&
         std::chrono::steady_clock::now() < deadline) {
    if (sent < line_size && first.unsent() < block.size()) {
      const std::size_t size = std::min(block.size(), line_size - sent);
      first.send(std::string_view(block).substr(0, size));
      sent += size;
      if (sent == line_size) first.close_input();
    }
    first.pump(std::chrono::milliseconds{0});
    second.pump(std::chrono::milliseconds{1});
    const std::string got = second.take_output();
    const std::size_t to_head = std::min(got.size(), head_size - head.size());
    head += std::string_view(got).substr(0, to_head);
    for (const char c : std::string_view(got).substr(to_head)) {
      const char wanted = found < line_size ? pattern[found % pattern.size()] : '\n';
      differs = differs || c != wanted || found == line_size + 1;
      ++found;
    }
  }
  EXPECT_FALSE(differs) << "the line differs at byte " << found - 1;
  EXPECT_EQ(found, line_size + 1);
  ASSERT_EQ(head.size(), head_size);
  EXPECT_TRUE(head.starts_with(prompt));
  EXPECT_EQ(head.find('\n', prompt.size()), head_size - 1);
  for (program* p : {&first, &second}) {
    const run_result result = p->wait_for_exit(run_timeout);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 0);
  }
}

}  // namespace
