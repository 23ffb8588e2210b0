/*
 * Starts a child process with its standard streams redirected, then moves bytes to and from it in
 * a poll loop until it exits. The program constructor opens the ends, forks and execs. After that,
 * sent bytes wait in pending_ and nothing moves until pump, await_output or wait_for_exit is
 * called. Each pump feeds in_ from pending_ and gathers out_ and err_ into result_. An empty
 * unique_fd marks a stream that is finished or was never piped, and the waiting loops test for
 * that. wait_for_exit reaps the child and gives up pid_, so it comes last, except for reading what
 * a terminal still holds.
 */
#include "tests/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace program_runner {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {

// Reads errno, so it must come straight after the failing call, before anything else can change
// it.
[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// The mode 0600 counts only when flags has O_CREAT. Close-on-exec keeps the descriptor out of the
// child unless it is put on 0, 1 or 2 there.
unique_fd open_fd(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw_errno("open");
  return unique_fd(fd);
}

void set_nonblocking(const unique_fd& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) throw_errno("fcntl");
}

// Writes input typed ahead on a descriptor that does not block: with no
// program reading yet, more than the pipe or terminal holds could only wait
// for ever.
void write_ahead(const unique_fd& fd, std::string_view bytes) {
  // A write may take only part of the bytes. With a pipe that holds 65536 bytes, 70000 bytes leave
  // 4464 after the first write, and the next write fails with EAGAIN and throws.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      throw std::length_error("input typed ahead is more than the program's input holds before it reads");
    }
    if (n <= 0) throw_errno("write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A pseudo-terminal: the test types on master, the program reads slave.
struct terminal_ends {
  unique_fd master;
  unique_fd slave;
};

terminal_ends make_terminal(bool raw) {
  unique_fd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) throw_errno("posix_openpt");
  const char* name = ::ptsname(master.get());
  if (name == nullptr) throw_errno("ptsname");
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  unique_fd slave = open_fd(name, O_RDWR | O_NOCTTY);
  // The mode belongs to the terminal, not to this descriptor, so the program's later open of the
  // same name sees it too. Raw mode hands over bytes without waiting for a newline, and Ctrl-D is
  // then an ordinary byte.
  if (raw) {
    termios mode{};
    if (::tcgetattr(slave.get(), &mode) != 0) throw_errno("tcgetattr");
    ::cfmakeraw(&mode);
    if (::tcsetattr(slave.get(), TCSANOW, &mode) != 0) throw_errno("tcsetattr");
  }
  return {std::move(master), std::move(slave)};
}

// The soft limit to set in the child, not above the hard one.
std::optional<rlimit> lowered_limit(int resource, std::optional<rlim_t> wanted) {
  if (!wanted) return std::nullopt;
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) throw_errno("getrlimit");
  // Only the soft limit changes. setrlimit would refuse one above the hard limit, so wanting 8 MiB
  // under a hard limit of 4 MiB gives 4 MiB.
  current.rlim_cur = std::min(*wanted, current.rlim_max);
  return current;
}

// Makes one read of at most 64 KiB. End of file or a real error closes fd, which tells the waiting
// loops that the stream is over; EAGAIN and EINTR leave it open for the next poll.
void drain(unique_fd& fd, std::string& into) {
  std::array<char, 1 << 16> buffer{};
  const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
  if (n > 0) {
    into.append(buffer.data(), static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    fd.reset();
  }
}

}  // namespace

unique_fd::unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// Taking the descriptor out of other before reset closes the old one also makes self-assignment
// harmless: fd_ is already -1 by then, so nothing is closed and the value is put back.
unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
  reset(std::exchange(other.fd_, -1));
  return *this;
}

void unique_fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

pipe_ends make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw_errno("pipe2");
  return {unique_fd(fds[0]), unique_fd(fds[1])};
}

void put_settings(const temp_dir& dir, const settings& files) {
  if (files.config) write_file(dir.path() / "enigma_config.ef", *files.config);
  if (files.key) write_file(dir.path() / "enigma_init.ef", *files.key);
}

program::program(const temp_dir& dir, const run_options& options) : dir_(dir.path()) {
  // A program that stops reading must not kill the test with SIGPIPE; the
  // child gets the default back before exec.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);

  // These belong to the constructor and close when it returns. If the test kept the write end of
  // the output pipe, out_ would never reach its end.
  unique_fd child_in, child_out;
  switch (options.input) {
    case input_from::pipe: {
      pipe_ends p = make_pipe();
      // Must come before write_ahead, which relies on EAGAIN to notice a full pipe. The read end
      // has its own flags and still blocks unless nonblocking_input is set.
      set_nonblocking(p.write);
      write_ahead(p.write, options.typed_ahead);
      if (options.nonblocking_input) set_nonblocking(p.read);
      child_in = std::move(p.read);
      in_ = std::move(p.write);
      break;
    }
    case input_from::file:
      child_in = open_fd(dir_ / input_file_name, O_RDONLY);
      break;
    case input_from::directory:
      child_in = open_fd(dir_, O_RDONLY | O_DIRECTORY);
      break;
    case input_from::terminal: {
      terminal_ends t = make_terminal(options.raw_terminal);
      set_nonblocking(t.master);
      write_ahead(t.master, options.typed_ahead);
      // An open of its own: the test's end is made non-blocking, which
      // must not reach the program's reads.
      child_in = open_fd(::ptsname(t.master.get()), O_RDWR | O_NOCTTY);
      in_ = std::move(t.master);
      terminal_ = std::move(t.slave);
      // Lets unread_terminal_input stop when nothing is left instead of waiting for more typing.
      set_nonblocking(terminal_);
      break;
    }
    case input_from::given:
      break;
  }
  switch (options.output) {
    case output_to::pipe: {
      pipe_ends p = make_pipe();
      child_out = std::move(p.write);
      out_ = std::move(p.read);
      set_nonblocking(out_);
      break;
    }
    case output_to::file:
      output_file_ = dir_ / output_file_name;
      child_out = open_fd(*output_file_, O_WRONLY | O_CREAT | O_TRUNC);
      break;
    case output_to::full_device:
      child_out = open_fd("/dev/full", O_WRONLY);
      break;
    case output_to::closed_pipe:
      child_out = std::move(make_pipe().write);  // the read end is gone already
      break;
    case output_to::given:
      break;
  }
  pipe_ends err = make_pipe();
  err_ = std::move(err.read);
  set_nonblocking(err_);

  // Everything the child needs is made before fork; after it, the child
  // calls only async-signal-safe functions.
  const std::string binary = ENIGMA_BINARY;
  std::vector<std::string> args{binary};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // argv points into the strings of args, so args must not change from here until exec.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir_name = dir_.string();
  const std::optional<rlimit> address_space = lowered_limit(RLIMIT_AS, options.address_space_limit);
  const std::optional<rlimit> file_size = lowered_limit(RLIMIT_FSIZE, options.file_size_limit);
  // Given descriptors are passed as plain numbers, so the caller's are never closed here.
  const std::array<int, 3> child_fds{options.input == input_from::given ? options.input_fd : child_in.get(),
                                     options.output == output_to::given ? options.output_fd : child_out.get(),
                                     err.write.get()};

  pid_ = ::fork();
  if (pid_ < 0) throw_errno("fork");
  if (pid_ == 0) {
    // Status 127 marks a child that failed before the program ran. _exit skips the exit handlers
    // and stream buffers copied from the test process.
    if (::chdir(dir_name.c_str()) != 0) ::_exit(127);
    for (int target = 0; target < 3; ++target) {
      const int fd = child_fds[static_cast<std::size_t>(target)];
      // dup2 gives a copy without close-on-exec, but does nothing when both numbers are equal, so
      // in that case the flag is cleared by hand.
      const int done = fd == target ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, target);
      if (done < 0) ::_exit(127);
    }
    if (address_space && ::setrlimit(RLIMIT_AS, &*address_space) != 0) ::_exit(127);
    if (file_size && ::setrlimit(RLIMIT_FSIZE, &*file_size) != 0) ::_exit(127);
    struct sigaction deflt {};
    // An ignored signal stays ignored across exec, so SIGPIPE needs its default back. SIGXFSZ
    // below uses the same rule the other way: it stays ignored, and a write past the limit fails
    // with an error instead of killing the program.
    deflt.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &deflt, nullptr);
    if (file_size) ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::execve(binary.c_str(), argv.data(), environ);
    ::_exit(127);
  }
}

program::~program() {
  // True only while the child has not been reaped. The wait after the kill keeps it from staying
  // behind as a zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

// Later sizes given to await_output, and the out of a piped run's final result, count only from
// this point on.
std::string program::take_output() { return std::exchange(result_.out, {}); }

bool program::await_output(std::size_t size, steady_clock::duration timeout) {
  // Also stops when the output closes, so a program that ends early gives false at once rather
  // than after the whole timeout.
  pump_until(steady_clock::now() + timeout, [&] { return result_.out.size() >= size || !out_; });
  return result_.out.size() >= size;
}

bool program::await_sleeping(steady_clock::duration timeout) const {
  const auto deadline = steady_clock::now() + timeout;
  const fs::path stat = fs::path("/proc") / std::to_string(pid_) / "stat";
  while (steady_clock::now() < deadline) {
    const std::string fields = read_file(stat);
    // The state follows the command name, which is in parentheses.
    const std::size_t close = fields.rfind(')');
    // In "42 (a) b) S 1" the last ')' ends the name, and the state is two characters after it.
    // Searching from the front would stop inside the name.
    if (close != std::string::npos && close + 2 < fields.size() && fields[close + 2] == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  return false;
}

run_result program::wait_for_exit(steady_clock::duration timeout) {
  const auto deadline = steady_clock::now() + timeout;
  // The output pipes reach their end when the program has exited.
  pump_until(deadline, [&] { return !out_ && !err_; });
  int status = 0;
  pid_t done = 0;
  // waitpid runs before the deadline is checked, so a program that has already ended is reaped
  // normally even when the time is used up.
  while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    result_.timed_out = true;
  }
  // The number may be reused once the child is reaped, so the destructor must not signal it.
  pid_ = -1;
  if (WIFEXITED(status)) result_.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  // File output bypasses the pipes, so it is read back only now that the program can write no
  // more.
  if (output_file_) result_.out = read_file(*output_file_);
  return result_;
}

std::string program::unread_terminal_input() const {
  std::string unread;
  std::array<char, 4096> buffer{};
  ssize_t n = 0;
  // Ends on an error such as EAGAIN when the terminal is empty, or on a read of no bytes, which is
  // what a typed Ctrl-D at the start of a line gives.
  while ((n = ::read(terminal_.get(), buffer.data(), buffer.size())) > 0) {
    unread.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return unread;
}

template <class Done>
void program::pump_until(steady_clock::time_point deadline, Done done) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return;
    // The division into milliseconds rounds down, so one is added to avoid waking just short of
    // the deadline. With 30 ms left it waits up to 31, with 250 left up to 100, and then tests
    // done again.
    pump(std::min(left + std::chrono::milliseconds{1}, std::chrono::milliseconds{100}));
  }
}

void program::pump(std::chrono::milliseconds timeout) {
  // Input closes only at the start of a pump that finds pending_ empty, so the last bytes are
  // written before the program sees the end.
  if (in_ && pending_.empty() && close_input_) in_.reset();
  std::array<pollfd, 3> fds{};
  nfds_t count = 0;
  const auto watch = [&](const unique_fd& fd, short events) {
    if (fd) fds[count++] = pollfd{fd.get(), events, 0};
  };
  // An idle pipe is nearly always writable, so watching it with nothing to send would make poll
  // return at once and the loop spin.
  if (!pending_.empty()) watch(in_, POLLOUT);
  watch(out_, POLLIN);
  watch(err_, POLLIN);
  if (::poll(fds.data(), count, static_cast<int>(timeout.count())) <= 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == in_.get()) {
      write_pending();
    } else if (fds[i].fd == out_.get()) {
      drain(out_, result_.out);
    } else {
      drain(err_, result_.err);
    }
  }
}

void program::write_pending() {
  const ssize_t n = ::write(in_.get(), pending_.data(), std::min<std::size_t>(pending_.size(), 1 << 16));
  if (n > 0) {
    // A short write keeps the rest in pending_ for the next pump.
    pending_.erase(0, static_cast<std::size_t>(n));
  } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
    // The program stopped reading; what is left can never arrive.
    pending_.clear();
    in_.reset();
  }
}

run_result run_enigma(const settings& files, std::string_view input, const run_options& options) {
  // Declared before running, so the directory is destroyed after the program in it.
  const temp_dir dir;
  put_settings(dir, files);
  if (options.input == input_from::file) {
    const fs::path path = dir.path() / input_file_name;
    write_file(path, input);
    // Only ever extends the file; the default of 0 leaves it at the size of input.
    if (options.input_file_size > input.size()) fs::resize_file(path, options.input_file_size);
  }
  program running(dir, options);
  if (options.input == input_from::pipe || options.input == input_from::terminal) running.send(input);
  running.close_input();
  return running.wait_for_exit(run_timeout);
}

}  // namespace program_runner
