#include <unistd.h>

#include <iostream>

#include "app/console_input.h"
#include "app/console_loop.h"
#include "machine/enigma_machine.h"
#include "machine/line_cipher.h"

namespace {

// "请输入要解码/加密的字符串（无限个，按Ctrl+Z终止）：" and a newline, in GBK.
// Kept as bytes so that the encoding of this source file cannot change them.
constexpr char prompt[] =
    "\xc7\xeb\xca\xe4\xc8\xeb\xd2\xaa\xbd\xe2\xc2\xeb/\xbc\xd3\xc3\xdc"
    "\xb5\xc4\xd7\xd6\xb7\xfb\xb4\xae\xa3\xa8\xce\xde\xcf\xde\xb8\xf6"
    "\xa3\xac\xb0\xb4"
    "Ctrl+Z"
    "\xd6\xd5\xd6\xb9\xa3\xa9\xa3\xba\n";
static_assert(sizeof prompt - 1 == 52);

}  // namespace

void enigma_machine::run() {
  // Output gets a buffer of its own, flushed by the loop only before a read
  // that would wait, so piped input is written in large blocks.
  std::ios::sync_with_stdio(false);

  load_settings();
  std::cout.write(prompt, sizeof prompt - 1);

  line_cipher cipher(*this);
  // Standard input is read past cin, whose buffer would hide a terminal's
  // end of input; cin's state still carries a read error to main.
  console_input input(STDIN_FILENO);
  encipher_lines(cipher, input, std::cout);
  if (input.failed()) std::cin.setstate(std::ios::badbit);
}
