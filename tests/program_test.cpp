// End-to-end tests: run the built program in a fresh directory with given
// settings files and standard input, and look at what it writes and how it
// exits.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace std::string_view_literals;
using std::chrono::steady_clock;

#ifdef ENIGMA_SANITIZED
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

// Generous, since sanitizer builds start slowly; a passing run takes
// milliseconds.
constexpr auto run_timeout = std::chrono::seconds{20};
constexpr auto reply_timeout = std::chrono::seconds{10};

// "请输入要解码/加密的字符串（无限个，按Ctrl+Z终止）：" and a newline, in GBK.
constexpr std::string_view prompt =
    "\xc7\xeb\xca\xe4\xc8\xeb\xd2\xaa\xbd\xe2\xc2\xeb\x2f\xbc\xd3\xc3\xdc"
    "\xb5\xc4\xd7\xd6\xb7\xfb\xb4\xae\xa3\xa8\xce\xde\xcf\xde\xb8\xf6\xa3"
    "\xac\xb0\xb4\x43\x74\x72\x6c\x2b\x5a\xd6\xd5\xd6\xb9\xa3\xa9\xa3\xba\x0a";
static_assert(prompt.size() == 52);

[[noreturn]] void throw_errno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~unique_fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct pipe_ends {
  unique_fd read;
  unique_fd write;
};

// Close-on-exec, so the child holds only the ends put on its 0, 1 and 2.
pipe_ends make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw_errno("pipe2");
  return {unique_fd(fds[0]), unique_fd(fds[1])};
}

unique_fd open_fd(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw_errno("open");
  return unique_fd(fd);
}

void set_nonblocking(const unique_fd& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) throw_errno("fcntl");
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Settings files to put in the working directory; an empty optional leaves
// that file out.
struct settings {
  std::optional<std::string> config;  // enigma_config.ef
  std::optional<std::string> key;     // enigma_init.ef
};

// The soft limit to set in the child, not above the hard one.
std::optional<rlimit> lowered_limit(int resource, std::optional<rlim_t> wanted) {
  if (!wanted) return std::nullopt;
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) throw_errno("getrlimit");
  current.rlim_cur = std::min(*wanted, current.rlim_max);
  return current;
}

class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "enigma-program-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw_errno("mkdtemp");
    path_ = pattern;
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  ~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }

  const fs::path& path() const { return path_; }

  void put(const settings& files) const {
    if (files.config) write_file(path_ / "enigma_config.ef", *files.config);
    if (files.key) write_file(path_ / "enigma_init.ef", *files.key);
  }

 private:
  fs::path path_;
};

enum class input_from { pipe, file, directory };
enum class output_to { pipe, file, full_device, closed_pipe };

struct run_options {
  input_from input = input_from::pipe;
  output_to output = output_to::pipe;
  // With input from a file: the file is extended to this size with NUL
  // bytes, as a hole, so a huge line costs the test no memory.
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

constexpr std::string_view input_file_name = "stdin.bin";
constexpr std::string_view output_file_name = "stdout.bin";

// The program running in a directory. Input is fed and output collected
// together through poll, so neither side can block the other; a program
// still running when this is destroyed is killed.
class program {
 public:
  program(const temp_dir& dir, const run_options& options) : dir_(dir.path()) {
    // A program that stops reading must not kill the test with SIGPIPE;
    // the child gets the default back before exec.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    unique_fd child_in, child_out;
    switch (options.input) {
      case input_from::pipe: {
        pipe_ends p = make_pipe();
        child_in = std::move(p.read);
        in_ = std::move(p.write);
        set_nonblocking(in_);
        break;
      }
      case input_from::file:
        child_in = open_fd(dir_ / input_file_name, O_RDONLY);
        break;
      case input_from::directory:
        child_in = open_fd(dir_, O_RDONLY | O_DIRECTORY);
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
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir_name = dir_.string();
    const std::optional<rlimit> address_space = lowered_limit(RLIMIT_AS, options.address_space_limit);
    const std::optional<rlimit> file_size = lowered_limit(RLIMIT_FSIZE, options.file_size_limit);
    const std::array<int, 3> child_fds{child_in.get(), child_out.get(), err.write.get()};

    pid_ = ::fork();
    if (pid_ < 0) throw_errno("fork");
    if (pid_ == 0) {
      if (::chdir(dir_name.c_str()) != 0) ::_exit(127);
      for (int target = 0; target < 3; ++target) {
        const int fd = child_fds[static_cast<std::size_t>(target)];
        const int done = fd == target ? ::fcntl(fd, F_SETFD, 0) : ::dup2(fd, target);
        if (done < 0) ::_exit(127);
      }
      if (address_space && ::setrlimit(RLIMIT_AS, &*address_space) != 0) ::_exit(127);
      if (file_size && ::setrlimit(RLIMIT_FSIZE, &*file_size) != 0) ::_exit(127);
      struct sigaction deflt {};
      deflt.sa_handler = SIG_DFL;
      ::sigaction(SIGPIPE, &deflt, nullptr);
      if (file_size) ::sigaction(SIGXFSZ, &ignore, nullptr);
      ::execve(binary.c_str(), argv.data(), environ);
      ::_exit(127);
    }
  }

  program(const program&) = delete;
  program& operator=(const program&) = delete;

  ~program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  void send(std::string_view bytes) { pending_ += bytes; }
  // Closes standard input once everything sent has been written.
  void close_input() { close_input_ = true; }

  const std::string& out() const { return result_.out; }

  // Waits until standard output holds at least size bytes.
  bool await_output(std::size_t size, steady_clock::duration timeout) {
    pump_until(steady_clock::now() + timeout,
               [&] { return result_.out.size() >= size || !out_; });
    return result_.out.size() >= size;
  }

  // Waits for the program to end by itself; kills it after the timeout.
  run_result wait_for_exit(steady_clock::duration timeout) {
    const auto deadline = steady_clock::now() + timeout;
    // Both output pipes reach their end when the program has exited.
    pump_until(deadline, [&] { return !out_ && !err_; });
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    if (done == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      result_.timed_out = true;
    }
    pid_ = -1;
    if (WIFEXITED(status)) result_.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
    if (output_file_) result_.out = read_file(*output_file_);
    return result_;
  }

 private:
  template <class Done>
  void pump_until(steady_clock::time_point deadline, Done done) {
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
      if (left.count() <= 0) return;
      pump(static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count() + 1, 100)));
    }
  }

  void pump(int timeout_ms) {
    if (in_ && pending_.empty() && close_input_) in_.reset();
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    const auto watch = [&](const unique_fd& fd, short events) {
      if (fd) fds[count++] = pollfd{fd.get(), events, 0};
    };
    if (!pending_.empty()) watch(in_, POLLOUT);
    watch(out_, POLLIN);
    watch(err_, POLLIN);
    if (::poll(fds.data(), count, timeout_ms) <= 0) return;
    for (std::size_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_.get()) {
        write_pending();
      } else {
        drain(fds[i].fd == out_.get() ? out_ : err_, fds[i].fd == out_.get() ? result_.out : result_.err);
      }
    }
  }

  void write_pending() {
    const ssize_t n = ::write(in_.get(), pending_.data(), std::min<std::size_t>(pending_.size(), 1 << 16));
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      // The program stopped reading; what is left can never arrive.
      pending_.clear();
      in_.reset();
    }
  }

  static void drain(unique_fd& fd, std::string& into) {
    std::array<char, 1 << 16> buffer{};
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      fd.reset();
    }
  }

  fs::path dir_;
  std::optional<fs::path> output_file_;
  pid_t pid_ = -1;
  unique_fd in_, out_, err_;
  std::string pending_;
  bool close_input_ = false;
  run_result result_;
};

// One whole run: settings in a fresh directory, the input, the end of input.
run_result run_enigma(const settings& files, std::string_view input, const run_options& options = {}) {
  const temp_dir dir;
  dir.put(files);
  if (options.input == input_from::file) {
    const fs::path path = dir.path() / input_file_name;
    write_file(path, input);
    if (options.input_file_size > input.size()) fs::resize_file(path, options.input_file_size);
  }
  program running(dir, options);
  if (options.input == input_from::pipe) running.send(input);
  running.close_input();
  return running.wait_for_exit(run_timeout);
}

// What every run must show, whatever its outcome.
void expect_clean(const run_result& result) {
  EXPECT_FALSE(result.timed_out) << "the program did not end in time";
  EXPECT_EQ(result.err, "") << "nothing may reach standard error";
}

void expect_success(const run_result& result, std::string_view expected_lines) {
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, std::string(prompt) + std::string(expected_lines));
}

// Output lines only, for a run known to start with the prompt.
std::string after_prompt(const run_result& result) {
  EXPECT_TRUE(result.out.starts_with(prompt));
  return result.out.substr(std::min(result.out.size(), prompt.size()));
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_letter(char c) { return is_lower(c) || is_upper(c); }
int letter_index(char c) { return is_lower(c) ? c - 'a' : c - 'A'; }
char letter_like(char model, std::int64_t index) {
  return static_cast<char>((is_lower(model) ? 'a' : 'A') + index);
}

std::string letters_of(std::string_view line) {
  std::string letters;
  std::copy_if(line.begin(), line.end(), std::back_inserter(letters), is_letter);
  return letters;
}

char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return lower(c); });
  return text;
}

std::string example_file(std::string_view name) {
  return read_file(fs::path(ENIGMA_EXAMPLES) / name);
}

settings example_settings() {
  return {example_file("enigma_config.ef"), example_file("enigma_init.ef")};
}

// Rotor 1 wires every letter to itself, rotor 2 shifts every letter by one;
// the reflector swaps neighbours: a with b, c with d, and so on.
constexpr std::string_view simple_config =
    "badcfehgjilknmporqtsvuxwzy\n2\n"
    "abcdefghijklmnopqrstuvwxyz\n"
    "bcdefghijklmnopqrstuvwxyza\n";

struct start_positions {
  std::int64_t left, middle, right;
};

std::int64_t mod26(std::int64_t v) { return (v % 26 + 26) % 26; }

// Rotor 1 in all three slots and at most one plug pair. A rotor with the
// identity wiring only adds its position on the way in and takes it off on
// the way back, so letter x becomes plug((reflector[(plug(x) + s) mod 26] - s)
// mod 26) with s the sum of the three positions after the letter's step.
std::string identity_rotors_output(std::string_view input, start_positions start, std::string_view plug_pair) {
  const auto plug = [plug_pair](std::int64_t x) {
    if (plug_pair.size() != 2) return x;
    const std::int64_t a = plug_pair[0] - 'a', b = plug_pair[1] - 'a';
    return x == a ? b : x == b ? a : x;
  };
  std::string out;
  for (const std::string& line : split_lines(input)) {
    start_positions p = start;
    for (const char c : line) {
      if (!is_letter(c)) {
        out += c;
        continue;
      }
      // Odometer: a position carries only on reaching exactly 26.
      if (++p.right == 26) {
        p.right = 0;
        if (++p.middle == 26) {
          p.middle = 0;
          if (++p.left == 26) p.left = 0;
        }
      }
      const std::int64_t s = p.left + p.middle + p.right;
      const std::int64_t reflected = mod26(plug(letter_index(c)) + s) ^ 1;
      out += letter_like(c, plug(mod26(reflected - s)));
    }
    out += '\n';
  }
  return out;
}

std::string simple_key(start_positions start, std::string_view plug_pair) {
  std::string key = plug_pair.empty() ? "0\n" : "1 " + std::string(plug_pair) + "\n";
  return key + "1 1 1\n" + std::to_string(start.left) + " " + std::to_string(start.middle) + " " +
         std::to_string(start.right) + "\n";
}

// Every byte that is neither a letter nor the newline.
std::string non_letter_bytes() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (!is_letter(c) && c != '\n') bytes += c;
  }
  return bytes;
}

// Deterministic text of many lines: short and long ones, letters of both
// cases mixed with other bytes, a line longer than the 17,576 letters after
// which positions from 0 to 25 repeat, one much longer than a 64 KiB block,
// and a last line without a newline.
std::string varied_input() {
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % bound;
  };
  constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.;-";
  const auto random_line = [&](std::size_t length, std::size_t choices) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += alphabet[next(static_cast<std::uint32_t>(choices))];
    return line + '\n';
  };
  std::string text = "abcxyz\nThe Quick Brown Fox Jumps Over The Lazy Dog\nAZaz\n\n";
  text += random_line(17576 + 700, 52);
  for (int i = 0; i < 2000; ++i) text += random_line(next(90), alphabet.size());
  text += random_line(150000, alphabet.size());
  text += "Final line";
  return text;
}

// ---------------------------------------------------------------------------

TEST(program_prompt, comes_first_with_pipes_and_with_files) {
  const settings none;
  struct redirect {
    const char* name;
    input_from input;
    output_to output;
  };
  const redirect redirects[] = {
      {"pipes", input_from::pipe, output_to::pipe},
      {"files", input_from::file, output_to::file},
      {"file in, pipe out", input_from::file, output_to::pipe},
      {"pipe in, file out", input_from::pipe, output_to::file},
  };
  for (const redirect& r : redirects) {
    SCOPED_TRACE(r.name);
    run_options options;
    options.input = r.input;
    options.output = r.output;
    expect_success(run_enigma(none, "abc\n", options), "zyx\n");
    expect_success(run_enigma(none, "", options), "");
  }
}

TEST(program_prompt, arguments_are_ignored) {
  run_options options;
  options.arguments = {"--help", "-v", "enigma_config.ef"};
  expect_success(run_enigma({}, "abc\n", options), "zyx\n");
}

// Without settings files every rotor number is 0, whose wiring is all
// zeros: each letter becomes (0 - right position) mod 26, and the right
// position is 1 at a line's first letter, 2 at its second, and so on.
TEST(program_lines, bytes_with_rotor_numbers_zero) {
  struct line_case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const line_case cases[] = {
      {"no input", "", ""},
      {"empty line", "\n", "\n"},
      {"empty line between lines", "ab\n\nab\n", "zy\n\nzy\n"},
      {"last line without newline", "abc", "zyx\n"},
      {"same line twice", "abc\nabc\n", "zyx\nzyx\n"},
      {"digits, blanks, punctuation", "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n",
       "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\n"},
      {"non-letters do not step", "a1 b,c\n", "z1 y,x\n"},
      {"case kept", "AbC\naBc\n", "ZyX\nzYx\n"},
      {"carriage return", "ab\r\n", "zy\r\n"},
      {"NUL and tab", "a\0b\tc\n"s, "z\0y\tx\n"s},
      {"every non-letter byte", non_letter_bytes() + "\n", non_letter_bytes() + "\n"},
      {"GBK trail byte that is a letter", "a\xb0" "A" "b\x81" "z\n", "z\xb0" "Y" "x\x81" "w\n"},
      {"GBK trail byte that is no letter", "\xc4\xe3" "a\xba\xc3\n", "\xc4\xe3" "z\xba\xc3\n"},
      {"right position wraps after 26 letters", "abcdefghijklmnopqrstuvwxyzAB\n",
       "zyxwvutsrqponmlkjihgfedcbaZY\n"},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_success(run_enigma({}, c.input), c.expected);
  }
}

// Results worked out by hand for the simple wirings.
TEST(program_lines, hand_worked_results) {
  struct worked_case {
    const char* name;
    std::string key;
    std::string input;
    std::string expected;
  };
  const worked_case cases[] = {
      // Positions 0 0 1: a and z swap, and so do b and c.
      {"identity rotors", "0 1 1 1 0 0 0", "a\nz\nB\nc\n", "z\na\nC\nb\n"},
      // Rotor 2, 1, 2; plug pair a-c; positions 0 25 25 at the first letter:
      // a and d swap, and so do b and c.
      {"shift rotors and a plug pair", "1 ac 2 1 2 0 25 24", "a\nd\nc\nB\n", "d\na\nb\nC\n"},
      // Identity rotors; the right position steps from the largest 64-bit
      // value to the smallest, which is 18 modulo 26, and subtracting it on
      // the way back wraps again: a gives 11, l gives 20.
      {"right position wraps past the 64-bit limit", "0 1 1 1 0 0 9223372036854775807", "a\nl\n", "l\nu\n"},
      // A missing key leaves rotor numbers 0 whatever the machine file holds.
      {"machine without key", "", "abc\n", "zyx\n"},
  };
  for (const worked_case& c : cases) {
    SCOPED_TRACE(c.name);
    settings files{std::string(simple_config), c.key};
    if (c.key.empty()) files.key.reset();
    expect_success(run_enigma(files, c.input), c.expected);
  }
}

TEST(program_lines, identity_rotors_match_their_formula) {
  struct key_case {
    const char* name;
    start_positions start;
    std::string_view plug_pair;
  };
  const key_case keys[] = {
      {"start a a a", {0, 0, 0}, ""},
      {"carry into middle and left", {0, 25, 24}, ""},
      {"all three wrap at the first letter", {25, 25, 25}, "ac"},
      {"some start positions", {7, 3, 5}, "qz"},
      // Positions outside 0 to 25: -1 wraps after 26 letters, 30 never does.
      {"start positions outside 0 to 25", {-3, 30, -1}, "bm"},
      {"start position beyond 32 bits", {0, 0, std::int64_t{1} << 32}, ""},
      {"right position crossing 2 to the 62", {0, 0, (std::int64_t{1} << 62) - 2}, "az"},
      {"left position below minus 2 to the 62", {-(std::int64_t{1} << 62) - 5, 30, 7}, "gk"},
  };
  const std::string input = varied_input();
  for (const key_case& k : keys) {
    SCOPED_TRACE(k.name);
    const settings files{std::string(simple_config), simple_key(k.start, k.plug_pair)};
    const std::string expected = identity_rotors_output(input, k.start, k.plug_pair);
    // A pipe and a file hand the input over in differently sized pieces.
    for (const input_from source : {input_from::pipe, input_from::file}) {
      run_options options;
      options.input = source;
      expect_success(run_enigma(files, input, options), expected);
    }
  }
}

TEST(program_lines, example_message_deciphers_to_itself) {
  const std::string config = example_file("enigma_config.ef");
  const std::string reflector = config.substr(0, config.find_first_of(" \t\r\n"));
  ASSERT_GE(reflector.size(), 26u);
  for (std::size_t i = 0; i < 26; ++i) {
    ASSERT_NE(reflector[i], static_cast<char>('a' + i)) << "the checks below need a reflector without fixed points";
  }

  const std::string message = example_file("message.txt");
  ASSERT_TRUE(message.ends_with('\n'));
  const run_result enciphered = run_enigma(example_settings(), message);
  expect_clean(enciphered);
  EXPECT_EQ(enciphered.exit_status, 0);
  const std::string cipher = after_prompt(enciphered);

  // Without a fixed point in the reflector no letter stays itself; every
  // other byte keeps its place.
  ASSERT_EQ(cipher.size(), message.size());
  for (std::size_t i = 0; i < message.size(); ++i) {
    SCOPED_TRACE("byte " + std::to_string(i));
    if (is_letter(message[i])) {
      EXPECT_EQ(is_lower(cipher[i]), is_lower(message[i]));
      EXPECT_TRUE(is_letter(cipher[i]));
      EXPECT_NE(lower(cipher[i]), lower(message[i]));
    } else {
      EXPECT_EQ(cipher[i], message[i]);
    }
  }

  expect_success(run_enigma(example_settings(), cipher), message);
}

TEST(program_lines, example_settings_properties) {
  // Line pairs that must give the same letters: a line twice, a line with
  // and without non-letters between its letters, the same letters in other
  // cases.
  struct same_letters {
    const char* name;
    std::string first;
    std::string second;
  };
  const same_letters cases[] = {
      {"same line twice", "Attack at dawn", "Attack at dawn"},
      {"non-letters do not step", "attackatdawn", "at 1 tack, at-dawn!\t42"},
      {"case does not matter", "AttackAtDawn", "aTTACKaTdAWN"},
      {"GBK lead bytes do not step", "qwertyuiop", "q\xb0w\xb0" "e\x81r\xfe" "tyuiop"},
  };
  std::string input;
  for (const same_letters& c : cases) input += c.first + "\n" + c.second + "\n";
  const run_result result = run_enigma(example_settings(), input);
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 0);
  const std::vector<std::string> in_lines = split_lines(input);
  const std::vector<std::string> out_lines = split_lines(after_prompt(result));
  ASSERT_EQ(out_lines.size(), in_lines.size());

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string& first = out_lines[2 * i];
    const std::string& second = out_lines[2 * i + 1];
    EXPECT_EQ(lower(letters_of(first)), lower(letters_of(second)));
    EXPECT_NE(lower(letters_of(first)), lower(letters_of(cases[i].first)));
    for (std::size_t line = 2 * i; line < 2 * i + 2; ++line) {
      const std::string& in = in_lines[line];
      const std::string& out = out_lines[line];
      ASSERT_EQ(out.size(), in.size());
      for (std::size_t b = 0; b < in.size(); ++b) {
        if (is_letter(in[b])) {
          EXPECT_EQ(is_lower(out[b]), is_lower(in[b])) << "case of byte " << b;
          EXPECT_TRUE(is_letter(out[b]));
        } else {
          EXPECT_EQ(out[b], in[b]) << "byte " << b;
        }
      }
    }
  }
}

// Write a line, wait for its answer, only then write the next.
TEST(program_interactive, each_line_answered_before_the_next_is_written) {
  const temp_dir dir;  // no settings: rotor numbers 0
  program running(dir, {});
  ASSERT_TRUE(running.await_output(prompt.size(), reply_timeout)) << "no prompt before any input";
  EXPECT_EQ(running.out(), prompt);

  struct exchange {
    std::string_view line;
    std::string_view answer;
  };
  constexpr exchange exchanges[] = {
      {"abc\n", "zyx\n"},
      {"\n", "\n"},
      {"Hello, world\n", "Zyxwv, utsrq\n"},
      {"abc\n", "zyx\n"},
  };
  std::string expected(prompt);
  for (const exchange& e : exchanges) {
    SCOPED_TRACE(std::string(e.line));
    running.send(e.line);
    expected += e.answer;
    ASSERT_TRUE(running.await_output(expected.size(), reply_timeout)) << "no answer to " << e.line;
    EXPECT_EQ(running.out(), expected);
  }

  running.send("Last");  // no newline: answered at the end of input
  running.close_input();
  const run_result result = running.wait_for_exit(run_timeout);
  expect_success(result, std::string(expected.substr(prompt.size())) + "Zyxw\n");
}

TEST(program_exit_status, read_error_on_standard_input) {
  run_options options;
  options.input = input_from::directory;
  for (const settings& files : {settings{}, example_settings()}) {
    const run_result result = run_enigma(files, "", options);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, prompt);
  }
}

TEST(program_exit_status, write_failure) {
  struct write_case {
    const char* name;
    input_from input;
    std::string input_bytes;
  };
  const write_case cases[] = {
      {"only the prompt", input_from::pipe, ""},
      {"one line", input_from::pipe, "abc\n"},
      {"much output", input_from::pipe, varied_input()},
      {"input from a file", input_from::file, "abc\ndef"},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_options options;
    options.input = c.input;
    options.output = output_to::full_device;
    const run_result result = run_enigma(example_settings(), c.input_bytes, options);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// Output that cannot be written ends the program even while more input may
// still come: it must not wait on a pipe that stays open.
TEST(program_exit_status, write_failure_stops_reading) {
  for (const std::string_view input : {""sv, "abc\n"sv, "abc\ndef"sv}) {
    SCOPED_TRACE(std::string(input));
    const temp_dir dir;
    dir.put(example_settings());
    run_options options;
    options.output = output_to::full_device;
    program running(dir, options);
    running.send(input);  // standard input stays open
    const run_result result = running.wait_for_exit(run_timeout);
    expect_clean(result);
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A file that cannot grow further, as on a full disk: the prompt fits, what
// follows does not, and the failure must be seen also when it comes with
// the flush at exit (a last line without a newline is written only then).
TEST(program_exit_status, write_failure_on_a_full_file) {
  struct full_case {
    const char* name;
    std::size_t room;  // bytes the file may take
    std::string input;
    std::string written;
  };
  const full_case cases[] = {
      {"last line without newline", prompt.size(), "abc", std::string(prompt)},
      {"one line", prompt.size(), "abc\n", std::string(prompt)},
      {"room for one line of two", prompt.size() + 4, "abc\nabc", std::string(prompt) + "zyx\n"},
  };
  for (const full_case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const input_from source : {input_from::pipe, input_from::file}) {
      run_options options;
      options.input = source;
      options.output = output_to::file;
      options.file_size_limit = c.room;
      const run_result result = run_enigma({}, c.input, options);
      expect_clean(result);
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(result.out, c.written);
    }
  }
}

TEST(program_exit_status, closed_output_pipe_raises_sigpipe) {
  run_options options;
  options.output = output_to::closed_pipe;
  const run_result result = run_enigma({}, "abc\n", options);
  expect_clean(result);
  EXPECT_EQ(result.signal, SIGPIPE);
}

TEST(program_exit_status, line_larger_than_memory_is_dropped) {
  if (sanitized_build) GTEST_SKIP() << "an address-space limit cannot work with AddressSanitizer";
  // The line buffer would need more than the limit for a line three times
  // its size; the line before it is answered, the huge one not.
  constexpr rlim_t limit = rlim_t{64} << 20;
  run_options options;
  options.input = input_from::file;
  options.input_file_size = 3 * limit;
  options.address_space_limit = limit;
  const run_result result = run_enigma({}, "abc\n", options);
  expect_clean(result);
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.out, std::string(prompt) + "zyx\n");
}

}  // namespace
