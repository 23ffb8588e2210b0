#ifndef ENIGMA_APP_CONSOLE_INPUT_H_
#define ENIGMA_APP_CONSOLE_INPUT_H_

#include <cstddef>
#include <span>

// Standard input as the device gives it: every read is one read(2) of the
// file descriptor. A terminal's end of input is a read that returns no
// bytes, also with more typed behind it, and a stream buffer that reads on
// to fill itself would pass over it.
//
// The descriptor must stay open while this lives; it is not closed here.
class console_input {
 public:
  explicit console_input(int fd) : fd_(fd) {}
  console_input(const console_input&) = delete;
  console_input& operator=(const console_input&) = delete;

  // Whether a read now would wait for input to arrive.
  bool would_wait() const;

  // One read of at most buffer.size() bytes. Returns the count, or 0 at
  // the end of input and on a read error, after which failed() is true.
  std::size_t read(std::span<char> buffer);

  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

#endif  // ENIGMA_APP_CONSOLE_INPUT_H_
