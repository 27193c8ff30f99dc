// arc4random_uniform, behind an interface so a run can be repeated from a seed.
#pragma once

#include <cstdint>
#include <random>

namespace foundation {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // An evenly distributed whole number from 0 to bound - 1; 0 when bound is 0 or 1.
  virtual std::uint32_t uniform(std::uint32_t bound) = 0;
};

// Deterministic for a given seed.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  std::uint32_t uniform(std::uint32_t bound) override {
    if (bound < 2) return 0;
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace foundation
