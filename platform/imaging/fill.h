// A photo made to fill a given size exactly: scaled to cover it, aspect kept, the middle kept. For
// a desktop's monitor, made from the photo itself rather than from a copy fitted to another screen.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/imaging/decode.h"
#include "platform/imaging/image.h"

namespace imaging {

// The photo decoded (through decodeFullScreen: shrink-on-load, orientation, the same checks), scaled
// to cover `size` (enlarged when smaller) and cropped to it around the centre.
DecodeResult decodeFilled(const std::filesystem::path& path, Size size);

// `image` scaled to cover `size` and cropped to it around the centre. Null for an empty size or a
// malformed image.
std::shared_ptr<Image> filledCopy(const Image& image, Size size);

}  // namespace imaging
