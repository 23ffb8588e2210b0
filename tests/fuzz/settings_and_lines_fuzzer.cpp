// libFuzzer target for the settings readers and the per-line routine: the
// input goes through the checks of tests/fuzz/fuzz_checks.h, its text as it
// is.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz_checks::fuzz_input input{std::string_view{reinterpret_cast<const char*>(data), size}};
  fuzz_checks::check_settings_and_text(input, input.text());
  return 0;
}
