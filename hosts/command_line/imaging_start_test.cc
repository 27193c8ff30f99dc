#include "hosts/command_line/imaging_start.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace hosts {
namespace {

// The platform reads no variable of ours: the entry point hands it the name and LUMIROLL_IMAGE_THREADS.
TEST(ImagingStart, GivesTheProgramNameAndTheThreadVariable) {
  const char* before = std::getenv("LUMIROLL_IMAGE_THREADS");
  const std::string kept = before ? before : "";
  for (const auto& [value, threads] : {std::pair{"3", 3}, {"0", 0}, {"-2", -2}, {"many", 0}}) {
    setenv("LUMIROLL_IMAGE_THREADS", value, 1);
    startImaging();
    EXPECT_EQ(imaging::detail::configuredThreads(), threads) << value;
    EXPECT_EQ(imaging::detail::programName(), "lumiroll");
  }
  unsetenv("LUMIROLL_IMAGE_THREADS");
  startImaging();
  EXPECT_EQ(imaging::detail::configuredThreads(), 0);
  if (before) setenv("LUMIROLL_IMAGE_THREADS", kept.c_str(), 1);
}

}  // namespace
}  // namespace hosts
