#include "app/console_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

bool console_input::would_wait() const {
  pollfd ready{fd_, POLLIN, 0};
  // Any event, a hang-up or an error too, means a read returns at once. A
  // failed poll says nothing, so counts as waiting: the flush it causes
  // costs only time.
  return ::poll(&ready, 1, 0) != 1;
}

std::size_t console_input::read(std::span<char> buffer) {
  while (true) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // EAGAIN on an O_NONBLOCK descriptor too: the input is not there, and
    // the loop would only spin on it.
    failed_ = true;
    return 0;
  }
}
