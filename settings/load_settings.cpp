#include <fstream>
#include <string>

#include "settings/readers.h"

// Both files go through one stream: a successful open clears whatever the
// first file left, a failed one leaves the stream failed, so every read from
// a missing file does nothing and its fields keep their zero values.
void enigma_machine::load_settings() {
  std::ifstream in;
  std::string word;

  in.open("enigma_config.ef");
  read_machine_config(in, *this, word);
  in.close();

  in.open("enigma_init.ef");
  read_key(in, *this);
  in.close();
}
