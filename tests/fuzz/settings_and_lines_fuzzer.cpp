// libFuzzer target for the settings readers and for lines of every length
// up to what run_fuzzer.sh's -max_len leaves for the text: the input's text
// goes through the checks of tests/fuzz/fuzz_checks.h as it is. Lines longer
// than the 26^3 letters after which the rotor positions repeat are the
// long_lines_fuzzer's, since tabulating a whole period takes far longer
// than any other input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_checks::fuzz_input input{std::string_view{reinterpret_cast<const char*>(data), size}};
  fuzz_checks::check_settings_and_text(input, input.text());
  return 0;
}
