// Internal to the imaging area: the bridge between our Image and libvips. Only .cc files of this
// folder include it, so libvips stays out of every public header.
#pragma once

#include <vips/vips8>

#include <optional>
#include <string>

#include "platform/imaging/image.h"

namespace imaging::detail {

// Starts libvips once per process. False (with the reason) when it cannot start.
bool startVips(std::string* why = nullptr);

// While one lives (on any thread), what libvips says through GLib's log (its warnings about a broken
// file, often one per tile and from its own worker threads) is held back: the decode that caused it
// reports once, with the file's name, as its result. Outside a decode such a message is one line on
// standard error, "PROGRAM: image library: ..." (the name from setUpImaging).
class QuietVips {
 public:
  QuietVips();
  ~QuietVips();
  QuietVips(const QuietVips&) = delete;
  QuietVips& operator=(const QuietVips&) = delete;
};

// A vips image over a copy of the pixels; its interpretation is sRGB.
vips::VImage toVips(const Image& image);

// A vips image over the pixels themselves, no copy: valid only while `image` lives unchanged.
vips::VImage viewOf(const Image& image);

// Our Image from a vips image of any format: 8-bit sRGB, 3 bands, or 4 when it has alpha. Evaluates
// the whole pipeline; throws vips::VError on a failed evaluation (callers catch).
Image fromVips(vips::VImage image);

// The text of the last libvips error, cleared afterwards.
std::string takeVipsError(const vips::VError& e);

}  // namespace imaging::detail
