#ifndef ENIGMA_TESTS_PROGRAM_RUNNER_H_
#define ENIGMA_TESTS_PROGRAM_RUNNER_H_

// Runs the built program as a user would: in a directory of its own, with
// standard input and output on pipes, files, devices or a terminal, and
// collects what it writes and how it ends.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace program_runner {

using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

// "请输入要解码/加密的字符串（无限个，按Ctrl+Z终止）：" and a newline, in GBK.
inline constexpr std::string_view prompt =
    "\xc7\xeb\xca\xe4\xc8\xeb\xd2\xaa\xbd\xe2\xc2\xeb\x2f\xbc\xd3\xc3\xdc"
    "\xb5\xc4\xd7\xd6\xb7\xfb\xb4\xae\xa3\xa8\xce\xde\xcf\xde\xb8\xf6\xa3"
    "\xac\xb0\xb4\x43\x74\x72\x6c\x2b\x5a\xd6\xd5\xd6\xb9\xa3\xa9\xa3\xba\x0a";
static_assert(prompt.size() == 52);

// Generous, since sanitizer builds start slowly; a passing run takes
// milliseconds.
inline constexpr auto run_timeout = std::chrono::seconds{20};
inline constexpr auto reply_timeout = std::chrono::seconds{10};

// A file descriptor, closed with its owner.
class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept;
  unique_fd& operator=(unique_fd&& other) noexcept;
  ~unique_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct pipe_ends {
  unique_fd read;
  unique_fd write;
};

// Close-on-exec, so a child holds only the ends put on its 0, 1 and 2.
pipe_ends make_pipe();

// Settings files to put in the working directory; an empty optional leaves
// that file out.
struct settings {
  std::optional<std::string> config;  // enigma_config.ef
  std::optional<std::string> key;     // enigma_init.ef
};

// Writes the settings files into dir.
void put_settings(const temp_dir& dir, const settings& files);

enum class input_from {
  pipe,
  file,       // the file input_file_name in the directory
  directory,  // reading it fails
  terminal,   // a pseudo-terminal, canonical unless raw_terminal
  given,      // input_fd
};
enum class output_to { pipe, file, full_device, closed_pipe, given };

inline constexpr std::string_view input_file_name = "stdin.bin";
inline constexpr std::string_view output_file_name = "stdout.bin";

struct run_options {
  input_from input = input_from::pipe;
  output_to output = output_to::pipe;
  int input_fd = -1;   // with input_from::given; stays the caller's
  int output_fd = -1;  // with output_to::given; stays the caller's
  // Written to a pipe or a terminal before the program starts, as input
  // typed ahead. It must fit in what the input holds unread, 64 KiB for a
  // pipe and less for a terminal; more throws std::length_error.
  std::string typed_ahead;
  bool nonblocking_input = false;  // O_NONBLOCK on the program's end of the pipe
  bool raw_terminal = false;
  // With input from a file: the file is extended to this size with NUL
  // bytes, as a hole, so a huge input costs the test no memory.
  std::uint64_t input_file_size = 0;
  std::optional<rlim_t> address_space_limit;
  // Writes past this size fail as on a full disk (SIGXFSZ is ignored).
  std::optional<rlim_t> file_size_limit;
  std::vector<std::string> arguments;
};

struct run_result {
  std::string out;  // all of standard output, prompt included
  std::string err;
  int exit_status = -1;  // -1 unless the program exited by itself
  int signal = 0;        // the signal that ended it, or 0
  bool timed_out = false;
};

// The program running in a directory. Input is fed and output collected
// together through poll, so neither side can block the other; a program
// still running when this is destroyed is killed. The directory must
// outlive it.
class program {
 public:
  program(const temp_dir& dir, const run_options& options);
  program(const program&) = delete;
  program& operator=(const program&) = delete;
  ~program();

  pid_t pid() const { return pid_; }

  void send(std::string_view bytes) { pending_ += bytes; }
  std::size_t unsent() const { return pending_.size(); }
  // Closes standard input (a terminal's other side) once everything sent
  // has been written.
  void close_input() { close_input_ = true; }

  const std::string& out() const { return result_.out; }
  bool output_open() const { return static_cast<bool>(out_); }
  // Hands over the output collected so far and forgets it.
  std::string take_output();

  // Feeds input and collects output for one wait of at most timeout.
  void pump(std::chrono::milliseconds timeout);
  // Waits until standard output holds at least size bytes.
  bool await_output(std::size_t size, std::chrono::steady_clock::duration timeout);
  // Waits until the program sleeps, which after its last output means it
  // waits in a read.
  bool await_sleeping(std::chrono::steady_clock::duration timeout) const;

  // Waits for the program to end by itself; kills it after the timeout.
  run_result wait_for_exit(std::chrono::steady_clock::duration timeout);

  // What the program left unread on its terminal.
  std::string unread_terminal_input() const;

 private:
  template <class Done>
  void pump_until(std::chrono::steady_clock::time_point deadline, Done done);
  void write_pending();

  std::filesystem::path dir_;
  std::optional<std::filesystem::path> output_file_;
  pid_t pid_ = -1;
  unique_fd in_, out_, err_;
  unique_fd terminal_;  // the program's side of a terminal, kept to read what it left
  std::string pending_;
  bool close_input_ = false;
  run_result result_;
};

// One whole run: settings in a fresh directory, the input, the end of input.
run_result run_enigma(const settings& files, std::string_view input, const run_options& options = {});

}  // namespace program_runner

#endif  // ENIGMA_TESTS_PROGRAM_RUNNER_H_
