/*
 * Starts a dbus-daemon as a child process and returns an object once the daemon has printed its
 * address. The child writes to a pipe, which the parent polls until a line is complete, the child
 * closes it or the deadline passes. Without an address the child is ended and reaped, the reason
 * is put in error and null is returned. The destructor ends a running daemon in the same way.
 */
#include "platform/foundation/bus_daemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation {
namespace {

void endChild(pid_t pid) {
  kill(pid, SIGTERM);
  // A signal can interrupt the wait, so it is repeated; otherwise the child could stay a zombie.
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::unique_ptr<BusDaemon> BusDaemon::start(std::string* error, std::chrono::milliseconds timeout,
                                            const std::string& configFile) {
  // Built before the fork, as allocating memory in the child would not be async-signal-safe.
  const std::string configOption = "--config-file=" + configFile;
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the daemon; the copy that dup2() makes on stdout
  // lacks the flag and survives.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start dbus-daemon: ") + std::strerror(errno);
    return nullptr;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("cannot start dbus-daemon: ") + std::strerror(errno);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return nullptr;
  }
  if (pid == 0) {
    // Only async-signal-safe calls until exec. A process group of its own: a terminal's Ctrl-C reaches
    // the owner, which ends the daemon with SIGTERM so that it removes its socket.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl(). If it died earlier, the child
    // already has another parent and leaves here.
    if (getppid() != parent) _exit(127);
    // The caller may hold signals for itself (a demo waiting for Ctrl-C): the daemon must see them.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(pipeFds[1], STDOUT_FILENO);
    if (configFile.empty()) {
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
             static_cast<char*>(nullptr));
    } else {
      execlp("dbus-daemon", "dbus-daemon", configOption.c_str(), "--nofork", "--nopidfile", "--print-address",
             static_cast<char*>(nullptr));
    }
    // Reached only when exec fails. The pipe then closes, and the parent sees an end without an
    // address.
    _exit(127);
  }
  // With this write end left open, the parent would never read end of file after the child's exit.
  close(pipeFds[1]);

  std::string address;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool ended = false;
  while (address.find('\n') == std::string::npos && !ended) {
    // Recomputed each round, so interruptions and partial reads do not extend the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    const ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got > 0) {
      address.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ended = true;
    }
  }
  close(pipeFds[0]);
  const auto newline = address.find('\n');
  // An empty first line counts as no address.
  if (newline == std::string::npos || newline == 0) {
    endChild(pid);
    *error = ended ? "dbus-daemon ended without an address (is the dbus-daemon package installed?)"
                   : "dbus-daemon gave no address in time";
    return nullptr;
  }
  address.resize(newline);
  return std::unique_ptr<BusDaemon>(new BusDaemon(pid, address));
}

BusDaemon::~BusDaemon() { endChild(pid_); }

}  // namespace foundation
