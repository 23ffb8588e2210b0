#include "machine/letter_rows.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "machine/rotor_stepping.h"

namespace {

constexpr unsigned quarter_base = 0x40;

constexpr bool is_letter(unsigned b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// The hot loops need no branch on the byte: how far a byte moves the
// place on, which bits of the place a byte keeps (none for a newline, which
// starts a new line), and which bytes a quarter row holds.
constexpr std::array<std::size_t, 256> place_step = [] {
  std::array<std::size_t, 256> steps{};
  for (unsigned b = 0; b < steps.size(); ++b) steps[b] = is_letter(b) ? 1 : 0;
  return steps;
}();

constexpr std::array<std::size_t, 256> place_keep = [] {
  std::array<std::size_t, 256> keep{};
  keep.fill(~std::size_t{0});
  keep['\n'] = 0;
  return keep;
}();

constexpr std::array<std::uint8_t, 256> quarter_mask = [] {
  std::array<std::uint8_t, 256> masks{};
  for (unsigned b = 0; b < masks.size(); ++b) masks[b] = (b & 0xC0) == quarter_base ? 0xFF : 0;
  return masks;
}();

template <typename Row>
char from_quarter(const Row& row, unsigned char b) {
  const unsigned mask = quarter_mask[b];
  return static_cast<char>((row[b % 64] & mask) | (b & ~mask));
}

// Many short lines: the full rows, indexed by the byte itself.
template <typename Row>
std::size_t short_lines(char* byte, char* end, const Row* rows, std::size_t place) {
  for (; byte != end; ++byte) {
    const auto b = static_cast<unsigned char>(*byte);
    *byte = static_cast<char>(rows[place][b]);
    place = (place + place_step[b]) & place_keep[b];
  }
  return place;
}

template <typename Row>
std::size_t long_lines(char* byte, char* end, const Row* rows, std::size_t place) {
  for (; byte != end; ++byte) {
    const auto b = static_cast<unsigned char>(*byte);
    *byte = from_quarter(rows[place], b);
    place = (place + place_step[b]) & place_keep[b];
  }
  return place;
}

// Within one line the place only moves on.
template <typename Row>
std::size_t within_line(char* byte, char* end, const Row* rows, std::size_t place) {
  for (; byte != end; ++byte) {
    const auto b = static_cast<unsigned char>(*byte);
    *byte = from_quarter(rows[place], b);
    place += place_step[b];
  }
  return place;
}

bool has_newline(const char* begin, std::size_t size) { return std::memchr(begin, '\n', size) != nullptr; }

}  // namespace

letter_rows::letter_rows(const tabulated_transform& transform, const slot_values& start)
    : transform_(transform), next_positions_(start) {}

std::size_t letter_rows::next_rows(std::size_t place) {
  if (place == period) return 0;
  quarter_row identity{};
  std::iota(identity.begin(), identity.end(), std::uint8_t{quarter_base});
  const std::size_t wanted = std::clamp(rows_.size() * 2, std::size_t{64}, period);
  rows_.reserve(wanted);
  while (rows_.size() < wanted) {
    step_rotors(next_positions_);
    quarter_row& row = rows_.emplace_back(identity);
    for (std::size_t k = 0; k < letter_count; ++k) {
      const std::uint8_t result = transform_.encode(k, next_positions_);
      row['a' - quarter_base + k] = static_cast<std::uint8_t>(result + 'a');
      row['A' - quarter_base + k] = static_cast<std::uint8_t>(result + 'A');
    }
    if (first_rows_.size() < full_rows) {
      full_row& full = first_rows_.emplace_back();
      std::iota(full.begin(), full.end(), std::uint8_t{0});
      std::copy(row.begin(), row.end(), full.begin() + quarter_base);
    }
  }
  return place;
}

void letter_rows::encipher(std::span<char> text, std::size_t& line_place) {
  std::size_t place = line_place;
  char* byte = text.data();
  char* const end = byte + text.size();
  while (byte != end) {
    if (place == rows_.size()) place = next_rows(place);
    // A place grows by at most one a byte, so no stretch can run past the
    // rows it reads; only between stretches may more rows be needed.
    const auto left = static_cast<std::size_t>(end - byte);
    const std::size_t in_first = place < first_rows_.size() ? std::min(left, first_rows_.size() - place) : 0;
    if (in_first > 0 && has_newline(byte, in_first)) {
      place = short_lines(byte, byte + in_first, first_rows_.data(), place);
      byte += in_first;
      continue;
    }
    const std::size_t stretch = std::min(left, rows_.size() - place);
    if (has_newline(byte, stretch)) {
      place = long_lines(byte, byte + stretch, rows_.data(), place);
    } else {
      place = within_line(byte, byte + stretch, rows_.data(), place);
    }
    byte += stretch;
  }
  line_place = place;
}
