#include "app/console_loop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Reads what input is at hand into dest, waiting only when there is none,
// and flushing out first so that nothing written is held back meanwhile.
// Returns 0 at the end of input or on a read error.
std::size_t read_available(std::istream& in, std::ostream& out, char* dest,
                           std::size_t room) {
  const std::streamsize got = in.readsome(dest, static_cast<std::streamsize>(room));
  if (got > 0) return static_cast<std::size_t>(got);
  if (!in) return 0;
  out.flush();
  // Waits for one byte; a stream that never tells what it holds (one
  // synchronised with C stdio, say) is still read, byte by byte.
  if (!out || !in.get(*dest)) return 0;
  return 1;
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
// when one line outgrows it. Growing in place by realloc lets the C library
// move whole pages instead of copying a long line again and again.
class line_buffer {
 public:
  explicit line_buffer(std::size_t size) : data_(allocate(size)), size_(size) {}

  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

  // Doubles the size, keeping the contents; throws std::bad_alloc and
  // keeps the old storage when there is no room.
  void grow() {
    void* larger = std::realloc(data_.get(), size_ * 2);
    if (larger == nullptr) throw std::bad_alloc();
    static_cast<void>(data_.release());
    data_.reset(static_cast<char*>(larger));
    size_ *= 2;
  }

 private:
  struct release_memory {
    void operator()(char* p) const { std::free(p); }
  };

  static char* allocate(std::size_t size) {
    void* p = std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<char*>(p);
  }

  std::unique_ptr<char, release_memory> data_;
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
  line_cipher::progress line = cipher.start_of_line();

  while (out) {
    if (held == buffer.size()) {
      // A line is written only once it is whole, so all of it is kept.
      try {
        buffer.grow();
      } catch (const std::bad_alloc&) {
        in.setstate(std::ios::badbit);
        return;
      }
    }
    // At most a block at a time, so that what was read is still in cache
    // when it is enciphered.
    char* const fresh = buffer.data() + held;
    const std::size_t got = read_available(in, out, fresh, std::min(buffer.size() - held, block_size));
    if (got == 0) break;
    cipher.encipher({fresh, got}, line);

    // Enciphering leaves the newlines in place, so the buffer now holds the
    // output of every line that ended in it.
    const std::size_t total = held + got;
    const std::size_t fresh_done = through_last_newline(fresh, got);
    if (fresh_done == 0) {
      held = total;
      continue;
    }
    const std::size_t done = held + fresh_done;
    write(out, buffer.data(), done);
    held = total - done;
    std::memmove(buffer.data(), buffer.data() + done, held);
  }

  // A last line without a newline counts, unless reading it failed.
  if (held > 0 && !in.bad() && out) {
    write(out, buffer.data(), held);
    out.put('\n');
  }
}
