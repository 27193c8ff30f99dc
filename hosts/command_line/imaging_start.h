// The imaging area set up for a lumiroll program, at its entry point: the program's name (the image
// library's start, the prefix of its lines on standard error) and LUMIROLL_IMAGE_THREADS, when a
// positive number, for the threads an image operation uses. Header only, so the benchmarks' programs
// set up the same way.
#pragma once

#include <cstdlib>

#include "platform/imaging/imaging_setup.h"

namespace hosts {

inline void startImaging() {
  imaging::ImagingSetup setup;
  setup.programName = "lumiroll";
  if (const char* threads = std::getenv("LUMIROLL_IMAGE_THREADS")) setup.threads = std::atoi(threads);
  imaging::setUpImaging(setup);
}

}  // namespace hosts
