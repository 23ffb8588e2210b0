#ifndef ENIGMA_TESTS_TEXT_RULES_H_
#define ENIGMA_TESTS_TEXT_RULES_H_

// The tests' own rules for bytes and lines. They are written apart from the
// library's, so that a fault there cannot hide in both, and without
// GoogleTest, so that the fuzzer shares them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace text_rules {

constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_letter(char c) { return is_lower(c) || is_upper(c); }

// The code a letter's index counts from, 'a' or 'A'; 0 for any other byte.
constexpr unsigned case_base(char c) { return is_lower(c) ? 'a' : is_upper(c) ? 'A' : 0; }

// The remainder with the quotient rounded down: 0 to 25 for every value.
constexpr std::int64_t mod26(std::int64_t v) { return (v % 26 + 26) % 26; }

// The lines of text, each without its newline; a last line without one
// counts, and nothing follows a final newline.
inline std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The first place where out does not keep the shape of in, whose letters
// must become letters of their own case and whose other bytes must stay as
// they are; npos if there is none. Sizes that differ fail at the end of the
// shorter one.
inline std::size_t first_change_of_shape(std::string_view in, std::string_view out) {
  for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
    const bool kept = is_letter(in[i]) ? case_base(out[i]) == case_base(in[i]) : out[i] == in[i];
    if (!kept) return i;
  }
  return in.size() == out.size() ? std::string_view::npos : std::min(in.size(), out.size());
}

}  // namespace text_rules

#endif  // ENIGMA_TESTS_TEXT_RULES_H_
