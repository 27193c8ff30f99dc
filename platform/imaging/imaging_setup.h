// What the program using the imaging area tells it once, at its entry point, before any image work:
// its name and how many threads an image operation may use. The area reads no setting of its own.
#pragma once

#include <string>

namespace imaging {

struct ImagingSetup {
  // Given to the image library when it starts, and the prefix of the library's lines on standard
  // error ("NAME: image library: ..."). Empty: the process's own short name.
  std::string programName;
  // The threads an image operation uses unless told otherwise; 0 or less: the machine's cores, at
  // most a few (see defaultImageThreads()).
  int threads = 0;
};

// Takes effect for what follows; the thread count is fixed by the first image operation that asks
// for it, so a program calls this first.
void setUpImaging(const ImagingSetup& setup);

namespace detail {
// What the area's own files read back: the setup given, or its defaults.
std::string programName();
int configuredThreads();
}  // namespace detail

}  // namespace imaging
