/*
 * Names the process listening on a TCP port, for a message to a person. The kernel's socket tables
 * give the inodes of the port's listeners, and the descriptor links under /proc then show which
 * process has one of them open.
 */
#include "hosts/settings_web/port_holder.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace hosts {
namespace fs = std::filesystem;
namespace {

constexpr const char* kListenState = "0A";

// The socket inodes of the listeners on `port` in one /proc/net table.
void listeners(const char* table, std::uint16_t port, std::set<std::string>& inodes) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    // Inode is the tenth field, as each colon-joined pair reads as one word.
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) continue;
    const auto colon = local.rfind(':');
    if (colon == std::string::npos || state != kListenState) continue;
    unsigned long localPort = 0;
    try {
      // The port is hexadecimal: 1CFC is 7420.
      localPort = std::stoul(local.substr(colon + 1), nullptr, 16);
    } catch (...) {
      continue;
    }
    if (localPort == port && inode != "0") inodes.insert(inode);
  }
}

}  // namespace

std::optional<std::string> portHolder(std::uint16_t port) {
  std::set<std::string> inodes;
  listeners("/proc/net/tcp", port, inodes);
  listeners("/proc/net/tcp6", port, inodes);
  // Without a listener there is no holder to look for.
  if (inodes.empty()) return std::nullopt;
  std::error_code ec;
  for (const auto& process : fs::directory_iterator("/proc", ec)) {
    const std::string pid = process.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    // A descriptor folder that cannot be opened gives an empty range, and the search moves on.
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      const std::string target = fs::read_symlink(fd.path(), gone).string();
      if (gone || target.rfind("socket:[", 0) != 0) continue;
      // For "socket:[4711]", 13 characters, this takes 4 from position 8: "4711".
      if (!inodes.count(target.substr(8, target.size() - 9))) continue;
      std::ifstream comm(process.path() / "comm");
      std::string name;
      std::getline(comm, name);
      // Without a readable name only the number is given, as in "(process 812)".
      return (name.empty() ? "" : name + " ") + "(process " + pid + ")";
    }
  }
  // A listener exists, but no process whose descriptors could be read has it.
  return "a process of another user";
}

}  // namespace hosts
