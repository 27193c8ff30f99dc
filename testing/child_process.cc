/*
 * Runs a program for a test, feeds its input, collects its output and reports its exit code. The
 * constructor connects pipes and spawns; pump() does the reading, and readUntil() and finish()
 * call it in a loop until their condition or deadline. A negative descriptor means closed, and a
 * positive pid_ means a child not yet waited for. finish() and running() clear pid_ once they have
 * the status, so the destructor kills only a child that is still outstanding.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

using namespace std::chrono_literals;

// A child killed by a signal gets 128 plus the signal number, as shells report it: SIGKILL, number
// 9, gives 137.
int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const Options& options) : ownGroup_(options.ownGroup) {
  int in[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the test's own pipe ends out of the child. If the child inherited the
  // writing end of its input, it would not see the end of input after closeInput(). The copies
  // made by dup2 below lack the flag and stay open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (options.logFile) {
    posix_spawn_file_actions_addopen(&actions, 1, options.logFile->c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they are added, so descriptor 1 is already the log file here
    // and both streams append to it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The test may hold signals for itself; the child must see them.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  short flags = POSIX_SPAWN_SETSIGMASK;
  if (ownGroup_) {
    // Zero makes the child the leader of a new group whose number is its own pid, which is what
    // lets the destructor signal the group as -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attributes, flags);

  // The pointers lead into the caller's strings, which outlive the spawn call. `args` must hold at
  // least the program name, which is looked up on PATH if it has no slash.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (options.environment) {
    for (const std::string& e : *options.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(),
                                  options.environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The test must give up its copies of the child's ends; with a writing end still open here,
  // reading would not reach the end of output after the child exits.
  close(in[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  input_ = in[1];
  if (options.logFile) {
    close(outPipe[0]);
    close(errPipe[0]);
  } else {
    output_ = outPipe[0];
    errors_ = errPipe[0];
  }
  // Set only after a successful spawn; finish() and running() take a pid_ that is not positive to
  // mean there is no child to wait for.
  if (failed == 0) pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // SIGKILL cannot be caught or ignored, so the wait that follows ends and leaves no zombie.
    // With a group of its own, the child's descendants in that group are killed too.
    kill(ownGroup_ ? -pid_ : pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {input_, output_, errors_}) {
    if (fd >= 0) close(fd);
  }
}

// One write may take just part of the text, so it loops until the rest is gone. After a false
// result, some of the text may already have reached the child.
bool ChildProcess::send(const std::string& text) {
  if (input_ < 0) return false;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(input_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildProcess::closeInput() {
  if (input_ >= 0) close(input_);
  // Makes a second call harmless, which matters because finish() calls this even when the test
  // already has.
  input_ = -1;
}

void ChildProcess::signal(int number) {
  // Reaches the child alone, even if it leads its own group.
  if (pid_ > 0) kill(pid_, number);
}

// One round of waiting and reading. False means that both outputs are closed; true covers a
// timeout too, so callers have to check their own deadline.
bool ChildProcess::pump(std::chrono::steady_clock::time_point deadline) {
  if (output_ < 0 && errors_ < 0) return false;
  // poll() skips entries with a negative descriptor, so an output that is already closed needs no
  // special case.
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left <= 0ms) return true;
  // Waits 100 ms at most, however far off the deadline, so that readUntil() soon looks at its
  // condition again.
  if (poll(fds, 2, static_cast<int>(std::min<std::chrono::milliseconds>(left, 100ms).count())) <= 0) return true;
  int* ends[2] = {&output_, &errors_};
  std::string* into[2] = {&out, &err};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      into[i]->append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      // Zero bytes mean the other side has closed. A read error other than an interruption ends
      // the stream as well, or finish() would keep polling it until its deadline.
      close(*ends[i]);
      *ends[i] = -1;
    }
  }
  return true;
}

bool ChildProcess::readUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Nothing more to read: what is awaited lies outside the child's outputs.
    if (!pump(deadline)) std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Closes the input first, so a child that reads to the end can stop. An empty result on timeout
// leaves the child running, and the caller may try again or leave it to the destructor.
std::optional<int> ChildProcess::finish(std::chrono::milliseconds limit) {
  closeInput();
  // running() may have collected the status already, and a second waitpid() for the same child
  // would fail.
  if (exited_) return exitCode(status_);
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The outputs are emptied before the wait, because a child blocked on a full pipe would not
  // exit.
  while (output_ >= 0 || errors_ >= 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    pump(deadline);
  }
  while (true) {
    // Asks without blocking, so the limit holds even for a child that closed its outputs but goes
    // on running.
    const pid_t got = waitpid(pid_, &status_, WNOHANG);
    if (got == pid_) break;
    if (got < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
  // The system may reuse the number once the child has been waited for, so it must not be
  // signalled again.
  pid_ = -1;
  exited_ = true;
  return exitCode(status_);
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  // If the child has ended, this call also takes its status, which is kept for a later finish().
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
  pid_ = -1;
  exited_ = true;
  return false;
}

std::size_t ChildProcess::count(const std::string& text) const {
  std::size_t n = 0;
  // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa". It sees
  // just the standard output read so far.
  for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// An override "NAME=value" replaces or adds a variable, and a bare "NAME" removes it: {"A=1", "B"}
// gives the current environment with A set to 1 and without B.
std::vector<std::string> ChildProcess::environmentWith(const std::vector<std::string>& overrides) {
  const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || nameOf(o) == nameOf(entry);
    if (!replaced) env.push_back(entry);
  }
  for (const auto& o : overrides) {
    if (o.find('=') != std::string::npos) env.push_back(o);
  }
  return env;
}

}  // namespace test_support
