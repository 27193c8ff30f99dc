// Where a session's locks are heard: one row per source, in the order they are heard (the first of
// the desktop's own whose name has an owner). Adding a desktop's locker is a row here.
#pragma once

#include <initializer_list>
#include <span>

#include "desktop/session/desktop_kind.h"

namespace desktop {

enum class LockBus { Session, System, None };

// How a source's state is asked, and how its changes come.
enum class LockAsk {
  GetActive,   // GetActive() -> (b) at the path; changes as ActiveChanged(b)
  LockedHint,  // logind's session property LockedHint; changes as PropertiesChanged of the session
  // xscreensaver, which is on no bus: `xscreensaver-command -time` says whether the screen is locked,
  // `-watch` prints LOCK and UNBLANK as they come (and ends with the daemon).
  XscreensaverWatch,
};

// The desktops a source serves, as a set.
class DesktopSet {
 public:
  constexpr DesktopSet() = default;
  constexpr DesktopSet(std::initializer_list<DesktopKind> kinds) {
    for (DesktopKind k : kinds) bits_ |= bit(k);
  }
  static constexpr DesktopSet all() { return DesktopSet(~0u); }
  constexpr bool has(DesktopKind kind) const { return (bits_ & bit(kind)) != 0; }

 private:
  constexpr explicit DesktopSet(unsigned bits) : bits_(bits) {}
  static constexpr unsigned bit(DesktopKind kind) { return 1u << static_cast<unsigned>(kind); }
  unsigned bits_ = 0;
};

struct LockSource {
  const char* busName;  // for xscreensaver, its program's name
  const char* path;       // of the object asked; signals are heard from any path of the owner
  const char* interface;  // of the method and the signal
  LockAsk ask;
  LockBus bus;
  DesktopSet desktops;  // the desktops whose locker this is
};

// Every source, in the order heard.
std::span<const LockSource> lockSources();

// Whether a session of `desktop` hears `source`: its own sources and logind; every source where the
// desktop is not known (files only).
inline bool hears(DesktopKind desktop, const LockSource& source) {
  return desktop == DesktopKind::Files || source.desktops.has(desktop);
}

}  // namespace desktop
