// For tests: a random source that hands out the values it was given (reduced below the bound), then
// 0, and remembers every bound asked.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/foundation/random.h"

namespace test_support {

class ScriptedRandom final : public foundation::RandomSource {
 public:
  std::uint32_t uniform(std::uint32_t bound) override {
    bounds.push_back(bound);
    std::uint32_t v = 0;
    if (!values.empty()) {
      v = values.front();
      values.pop_front();
    }
    return bound == 0 ? 0 : v % bound;
  }
  std::deque<std::uint32_t> values;
  std::vector<std::uint32_t> bounds;
};

}  // namespace test_support
