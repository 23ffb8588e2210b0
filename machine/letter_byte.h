#ifndef ENIGMA_MACHINE_LETTER_BYTE_H_
#define ENIGMA_MACHINE_LETTER_BYTE_H_

// The base a letter byte's index is counted from, 'a' or 'A', or 0 for a
// byte that is no ASCII letter. Bytes are classified one at a time, so a
// byte inside a multi-byte character counts as a letter too.
constexpr unsigned letter_base(unsigned char b) {
  if (b >= 'a' && b <= 'z') return 'a';
  if (b >= 'A' && b <= 'Z') return 'A';
  return 0;
}

#endif  // ENIGMA_MACHINE_LETTER_BYTE_H_
