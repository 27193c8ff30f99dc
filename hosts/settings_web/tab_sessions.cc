/*
 * Finds the refused time belonging to the page on top, checks tab ids, and evicts the session with
 * the smallest `lastUsed` stamp.
 */
#include "hosts/settings_web/tab_sessions.h"

namespace hosts::web {

const RefusedTime* TabSession::refusalOnTop() const {
  // An expired weak pointer locks to null, so a refusal whose page is gone matches no live page.
  if (!refusedTime || refusedTime->page.lock() != pages->navigation().topViewControllerRef()) return nullptr;
  return &*refusedTime;
}

bool TabSessions::validId(const std::string& id) {
  if (id.size() < 8 || id.size() > 64) return false;
  for (char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

void TabSessions::dropLongestUnused() {
  auto oldest = tabs_.begin();
  for (auto it = tabs_.begin(); it != tabs_.end(); ++it) {
    if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
  }
  if (oldest != tabs_.end()) tabs_.erase(oldest);
}

}  // namespace hosts::web
