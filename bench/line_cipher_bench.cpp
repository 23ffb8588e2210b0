// Throughput of line_cipher::encipher on blocks shaped like the console
// loop's: many whole prose lines, one word a line, and one long line.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "machine/enigma_machine.h"
#include "machine/line_cipher.h"
#include "settings/readers.h"

namespace {

std::string file_contents(const std::string& name) {
  std::ifstream in(std::string(ENIGMA_EXAMPLES) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open examples/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The example settings; with shift_start the left start position is moved
// out of 0 to 25, which takes the cipher off its table path.
std::unique_ptr<enigma_machine> example_machine(bool shift_start) {
  auto machine = std::make_unique<enigma_machine>();
  std::string word;
  std::istringstream config(file_contents("enigma_config.ef"));
  read_machine_config(config, *machine, word);
  std::istringstream key(file_contents("enigma_init.ef"));
  read_key(key, *machine);
  if (shift_start) machine->start_position[left_slot] += 26;
  return machine;
}

constexpr std::string_view words[] = {
    "the",     "of",     "and",     "to",     "in",      "is",      "that",  "for",
    "it",      "was",    "with",    "be",     "on",      "not",     "this",  "from",
    "weather", "report", "north",   "sector", "wind",    "attack",  "dawn",  "convoy",
    "harbour", "signal", "message", "rotor",  "machine", "captain", "field", "station"};

// Deterministic text: std::mt19937's sequence is fixed by the standard.
// line_width 0 puts one word on each line; no newline at all gives one line.
std::string make_text(std::size_t size, std::size_t line_width, bool newlines) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
  std::string text;
  text.reserve(size + 32);
  std::size_t line_start = 0;
  std::size_t count = 0;
  while (text.size() < size) {
    std::string w(words[pick(random)]);
    if (count++ % 11 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    if (count % 13 == 0) w += ',';
    if (count % 17 == 0) w += '.';
    const bool fits = text.size() - line_start + 1 + w.size() <= line_width;
    if (text.size() > line_start) {
      if (newlines && !fits) {
        text += '\n';
        line_start = text.size();
      } else {
        text += ' ';
      }
    }
    text += w;
  }
  text.resize(size);
  if (newlines) text.back() = '\n';
  return text;
}

// input is called, not passed as a string, so that each text is only made
// when a benchmark of it runs.
void BM_encipher(benchmark::State& state, bool shift_start, const std::string& (*input)()) {
  const auto machine = example_machine(shift_start);
  line_cipher cipher(*machine);
  std::string text = input();
  cipher.encipher(text);  // builds what the table path needs before timing
  for (auto _ : state) {
    cipher.encipher(text);
    benchmark::DoNotOptimize(text.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// A block the size of the console loop's reads.
constexpr std::size_t block = std::size_t{1} << 16;
// Longer than one period of positions, so the wrap is included.
constexpr std::size_t long_line = std::size_t{1} << 20;

const std::string& prose() {
  static const std::string t = make_text(block, 72, true);
  return t;
}
const std::string& word_lines() {
  static const std::string t = make_text(block, 0, true);
  return t;
}
const std::string& one_line() {
  static const std::string t = make_text(long_line, 0, false);
  return t;
}

BENCHMARK_CAPTURE(BM_encipher, prose, false, prose);
BENCHMARK_CAPTURE(BM_encipher, word_lines, false, word_lines);
BENCHMARK_CAPTURE(BM_encipher, one_line, false, one_line);
BENCHMARK_CAPTURE(BM_encipher, prose_stepping, true, prose);
BENCHMARK_CAPTURE(BM_encipher, one_line_stepping, true, one_line);

}  // namespace

BENCHMARK_MAIN();
