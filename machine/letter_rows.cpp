#include "machine/letter_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/letter_byte.h"
#include "machine/rotor_stepping.h"

namespace {

constexpr unsigned quarter_base = 0x40;

// The hot loops need no branch on the byte: how many bytes of rows a byte
// moves on (one row for a letter), which bits of that offset a byte keeps
// (none for a newline, which starts a new line), and which bytes a change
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

// A byte's output from the row at its place. An output row holds every
// byte's output; a change row holds each byte's change, so bytes outside
// its quarter, masked away, stay as they are.
template <std::size_t row_size>
char output_of(const std::uint8_t* row, unsigned char b) {
  static_assert(row_size == 256 || row_size == 64);
  if constexpr (row_size == 256) {
    return static_cast<char>(row[b]);
  } else {
    return static_cast<char>(b ^ (row[b % 64] & quarter_mask[b]));
  }
}

// Text that may hold newlines, each of which starts the rows again.
template <std::size_t row_size>
std::size_t across_lines(std::span<char> text, const std::uint8_t* rows, std::size_t offset) {
  for (char& byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    byte = output_of<row_size>(rows + offset, b);
    offset = (offset + row_step<row_size>[b]) & offset_keep[b];
  }
  return offset;
}

// Within one line the offset only moves on.
template <std::size_t row_size>
std::size_t within_line(std::span<char> text, const std::uint8_t* rows, std::size_t offset) {
  for (char& byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    byte = output_of<row_size>(rows + offset, b);
    offset += row_step<row_size>[b];
  }
  return offset;
}

bool has_newline(std::span<const char> text) {
  return std::memchr(text.data(), '\n', text.size()) != nullptr;
}

}  // namespace

letter_rows::letter_rows(const tabulated_transform& transform, const slot_values& start)
    : transform_(transform), next_positions_(start) {}

void letter_rows::build_row() {
  step_rotors(next_positions_);
  const std::size_t row_start = change_rows_.size();
  change_rows_.resize(row_start + change_row_size);
  const std::span<std::uint8_t> row(change_rows_.data() + row_start, change_row_size);
  for (std::size_t k = 0; k < letter_count; ++k) {
    const std::uint8_t result = transform_.encode(k, next_positions_);
    for (const unsigned base : {unsigned{'a'}, unsigned{'A'}}) {
      const auto output = static_cast<std::uint8_t>(result + base);
      row[base - quarter_base + k] = static_cast<std::uint8_t>(output ^ (base + k));
    }
  }
  if (output_rows_built() < output_row_places) {
    // The same row with every byte's output spelt out.
    for (unsigned b = 0; b < output_row_size; ++b) {
      const bool in_quarter = b / change_row_size == quarter_base / change_row_size;
      output_rows_.push_back(static_cast<std::uint8_t>(in_quarter ? b ^ row[b % change_row_size] : b));
    }
  }
}

std::size_t letter_rows::next_rows(std::size_t place) {
  if (place == step_period) return 0;
  const std::size_t wanted = std::clamp(change_row_places() * 2, std::size_t{64}, step_period);
  change_rows_.reserve(wanted * change_row_size);
  while (change_row_places() < wanted) build_row();
  return place;
}

void letter_rows::encipher(std::span<char> text, std::size_t& place) {
  while (!text.empty()) {
    if (place == change_row_places()) place = next_rows(place);
    // A place grows by at most one a byte, so no stretch can run past the
    // rows it reads; only between stretches may more rows be needed.
    const std::size_t in_output_rows =
        place < output_rows_built() ? std::min(text.size(), output_rows_built() - place) : 0;
    if (in_output_rows > 0 && has_newline(text.first(in_output_rows))) {
      const std::size_t offset = across_lines<output_row_size>(text.first(in_output_rows),
                                                               output_rows_.data(), place * output_row_size);
      place = offset / output_row_size;
      text = text.subspan(in_output_rows);
      continue;
    }
    const std::span<char> stretch = text.first(std::min(text.size(), change_row_places() - place));
    const std::size_t start = place * change_row_size;
    const std::size_t offset = has_newline(stretch)
                                   ? across_lines<change_row_size>(stretch, change_rows_.data(), start)
                                   : within_line<change_row_size>(stretch, change_rows_.data(), start);
    place = offset / change_row_size;
    text = text.subspan(stretch.size());
  }
}
