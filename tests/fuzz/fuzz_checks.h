#ifndef ENIGMA_TESTS_FUZZ_FUZZ_CHECKS_H_
#define ENIGMA_TESTS_FUZZ_FUZZ_CHECKS_H_

// What the libFuzzer targets check for any input, however malformed: the
// settings readers load a machine configuration and a key, then line_cipher
// enciphers lines of text with them, one line at a time and through the
// console loop that run uses.
//
// Input layout: CONFIG "\n%%\n" KEY "\n%%\n" TEXT
//   The input is cut at its first two occurrences of the four bytes
//   "\n%%\n". CONFIG is read as "enigma_config.ef", KEY as "enigma_init.ef",
//   and TEXT is split into lines at '\n' the way std::getline does it (no
//   trailing empty line; a last line without '\n' counts). With only one
//   separator there is no text; with none the whole input is the
//   configuration and the key file is missing, which the reader sees as a
//   stream that starts failed. Text may contain the separator again. A
//   separator rather than a length prefix keeps the corpus readable and lets
//   ordinary byte mutations keep the three parts apart; the separator's own
//   '\n' is not part of the settings, so a part can end without a line end.

#include <optional>
#include <string>
#include <string_view>

namespace fuzz_checks {

// The three parts of an input. They are views of its bytes, which must
// outlive them; so the parts are neither copied nor moved, nor cut from a
// temporary string.
class fuzz_input {
 public:
  explicit fuzz_input(std::string_view data);
  explicit fuzz_input(const std::string&& data) = delete;
  fuzz_input(const fuzz_input&) = delete;
  fuzz_input& operator=(const fuzz_input&) = delete;

  std::string_view config() const { return config_; }
  // nullopt: the key file is missing.
  const std::optional<std::string_view>& key() const { return key_; }
  std::string_view text() const { return text_; }

 private:
  std::string_view config_;
  std::optional<std::string_view> key_;
  std::string_view text_;
};

// Loads the settings of input, checks the machine they give, then enciphers
// text with it, checking every line and the console loop over the whole
// text. Aborts with a message on stderr at the first check that fails.
void check_settings_and_text(const fuzz_input& input, std::string_view text);

}  // namespace fuzz_checks

#endif  // ENIGMA_TESTS_FUZZ_FUZZ_CHECKS_H_
