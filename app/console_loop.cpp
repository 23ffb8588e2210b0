#include "app/console_loop.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Reads what input is at hand into dest, waiting only when there is none,
// and flushing out first so that nothing written is held back meanwhile.
// Returns 0 at the end of input or on a read error.
std::size_t read_available(std::istream& in, std::ostream& out, char* dest,
                           std::size_t room) {
  for (;;) {
    const std::streamsize got = in.readsome(dest, static_cast<std::streamsize>(room));
    if (got > 0) return static_cast<std::size_t>(got);
    if (!in) return 0;
    out.flush();
    if (!out || std::istream::traits_type::eq_int_type(in.peek(), std::istream::traits_type::eof())) {
      return 0;
    }
  }
}

// The number of bytes up to and including the last newline, or 0. Scans
// from the end in slices, so a long run without newlines costs no more
// than memchr over it.
std::size_t through_last_newline(const char* data, std::size_t size) {
  constexpr std::size_t slice = 1024;
  std::size_t end = size;
  while (end > 0) {
    const std::size_t begin = end > slice ? end - slice : 0;
    const char* found = nullptr;
    const char* from = data + begin;
    while (const void* hit = std::memchr(from, '\n', static_cast<std::size_t>(data + end - from))) {
      found = static_cast<const char*>(hit);
      from = found + 1;
    }
    if (found != nullptr) return static_cast<std::size_t>(found - data) + 1;
    end = begin;
  }
  return 0;
}

// Storage for the bytes of lines not yet written. It only grows, and only
// when one line outgrows it; new room is left uninitialised since reads
// fill it.
class line_buffer {
 public:
  explicit line_buffer(std::size_t size)
      : data_(std::make_unique_for_overwrite<char[]>(size)), size_(size) {}

  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

  void grow(std::size_t keep) {
    auto larger = std::make_unique_for_overwrite<char[]>(size_ * 2);
    std::memcpy(larger.get(), data_.get(), keep);
    data_ = std::move(larger);
    size_ *= 2;
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

void write(std::ostream& out, const char* data, std::size_t size) {
  out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

void encipher_lines(line_cipher& cipher, std::istream& in, std::ostream& out,
                    std::size_t block_size) {
  line_buffer buffer(block_size);
  std::size_t held = 0;  // bytes of an unfinished line at the front of buffer

  while (out) {
    if (held == buffer.size()) {
      // A line is enciphered only once it is whole, so all of it is kept.
      try {
        buffer.grow(held);
      } catch (const std::bad_alloc&) {
        in.setstate(std::ios::badbit);
        return;
      }
    }
    const std::size_t got = read_available(in, out, buffer.data() + held, buffer.size() - held);
    if (got == 0) break;

    // Every whole line in the buffer goes at once; enciphering leaves the
    // newlines in place, so the buffer then holds their output.
    const std::size_t fresh_done = through_last_newline(buffer.data() + held, got);
    const std::size_t total = held + got;
    if (fresh_done == 0) {
      held = total;
      continue;
    }
    const std::size_t done = held + fresh_done;
    cipher.encipher({buffer.data(), done});
    write(out, buffer.data(), done);
    held = total - done;
    std::memmove(buffer.data(), buffer.data() + done, held);
  }

  // A last line without a newline counts, unless reading it failed.
  if (held > 0 && !in.bad() && out) {
    cipher.encipher({buffer.data(), held});
    write(out, buffer.data(), held);
    out.put('\n');
  }
}
