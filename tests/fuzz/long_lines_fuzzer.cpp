// libFuzzer target for lines longer than the 26^3 letters after which the
// rotor positions repeat: there letter_rows starts its rows again, and the
// start positions that repeat_every_period are taken to give the residues
// of the first period again. The input is laid out as for
// settings_and_lines_fuzzer (tests/fuzz/fuzz_checks.h) and goes through the
// same checks, but each of the text's first two lines with a letter is
// repeated until it holds a whole period of letters. So the input stays
// short, and mutations reach the settings and the line's pattern alike; a
// line whose letter count divides the period ends right where the rows
// start again, any other runs on past it. A seed that already holds such a
// line keeps it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/rotor_stepping.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/text_rules.h"

namespace {

// Each stretched line costs a period of letters through every check, so a
// text of many lines stretches only its first few.
constexpr std::size_t stretched_lines = 2;

// A line with few letters among many other bytes stops growing here, short
// of a period, rather than taking megabytes.
constexpr std::size_t stretched_size_limit = 8 * step_period;

std::size_t letters_in(std::string_view line) {
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), text_rules::is_letter));
}

// The text with its first lines that hold a letter repeated up to a period
// of letters, its other lines as they are, and a final newline only where
// the text had one.
std::string stretch(std::string_view text) {
  const std::vector<std::string_view> lines = text_rules::split_lines(text);
  std::string stretched;
  std::size_t lines_stretched = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t start = stretched.size();
    stretched += line;
    const std::size_t letters = letters_in(line);
    if (letters > 0 && lines_stretched < stretched_lines) {
      ++lines_stretched;
      for (std::size_t total = letters;
           total < step_period && stretched.size() - start + line.size() <= stretched_size_limit;
           total += letters) {
        stretched += line;
      }
    }
    if (i + 1 < lines.size() || text.back() == '\n') stretched += '\n';
  }
  return stretched;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_checks::fuzz_input input{std::string_view{reinterpret_cast<const char*>(data), size}};
  const std::string text = stretch(input.text());
  fuzz_checks::check_settings_and_text(input, text);
  return 0;
}
