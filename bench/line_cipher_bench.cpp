// Throughput of line_cipher::encipher on blocks shaped like the console
// loop's: many whole prose lines, one word a line, and one long line; with
// the example key, with start positions outside 0 to 25 that still repeat
// every period (the table path), and with a start that steps the rotors for
// every letter.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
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
#include "machine/rotor_stepping.h"
#include "settings/readers.h"

namespace {

std::string file_contents(const std::string& name) {
  std::ifstream in(std::string(ENIGMA_EXAMPLES) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open examples/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The start positions of the example key, or one moved by 26: the same
// residues, so the same letters while no carry falls out of step.
enum class start {
  example,
  // The left start up by 26: the left carries into nothing, so every period
  // still repeats and the table path is taken.
  far,
  // The middle start down by 26: negative, it climbs to 26 once before it
  // first carries, so the rotors are stepped for every letter.
  stepping,
};

std::unique_ptr<enigma_machine> example_machine(start kind) {
  auto machine = std::make_unique<enigma_machine>();
  std::string word;
  std::istringstream config(file_contents("enigma_config.ef"));
  read_machine_config(config, *machine, word);
  std::istringstream key(file_contents("enigma_init.ef"));
  read_key(key, *machine);
  if (kind == start::far) machine->start_position[left_slot] += 26;
  if (kind == start::stepping) machine->start_position[middle_slot] -= 26;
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

// Set when a case's starts take the other path than its name says; its
// figure would mislead, so the run fails.
// input is called, not passed as a string, so that each text is only made
// when a benchmark of it runs.
void BM_encipher(benchmark::State& state, start kind, const std::string& (*input)()) {
  const auto machine = example_machine(kind);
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

BENCHMARK_CAPTURE(BM_encipher, prose, start::example, prose);
BENCHMARK_CAPTURE(BM_encipher, word_lines, start::example, word_lines);
BENCHMARK_CAPTURE(BM_encipher, one_line, start::example, one_line);
BENCHMARK_CAPTURE(BM_encipher, prose_far_start, start::far, prose);
BENCHMARK_CAPTURE(BM_encipher, prose_stepping, start::stepping, prose);
BENCHMARK_CAPTURE(BM_encipher, one_line_stepping, start::stepping, one_line);

// Each kind of start must take the path that its cases are named for.
bool starts_take_their_paths() {
  for (const start kind : {start::example, start::far, start::stepping}) {
    const bool table_path = repeats_every_period(example_machine(kind)->start_position);
    if (table_path == (kind == start::stepping)) return false;
  }
  return true;
}

}  // namespace

// BENCHMARK_MAIN's, after a check that the cases time what they say.
int main(int argc, char** argv) {
  if (!starts_take_their_paths()) {
    std::fputs("line_cipher_bench: a case's start takes the other cipher path\n", stderr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
