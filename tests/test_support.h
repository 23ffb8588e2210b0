#ifndef ENIGMA_TESTS_TEST_SUPPORT_H_
#define ENIGMA_TESTS_TEST_SUPPORT_H_

// What the test files share: names for parameterised cases, the 64-bit
// limits, plug-pair bytes as letter indices, wirings whose inverses are
// easy to see, and files in a directory of the test's own.
//
// Naming: a suite is the area under test in PascalCase, ending in Test
// when it has a fixture or parameters (TEST_F, TEST_P) and not otherwise;
// test names are PascalCase; an instantiation prefix is PascalCase and
// says what its table holds; the cases in a table are named in snake_case.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "machine/enigma_machine.h"
#include "machine/plugboard.h"

namespace test_support {

// Names each instantiated case after its name field.
struct case_name {
  template <typename T>
  std::string operator()(const testing::TestParamInfo<T>& param_info) const {
    return std::string(param_info.param.name);
  }
};

inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A plug-pair character becomes a letter index as the key file forms it:
// the byte read as signed 8 bits, minus 'a'.
inline std::int64_t plug_index(std::uint8_t byte) {
  return std::int64_t{static_cast<std::int8_t>(byte)} - 97;
}

using byte_pairs = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// The board that these plug pairs leave, entered in order.
inline plugboard_map plugboard_of(const byte_pairs& pairs) {
  plugboard_map board;
  for (const auto& [first, second] : pairs) {
    enter_plug_pair(board, plug_index(first), plug_index(second));
  }
  return board;
}

// The alphabet maps to itself, the shift maps k to k + 1 (undone by the
// shift back), the reversal and the neighbour swap are their own inverses.
inline constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view kShifted = "bcdefghijklmnopqrstuvwxyza";
inline constexpr std::string_view kShiftedBack = "zabcdefghijklmnopqrstuvwxy";
inline constexpr std::string_view kReversed = "zyxwvutsrqponmlkjihgfedcba";
inline constexpr std::string_view kSwapped = "badcfehgjilknmporqtsvuxwzy";

// The wiring that a string of letters a to z names; places past its end
// are 0, so "" is the all-zero row.
inline wiring wiring_of(std::string_view letters) {
  wiring row{};
  for (std::size_t k = 0; k < letters.size() && k < row.size(); ++k) {
    row[k] = static_cast<std::int8_t>(letters[k] - 'a');
  }
  return row;
}

using rotor_rows = std::array<std::string_view, 10>;  // rows 1 to 10

// The machine configuration as the config file leaves it; row 0 of both
// tables must stay zero.
inline void expect_config(const enigma_machine& machine, std::string_view reflector, std::int64_t rotor_count,
                          const rotor_rows& rows, const rotor_rows& inverse) {
  EXPECT_EQ(machine.reflector, wiring_of(reflector));
  EXPECT_EQ(machine.rotor_count, rotor_count);
  EXPECT_EQ(machine.rotor_wiring[0], wiring{});
  EXPECT_EQ(machine.inverse_wiring[0], wiring{});
  for (std::size_t r = 1; r < wiring_rows; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    EXPECT_EQ(machine.rotor_wiring[r], wiring_of(rows[r - 1]));
    EXPECT_EQ(machine.inverse_wiring[r], wiring_of(inverse[r - 1]));
  }
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A fresh directory of its own, removed with everything in it; tests run
// in parallel processes, so none may share one.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "enigma-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  ~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support

#endif  // ENIGMA_TESTS_TEST_SUPPORT_H_
