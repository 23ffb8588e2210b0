#include "machine/letter_rows.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "machine/letter_byte.h"
#include "machine/rotor_stepping.h"

namespace {

constexpr unsigned quarter_base = 0x40;

// The hot loops need no branch on the byte: how many bytes of rows a byte
// moves on (one row for a letter), which bits of that offset a byte keeps
// (none for a newline, which starts a new line), and which bytes a quarter
// row holds.
template <std::size_t row_size>
constexpr std::array<std::size_t, 256> row_step = [] {
  std::array<std::size_t, 256> steps{};
  for (unsigned b = 0; b < steps.size(); ++b) {
    steps[b] = letter_base(static_cast<unsigned char>(b)) != 0 ? row_size : 0;
  }
  return steps;
}();

constexpr std::array<std::size_t, 256> offset_keep = [] {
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

// A quarter row holds each byte's change, so bytes outside the quarter,
// masked away, stay as they are.
char from_quarter(const std::uint8_t* row, unsigned char b) {
  return static_cast<char>(b ^ (row[b % 64] & quarter_mask[b]));
}

// Many short lines: the full rows, indexed by the byte itself.
std::size_t short_lines(char* byte, char* end, const std::uint8_t* rows, std::size_t offset) {
  for (; byte != end; ++byte) {
    const auto b = static_cast<unsigned char>(*byte);
    *byte = static_cast<char>(rows[offset + b]);
    offset = (offset + row_step<256>[b]) & offset_keep[b];
  }
  return offset;
}

std::size_t long_lines(char* byte, char* end, const std::uint8_t* rows, std::size_t offset) {
  for (; byte != end; ++byte) {
    const auto b = static_cast<unsigned char>(*byte);
    *byte = from_quarter(rows + offset, b);
    offset = (offset + row_step<64>[b]) & offset_keep[b];
  }
  return offset;
}

// Within one line the row only moves on.
const std::uint8_t* within_line(char* byte, char* end, const std::uint8_t* row) {
  for (; byte != end; ++byte) {
    const auto b = static_cast<unsigned char>(*byte);
    *byte = from_quarter(row, b);
    row += row_step<64>[b];
  }
  return row;
}

bool has_newline(const char* begin, std::size_t size) { return std::memchr(begin, '\n', size) != nullptr; }

}  // namespace

letter_rows::letter_rows(const tabulated_transform& transform, const slot_values& start)
    : transform_(transform), next_positions_(start) {}

std::size_t letter_rows::next_rows(std::size_t place) {
  if (place == period) return 0;
  const std::size_t wanted = std::clamp(rows_.size() * 2, std::size_t{64}, period);
  rows_.reserve(wanted);
  while (rows_.size() < wanted) {
    step_rotors(next_positions_);
    quarter_row& row = rows_.emplace_back();
    for (std::size_t k = 0; k < letter_count; ++k) {
      const std::uint8_t result = transform_.encode(k, next_positions_);
      for (const unsigned base : {unsigned{'a'}, unsigned{'A'}}) {
        const auto output = static_cast<std::uint8_t>(result + base);
        row[base - quarter_base + k] = static_cast<std::uint8_t>(output ^ (base + k));
      }
    }
    if (first_rows_.size() < full_rows) {
      // The same row with every byte's output spelt out.
      full_row& full = first_rows_.emplace_back();
      std::iota(full.begin(), full.end(), std::uint8_t{0});
      for (std::size_t i = 0; i < row.size(); ++i) full[quarter_base + i] ^= row[i];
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
      const auto* rows = first_rows_.data()->data();
      place = short_lines(byte, byte + in_first, rows, place * sizeof(full_row)) / sizeof(full_row);
      byte += in_first;
      continue;
    }
    const std::size_t stretch = std::min(left, rows_.size() - place);
    const auto* rows = rows_.data()->data();
    if (has_newline(byte, stretch)) {
      place = long_lines(byte, byte + stretch, rows, place * sizeof(quarter_row)) / sizeof(quarter_row);
    } else {
      const auto* row = within_line(byte, byte + stretch, rows + place * sizeof(quarter_row));
      place = static_cast<std::size_t>(row - rows) / sizeof(quarter_row);
    }
    byte += stretch;
  }
  line_place = place;
}
