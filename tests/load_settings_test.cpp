#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "machine/enigma_machine.h"
#include "tests/test_support.h"

namespace {

using namespace test_support;
using namespace std::string_view_literals;

constexpr int kEnd = std::char_traits<char>::eof();

constexpr std::string_view kConfigName = "enigma_config.ef";
constexpr std::string_view kKeyName = "enigma_init.ef";

// Every test works in a directory of its own, made the current directory,
// since ctest may run the tests of this binary in parallel processes.
class scratch_directory : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }

  void TearDown() override { std::filesystem::current_path(old_dir_); }

 private:
  std::filesystem::path old_dir_;
  temp_dir dir_;
};

// What the process writes to its descriptors 1 and 2 while this lives, the
// streams' buffers included. The pipe does not block, so a writer of more
// than it holds loses the rest instead of hanging the test.
class captured_output {
 public:
  captured_output() {
    flush_streams();
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
      throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    read_end_ = ends[0];
    for (std::size_t i = 0; i < targets.size(); ++i) {
      saved_[i] = ::dup(targets[i]);
      if (saved_[i] < 0 || ::dup2(ends[1], targets[i]) < 0) {
        ::close(ends[1]);
        restore();
        throw std::system_error(errno, std::generic_category(), "dup2");
      }
    }
    ::close(ends[1]);
  }
  captured_output(const captured_output&) = delete;
  captured_output& operator=(const captured_output&) = delete;
  ~captured_output() {
    restore();
    ::close(read_end_);
  }

  // Ends the capture and returns all that was written.
  std::string take() {
    restore();
    std::string text;
    std::array<char, 4096> buffer{};
    ssize_t n = 0;
    while ((n = ::read(read_end_, buffer.data(), buffer.size())) > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  static void flush_streams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
  }

  // Puts the descriptors back, which closes the pipe's last write ends.
  void restore() {
    flush_streams();
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (saved_[i] < 0) continue;
      ::dup2(saved_[i], targets[i]);
      ::close(saved_[i]);
      saved_[i] = -1;
    }
  }

  static constexpr std::array<int, 2> targets = {STDOUT_FILENO, STDERR_FILENO};
  std::array<int, 2> saved_ = {-1, -1};
  int read_end_ = -1;
};

// --- The standard library's extraction rules, as libstdc++ applies them to
// a file stream. The readers rely on them; these cases pin them down, so a
// library that behaves otherwise shows here first.

class FileStreamTest : public scratch_directory {};

// The kind of target one extraction reads into, and the value expected in
// it after: a std::string that holds "old" before, a std::int64_t that
// holds 42, or a char that holds 'q'.
using extracted = std::variant<std::string_view, std::int64_t, char>;

constexpr extracted a_word(std::string_view word) { return word; }
constexpr extracted a_number(std::int64_t number) { return number; }
constexpr extracted a_char(char c) { return c; }

constexpr std::array<std::string_view, 3> kTargetNames = {"string", "int64", "char"};

struct extraction_case {
  std::string_view bytes;  // the whole file
  extracted value;
  bool eof;
  bool fail;
  int next;  // the byte left for the next extraction
};

// One extraction into a target of the expected value's type.
std::string extract_like(std::istream& in, std::string_view) {
  std::string word = "old";
  in >> word;
  return word;
}

std::int64_t extract_like(std::istream& in, std::int64_t) {
  std::int64_t number = 42;
  in >> number;
  return number;
}

char extract_like(std::istream& in, char) {
  char c = 'q';
  in >> c;
  return c;
}

// The byte after an extraction, looked at once the flags are cleared.
int next_byte(std::ifstream& in) {
  in.clear();
  return in.get();
}

constexpr auto kExtractionCases = std::to_array<extraction_case>({
    {" \t\n\v\f\rabc def", a_word("abc"), false, false, ' '},
    {"abc\ndef", a_word("abc"), false, false, '\n'},
    {"abc", a_word("abc"), true, false, kEnd},
    {" \t\r\n", a_word("old"), true, true, kEnd},
    {"", a_word("old"), true, true, kEnd},
    {"ab\x85"
     "cd\xA0"
     "ef g",
     a_word("ab\x85"
            "cd\xA0"
            "ef"),
     false, false, ' '},
    {"a\x1A"
     "b\0c d"sv,
     a_word("a\x1A"
            "b\0c"sv),
     false, false, ' '},
    {"a\x1C\x1D\x1E\x1F\x7F"
     "b c",
     a_word("a\x1C\x1D\x1E\x1F\x7F"
            "b"),
     false, false, ' '},

    {"+5 ", a_number(5), false, false, ' '},
    {"-0", a_number(0), true, false, kEnd},
    {"007x", a_number(7), false, false, 'x'},
    {"0x10", a_number(0), false, false, 'x'},
    {"1,5", a_number(1), false, false, ','},
    {"12ab", a_number(12), false, false, 'a'},
    {"x", a_number(0), false, true, 'x'},
    // The sign is consumed.
    {"- 3", a_number(0), false, true, ' '},
    {"+", a_number(0), true, true, kEnd},
    {"9223372036854775807", a_number(kMax), true, false, kEnd},
    {"-9223372036854775808", a_number(kMin), true, false, kEnd},
    {"9223372036854775808", a_number(kMax), true, true, kEnd},
    {"99999999999999999999 ", a_number(kMax), false, true, ' '},
    {"-99999999999999999999", a_number(kMin), true, true, kEnd},
    {"\x1A"
     "5",
     a_number(0), false, true, 0x1A},
    {"\xEF\xBB\xBF"
     "1",
     a_number(0), false, true, 0xEF},
    {" \n", a_number(42), true, true, kEnd},

    {" \n\t\v\f\rab", a_char('a'), false, false, 'b'},
    {"\x80", a_char('\x80'), false, false, kEnd},
    {"\xA0"
     "b",
     a_char('\xA0'), false, false, 'b'},
    {"\x1A"
     "b",
     a_char('\x1A'), false, false, 'b'},
    {"\0b"sv, a_char('\0'), false, false, 'b'},
    {"+5", a_char('+'), false, false, '5'},
    {"", a_char('q'), true, true, kEnd},
    {" \r\n", a_char('q'), true, true, kEnd},
});

TEST_F(FileStreamTest, LibraryRulesTheReadersRelyOn) {
  for (const extraction_case& c : kExtractionCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + " into " +
                 std::string(kTargetNames[c.value.index()]));
    write_file("probe", c.bytes);
    std::ifstream in("probe");
    std::visit([&in](auto expected) { EXPECT_EQ(extract_like(in, expected), expected); }, c.value);
    EXPECT_EQ(in.eof(), c.eof);
    EXPECT_EQ(in.fail(), c.fail);
    EXPECT_EQ(next_byte(in), c.next);
  }
}

// Once a flag is set nothing more is read or stored; only a successful
// open clears the state, a failed one adds the fail flag.
TEST_F(FileStreamTest, StateAcrossOpens) {
  write_file("bad", "x 5 ab");
  write_file("short", "5");
  std::ifstream in;

  in.open("missing");
  EXPECT_TRUE(in.fail());
  std::int64_t untouched = 7;
  in >> untouched;
  EXPECT_EQ(untouched, 7);

  in.open("bad");
  EXPECT_TRUE(in.good());
  std::int64_t number = 42;
  in >> number;
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(in.fail());
  in >> untouched;
  std::string word = "old";
  in >> word;
  char c = 'q';
  in >> c;
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(word, "old");
  EXPECT_EQ(c, 'q');
  in.close();

  in.open("short");
  EXPECT_TRUE(in.good());
  in >> number;
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(in.eof());
  in >> untouched;
  EXPECT_EQ(untouched, 7);
  in.close();

  in.open("short");  // clears the end-of-file and fail flags
  EXPECT_TRUE(in.good());
  in.close();
  EXPECT_TRUE(in.good());
  in.open("missing");
  EXPECT_TRUE(in.fail());
}

// libstdc++ opens a directory and only its reads fail, so it reads like an
// empty file; no exception gets out of the extraction.
TEST_F(FileStreamTest, OnDirectory) {
  std::filesystem::create_directory("probe.ef");
  std::ifstream in;
  std::string word = "old";
  std::int64_t number = 42;
  char c = 'q';
  EXPECT_NO_THROW({
    in.open("probe.ef");
    in >> word >> number >> c;
  });
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(word, "old");
  EXPECT_EQ(number, 42);
  EXPECT_EQ(c, 'q');
}

// --- load_settings on the two files.

struct config_expectation {
  std::string_view reflector;
  std::int64_t rotor_count;
  rotor_rows rows;
  rotor_rows inverse;
};

struct key_expectation {
  std::int64_t pair_count;
  plugboard_map plugboard;
  slot_values rotor_number;
  slot_values start_position;
};

constexpr std::string_view kConfig =
    "badcfehgjilknmporqtsvuxwzy\n2\nabcdefghijklmnopqrstuvwxyz\n"
    "bcdefghijklmnopqrstuvwxyza\n";
constexpr config_expectation kConfigLoaded = {kSwapped, 2, {kAlphabet, kShifted}, {kAlphabet, kShiftedBack}};
constexpr config_expectation kNoConfig = {"", 0, {}, {}};

constexpr std::string_view kKey = "2\nab cd\n2 1 2\n3 25 0\n";

enum class entry_kind { missing, file, directory };

struct load_case {
  std::string_view name;
  entry_kind config_kind;
  std::string_view config;
  entry_kind key_kind;
  std::string_view key;
  config_expectation expected_config;
  key_expectation expected_key;
};

void PrintTo(const load_case& c, std::ostream* os) { *os << c.name; }

std::vector<load_case> load_cases() {
  using enum entry_kind;
  const key_expectation kKeyLoaded = {2, {{0, 1}, {1, 0}, {2, 3}, {3, 2}}, {2, 1, 2}, {3, 25, 0}};
  const key_expectation kNoKey = {0, {}, {0, 0, 0}, {0, 0, 0}};
  return {
      {"both_files", file, kConfig, file, kKey, kConfigLoaded, kKeyLoaded},
      {"both_missing", missing, "", missing, "", kNoConfig, kNoKey},
      {"key_missing", file, kConfig, missing, "", kConfigLoaded, kNoKey},
      {"config_missing", missing, "", file, kKey, kNoConfig, kKeyLoaded},
      {"config_bad_count",
       file,
       "badcfehgjilknmporqtsvuxwzy\nx\nabcdefghijklmnopqrstuvwxyz\n",
       file,
       kKey,
       {kSwapped, 0, {}, {}},
       kKeyLoaded},
      // The last word ends the file: the end-of-file flag alone is set.
      {"config_ends_without_line_end",
       file,
       "badcfehgjilknmporqtsvuxwzy 1 bcdefghijklmnopqrstuvwxyza",
       file,
       kKey,
       {kSwapped, 1, {kShifted}, {kShiftedBack}},
       kKeyLoaded},
      {"config_count_overflow",
       file,
       "bcdefghijklmnopqrstuvwxyza 99999999999999999999 "
       "abcdefghijklmnopqrstuvwxyz\n",
       file,
       kKey,
       {kShifted,
        kMax,
        {kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted, kShifted},
        {kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack, kShiftedBack,
         kShiftedBack, kShiftedBack, kShiftedBack}},
       kKeyLoaded},
      {"config_is_directory", directory, "", file, kKey, kNoConfig, kKeyLoaded},
      {"key_is_directory", file, kConfig, directory, "", kConfigLoaded, kNoKey},
      {"both_directories", directory, "", directory, "", kNoConfig, kNoKey},
      // CR stays in the bytes and is white space; 0x1A ends nothing: it is
      // rotor word 1 (entry 7) and a pair character (-71).
      {"crlf_and_ctrl_z",
       file,
       "badcfehgjilknmporqtsvuxwzy\r\n1\r\n\x1A\r\nabcdefghijklmnopqrstuvwxyz\r\n",
       file,
       "1\r\n\x1A"
       "a\r\n2 1 2\r\n3 25 0",
       {kSwapped, 1, {"h"}, {"z"}},
       {1, {{-71, 0}, {0, -71}}, {2, 1, 2}, {3, 25, 0}}},
  };
}

class LoadSettingsCaseTest : public scratch_directory, public testing::WithParamInterface<load_case> {};

void make_entry(std::string_view name, entry_kind kind, std::string_view bytes) {
  if (kind == entry_kind::file) write_file(name, bytes);
  if (kind == entry_kind::directory) {
    ASSERT_TRUE(std::filesystem::create_directory(name));
  }
}

// Files are only read: a missing one is not created, a present one keeps
// its bytes, a directory stays a directory.
void expect_entry_unchanged(std::string_view name, entry_kind kind, std::string_view bytes) {
  SCOPED_TRACE(name);
  switch (kind) {
    case entry_kind::missing:
      EXPECT_FALSE(std::filesystem::exists(name));
      break;
    case entry_kind::file:
      EXPECT_EQ(read_file(name), bytes);
      break;
    case entry_kind::directory:
      EXPECT_TRUE(std::filesystem::is_directory(name));
      break;
  }
}

TEST_P(LoadSettingsCaseTest, Loads) {
  const load_case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(make_entry(kConfigName, c.config_kind, c.config));
  ASSERT_NO_FATAL_FAILURE(make_entry(kKeyName, c.key_kind, c.key));

  enigma_machine machine;
  captured_output output;
  machine.load_settings();
  EXPECT_EQ(output.take(), "") << "nothing may reach standard output or standard error";

  const config_expectation& config = c.expected_config;
  expect_config(machine, config.reflector, config.rotor_count, config.rows, config.inverse);

  const key_expectation& key = c.expected_key;
  EXPECT_EQ(machine.plug_pair_count, key.pair_count);
  EXPECT_EQ(machine.plugboard, key.plugboard);
  EXPECT_EQ(machine.rotor_number, key.rotor_number);
  EXPECT_EQ(machine.start_position, key.start_position);

  expect_entry_unchanged(kConfigName, c.config_kind, c.config);
  expect_entry_unchanged(kKeyName, c.key_kind, c.key);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadSettingsCaseTest, testing::ValuesIn(load_cases()), case_name());

}  // namespace
