// What one browser tab holds between its requests: its own page stack (so its picker's time, its
// pages and the steps that opened them are its own), its edit mode, and a time it typed that was
// refused (shown on its page until its next edit). Tabs are named by an id the page makes for itself; the
// sessions kept are bounded, the longest unused going first.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/settings_app/page_stack.h"

namespace hosts::web {

struct RefusedTime {
  std::weak_ptr<uikit::ViewController> page;  // the page it was typed on: a new page starts afresh
  std::optional<std::string> row;             // the picker row's identifier
  std::string typed;
  std::string message;
};

struct TabSession {
  std::unique_ptr<settings_app::PageStack> pages;
  bool editing = false;
  std::optional<RefusedTime> refusedTime;
  std::uint64_t lastUsed = 0;

  // The refused time of the page on top, if that page has one (none once that page is gone).
  const RefusedTime* refusalOnTop() const;
};

class TabSessions {
 public:
  static constexpr std::size_t kMaxTabs = 64;

  // Whether `id` can name a tab: 8 to 64 letters, digits, '-' or '_'.
  static bool validId(const std::string& id);
  // The tab's session, made with `make` (a stack on the root page) when it has none.
  template <typename Make>
  TabSession& forTab(const std::string& id, Make make) {
    auto found = tabs_.find(id);
    if (found == tabs_.end()) {
      if (tabs_.size() >= kMaxTabs) dropLongestUnused();
      found = tabs_.emplace(id, TabSession{make()}).first;
    }
    found->second.lastUsed = ++uses_;
    return found->second;
  }
  std::size_t size() const { return tabs_.size(); }
  template <typename Visit>
  void forEach(Visit visit) {
    for (auto& [id, tab] : tabs_) visit(tab);
  }

 private:
  void dropLongestUnused();
  std::map<std::string, TabSession> tabs_;
  std::uint64_t uses_ = 0;
};

}  // namespace hosts::web
