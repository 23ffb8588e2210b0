#include "tests/fuzz/fuzz_checks.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <limits>
#include <span>
#include <sstream>
#include <vector>

#include "app/console_loop.h"
#include "machine/enigma_machine.h"
#include "machine/line_cipher.h"
#include "settings/readers.h"
#include "tests/text_rules.h"

namespace fuzz_checks {

namespace {

constexpr std::string_view part_separator = "\n%%\n";

// Letters, so that a routine that runs past its span and enciphers them
// changes them.
constexpr std::string_view guard_bytes = "QzqZmMwWkKaAyYbB";

[[noreturn]] void invariant_broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) invariant_broken(what);
}

bool is_letter_index(std::int64_t value) { return value >= 0 && value < 26; }

// The letter index the routine produced for a letter byte: its output byte
// minus the case base of the input byte, modulo 256. The output byte may be
// any value, so only the input byte says what the letter was.
std::uint8_t result_index(char in, char out) {
  return static_cast<std::uint8_t>(static_cast<unsigned char>(out) - text_rules::case_base(in));
}

void load(const fuzz_input& input, enigma_machine& machine) {
  std::string word;
  std::istringstream config{std::string{input.config()}};
  read_machine_config(config, machine, word);

  std::istringstream key{std::string{input.key().value_or(std::string_view{})}};
  if (!input.key()) key.setstate(std::ios::failbit);
  read_key(key, machine);
}

std::size_t rows_loaded(std::int64_t rotor_count) {
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(rotor_count, 0, static_cast<std::int64_t>(wiring_rows) - 1));
}

bool all_zero(const wiring& row) {
  return std::all_of(row.begin(), row.end(), [](std::int8_t e) { return e == 0; });
}

bool all_letter_indices(const wiring& row) {
  return std::all_of(row.begin(), row.end(), [](std::int8_t e) { return is_letter_index(e); });
}

void check_loaded(const enigma_machine& machine) {
  require(all_letter_indices(machine.reflector), "reflector entry outside 0..25");
  const std::size_t loaded = rows_loaded(machine.rotor_count);
  for (std::size_t r = 0; r < wiring_rows; ++r) {
    const wiring& forward = machine.rotor_wiring[r];
    const wiring& inverse = machine.inverse_wiring[r];
    require(all_letter_indices(forward), "rotor_wiring entry outside 0..25");
    require(all_letter_indices(inverse), "inverse_wiring entry outside 0..25");
    if (r == 0 || r > loaded) {
      require(all_zero(forward) && all_zero(inverse), "a row that was never loaded is not zero");
      continue;
    }
    // A repeated image keeps its highest place, a missing one keeps 0.
    wiring expected{};
    for (std::size_t k = 0; k < letter_count; ++k) {
      expected[static_cast<std::size_t>(forward[k])] = static_cast<std::int8_t>(k);
    }
    require(inverse == expected, "inverse row not derived from its rotor row");
  }
  // Every key and value is a settings byte, taken as signed 8 bits, minus 'a'.
  for (const auto& [key, value] : machine.plugboard) {
    require(key >= -225 && key <= 30 && value >= -225 && value <= 30,
            "plugboard entry that no settings byte gives");
  }
}

// The bytes encode_letter may return besides 0..25: the low 8 bits of a
// plugboard value outside 0..25 whose key the way out can look up.
std::array<bool, 256> stray_results(const enigma_machine& machine) {
  std::array<bool, 256> stray{};
  for (std::int64_t k = 0; k < 26; ++k) {
    const auto found = machine.plugboard.find(k);
    if (found != machine.plugboard.end() && !is_letter_index(found->second)) {
      stray[static_cast<std::uint8_t>(found->second)] = true;
    }
  }
  return stray;
}

bool is_permutation_with_inverse(const wiring& forward, const wiring& inverse) {
  std::array<bool, letter_count> seen{};
  for (std::size_t k = 0; k < letter_count; ++k) {
    const std::int8_t v = forward[k];
    if (!is_letter_index(v)) return false;
    const auto image = static_cast<std::size_t>(v);
    if (seen[image] || inverse[image] != static_cast<std::int8_t>(k)) return false;
    seen[image] = true;
  }
  return true;
}

// The table conditions under which the transform is its own inverse; the
// positions are checked per line, since a line's length bounds how far they
// move. They leave no stray results, so every letter becomes a letter.
bool reciprocal_tables(const enigma_machine& machine) {
  const auto rotors = static_cast<std::int64_t>(rows_loaded(machine.rotor_count));
  for (const std::int64_t number : machine.rotor_number) {
    if (number < 1 || number > rotors) return false;
    const auto row = static_cast<std::size_t>(number);
    if (!is_permutation_with_inverse(machine.rotor_wiring[row], machine.inverse_wiring[row])) {
      return false;
    }
  }
  for (std::size_t i = 0; i < letter_count; ++i) {
    const std::int8_t image = machine.reflector[i];
    if (!is_letter_index(image)) return false;
    if (machine.reflector[static_cast<std::size_t>(image)] != static_cast<std::int8_t>(i)) {
      return false;
    }
  }
  for (std::int64_t k = 0; k < 26; ++k) {
    const auto found = machine.plugboard.find(k);
    if (found == machine.plugboard.end()) continue;
    const std::int64_t partner = found->second;
    if (!is_letter_index(partner)) return false;
    const auto back = machine.plugboard.find(partner);
    if (back == machine.plugboard.end() || back->second != k) return false;
  }
  return true;
}

bool reflector_has_fixed_point(const enigma_machine& machine) {
  for (std::size_t i = 0; i < letter_count; ++i) {
    if (machine.reflector[i] == static_cast<std::int8_t>(i)) return true;
  }
  return false;
}

// No sum or difference of the transform wraps while the positions stay
// within [min + 26, max - 25]; a line moves each of them up by at most its
// number of letters.
bool positions_far_from_limits(const slot_values& start, std::size_t letters) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min() + 26;
  const std::int64_t highest =
      std::numeric_limits<std::int64_t>::max() - 25 - static_cast<std::int64_t>(letters);
  return std::all_of(start.begin(), start.end(), [&](std::int64_t p) { return p >= lowest && p <= highest; });
}

// The plain definition of a line: step the positions like an odometer before
// each letter, encipher the letter at those positions, keep its case base.
std::string reference_encipher(const enigma_machine& machine, std::string_view line) {
  std::array<std::uint64_t, 3> position{};
  for (std::size_t s = 0; s < position.size(); ++s) {
    position[s] = static_cast<std::uint64_t>(machine.start_position[s]);
  }
  std::string out{line};
  for (char& byte : out) {
    const unsigned base = text_rules::case_base(byte);
    if (base == 0) continue;
    for (const std::size_t slot : {right_slot, middle_slot, left_slot}) {
      position[slot] += 1;  // wraps like the signed value, without overflow
      if (position[slot] != 26) break;
      position[slot] = 0;
    }
    const std::uint8_t result = machine.encode_letter(
        static_cast<std::int8_t>(static_cast<unsigned char>(byte) - base),
        static_cast<std::int64_t>(position[left_slot]), static_cast<std::int64_t>(position[middle_slot]),
        static_cast<std::int64_t>(position[right_slot]));
    byte = static_cast<char>(static_cast<unsigned char>(result + base));
  }
  return out;
}

// Enciphers a copy in a buffer of exactly the line's size, so that the
// sanitizer sees any access past either end.
std::string encipher_exact(line_cipher& cipher, std::string_view line) {
  std::vector<char> buffer(line.begin(), line.end());
  cipher.encipher(buffer);
  return {buffer.begin(), buffer.end()};
}

// Enciphers a copy between guard bytes inside one larger buffer, where the
// sanitizer cannot see a stray access, and at a start offset that varies
// with the line so that code relying on alignment is exercised too.
std::string encipher_guarded(line_cipher& cipher, std::string_view line) {
  const std::size_t lead = 1 + line.size() % (guard_bytes.size() - 1);
  std::string buffer;
  buffer.append(guard_bytes.substr(0, lead));
  buffer.append(line);
  buffer.append(guard_bytes);
  cipher.encipher(std::span<char>{buffer}.subspan(lead, line.size()));
  require(std::string_view{buffer}.substr(0, lead) == guard_bytes.substr(0, lead),
          "a byte before the line was written");
  require(std::string_view{buffer}.substr(lead + line.size()) == guard_bytes,
          "a byte after the line was written");
  return buffer.substr(lead, line.size());
}

std::string flip_case(std::string_view line) {
  std::string flipped{line};
  for (char& byte : flipped) {
    if (text_rules::is_letter(byte)) byte = static_cast<char>(byte ^ 0x20);
  }
  return flipped;
}

// The checks of single lines. Keeps references to the machine and to the
// cipher built from it, which must both outlive the checks; so the checks
// are neither copied nor moved, nor built from a temporary machine (a
// temporary cipher cannot bind to the reference it takes).
class line_checks {
 public:
  line_checks(const enigma_machine& machine, line_cipher& cipher)
      : machine_(machine),
        cipher_(cipher),
        stray_(stray_results(machine)),
        reciprocal_(reciprocal_tables(machine)),
        fixed_point_free_(!reflector_has_fixed_point(machine)) {}
  line_checks(const enigma_machine&& machine, line_cipher& cipher) = delete;
  line_checks(const line_checks&) = delete;
  line_checks& operator=(const line_checks&) = delete;

  // Returns the enciphered line. The routine works in place, so its output
  // keeps the line's length as long as it writes nothing outside the line,
  // which the guarded copy checks. Every byte is classified by the line's
  // byte, never by an output byte.
  std::string run(std::string_view line) {
    const std::string out = encipher_exact(cipher_, line);
    std::size_t letters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (!text_rules::is_letter(line[i])) {
        require(out[i] == line[i], "a byte that is no letter changed");
        continue;
      }
      ++letters;
      const std::uint8_t result = result_index(line[i], out[i]);
      require(result < 26 || stray_[result], "a letter became a byte no plugboard value explains");
    }

    require(encipher_guarded(cipher_, line) == out, "the same line gave another output in another buffer");
    require(reference_encipher(machine_, line) == out,
            "the line differs from stepping and encode_letter letter by letter");

    // The case of a letter chooses only the base its result is added to.
    const std::string flipped = flip_case(line);
    const std::string flipped_out = encipher_exact(cipher_, flipped);
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (!text_rules::is_letter(line[i])) continue;
      require(result_index(flipped[i], flipped_out[i]) == result_index(line[i], out[i]),
              "a letter and its other case gave different results");
    }

    if (!reciprocal_ || !positions_far_from_limits(machine_.start_position, letters)) return out;
    // With reciprocal tables the checks above leave only letters of the
    // line's own case in place of its letters, so out is a line of the same
    // shape and may be enciphered as one.
    require(encipher_exact(cipher_, out) == line, "enciphering the output again did not restore the line");
    if (fixed_point_free_) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        require(!text_rules::is_letter(line[i]) || out[i] != line[i],
                "a letter enciphered to itself with a reflector without fixed points");
      }
    }
    return out;
  }

 private:
  const enigma_machine& machine_;
  line_cipher& cipher_;
  std::array<bool, 256> stray_;
  bool reciprocal_;
  bool fixed_point_free_;
};

// Hands text out in reads of at most piece bytes; every other read would
// wait, so the loop flushes between them. Keeps a view of the text, which
// must outlive the source; so the source is neither copied nor moved, nor
// built from a temporary string.
class text_source {
 public:
  text_source(std::string_view text, std::size_t piece) : rest_(text), piece_(piece) {}
  text_source(const std::string&& text, std::size_t piece) = delete;
  text_source(const text_source&) = delete;
  text_source& operator=(const text_source&) = delete;

  bool would_wait() const { return reads_ % 2 == 1; }

  std::size_t read(std::span<char> buffer) {
    ++reads_;
    const std::size_t size = std::min({piece_, buffer.size(), rest_.size()});
    rest_.copy(buffer.data(), size);
    rest_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view rest_;
  std::size_t piece_;
  std::size_t reads_ = 0;
};

// The whole text through the console loop, as run hands it over, and again
// in small reads and a small block, so that lines straddle reads. Its output
// is each line's output followed by a newline.
void check_console_loop(line_cipher& cipher, std::string_view text, const std::string& expected) {
  {
    text_source in{text, text.size()};
    std::ostringstream out;
    encipher_lines(cipher, in, out);
    require(out.str() == expected, "the console loop gave other output than the lines one by one");
  }
  text_source in{text, 1 + text.size() % 61};
  std::ostringstream out;
  encipher_lines(cipher, in, out, 1 + text.size() % 37);
  require(out.str() == expected, "the console loop in small reads gave other output");
}

}  // namespace

fuzz_input::fuzz_input(std::string_view data) : config_(data) {
  const std::size_t first = data.find(part_separator);
  if (first == std::string_view::npos) return;
  config_ = data.substr(0, first);
  const std::string_view rest = data.substr(first + part_separator.size());
  const std::size_t second = rest.find(part_separator);
  key_ = rest.substr(0, second);
  if (second != std::string_view::npos) text_ = rest.substr(second + part_separator.size());
}

void check_settings_and_text(const fuzz_input& input, std::string_view text) {
  enigma_machine machine;
  load(input, machine);
  check_loaded(machine);

  line_cipher cipher{machine};
  line_checks checks{machine, cipher};
  std::string expected;
  for (const std::string_view line : text_rules::split_lines(text)) {
    expected += checks.run(line);
    expected += '\n';
  }
  check_console_loop(cipher, text, expected);
}

}  // namespace fuzz_checks
