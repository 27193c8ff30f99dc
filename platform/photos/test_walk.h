// For the tests of this folder: runs one group walk to its end and writes down what it saw.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/virtual_run_loop.h"
#include "platform/photos/library.h"

namespace photos::testing_walk {

// One line per callback: "Name[count]" for a group, "(no name)[count]" for a group without one,
// "end" for the closing call, "error: <description>" for the failure block.
inline std::string describe(const Group& group) {
  return group.name().value_or("(no name)") + "[" + std::to_string(group.numberOfAssets()) + "]";
}

// Starts a walk of all groups, drops the library object at once (as the settings page does), checks
// that nothing is called before the run loop runs, then drains the loop. `stopAt` stops the walk at
// that group call (0-based).
inline std::vector<std::string> walk(LibraryFactory& factory, foundation::VirtualRunLoop& loop, int stopAt = -1) {
  std::vector<std::string> seen;
  int calls = 0;
  {
    std::unique_ptr<Library> library = factory.makeLibrary();
    library->enumerateGroups(
        kAllGroupTypes,
        [&](const Group* group, bool& stop) {
          seen.push_back(group ? describe(*group) : "end");
          if (calls++ == stopAt) stop = true;
        },
        [&](const Error& error) { seen.push_back("error: " + error.description); });
  }
  EXPECT_TRUE(seen.empty()) << "a callback ran during the starting call";
  loop.drain();
  return seen;
}

// The file names and indices an asset walk reports, "-1" for the closing call.
inline std::vector<std::string> assetsOf(const Group& group, std::int64_t stopAt = -1) {
  std::vector<std::string> seen;
  group.enumerateAssets([&](const Asset* asset, std::int64_t index, bool& stop) {
    seen.push_back(asset ? std::to_string(index) + ":" + asset->fileName() : std::to_string(index));
    if (index == stopAt) stop = true;
  });
  return seen;
}

}  // namespace photos::testing_walk
