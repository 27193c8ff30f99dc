// `lumiroll image-stats FILE`: measures a wallpaper file, so scenario checks (which have no image
// decoder of their own) can tell its size, whether it is blurred, and whether its edges darkened.
// Prints {"width", "height", "edgeMean", "centreMean", "sharpness"}: mean luma of a band 4 pixels wide
// along the border, mean luma of the middle half, and the mean luma step between neighbouring pixels.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>

#include "hosts/demo/demo_commands.h"
#include "platform/imaging/decode.h"

namespace hosts::demo {
namespace {

double luma(const imaging::Image& image, int x, int y) {
  const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.bands];
  if (image.bands < 3) return p[0];
  return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
}

CommandLine imageStatsCommandLine() {
  CommandLine line{std::string(kImageStats.name), std::string(kImageStats.summary)};
  line.positionals = {"FILE"};
  line.details = "Prints {\"width\", \"height\", \"edgeMean\", \"centreMean\", \"sharpness\"} as one JSON line: the mean\n"
                 "luma of a band 4 pixels wide along the border, of the middle half, and the mean luma step\n"
                 "between neighbouring pixels.";
  return line;
}

int imageStatsMain(const Args& args) {
  const CommandLine line = imageStatsCommandLine();
  std::vector<std::string> file;
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr, &file)) return *status;
  const imaging::DecodeResult decoded = imaging::decodeFile(file[0]);
  if (!decoded.image) {
    std::cerr << "lumiroll image-stats: " << decoded.error << "\n";
    return 1;
  }
  const imaging::Image& image = *decoded.image;
  const int w = image.width, h = image.height, band = 4;
  double edge = 0, centre = 0, steps = 0;
  long edgeCount = 0, centreCount = 0, stepCount = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double l = luma(image, x, y);
      if (x < band || y < band || x >= w - band || y >= h - band) {
        edge += l;
        ++edgeCount;
      }
      if (x >= w / 4 && x < w - w / 4 && y >= h / 4 && y < h - h / 4) {
        centre += l;
        ++centreCount;
      }
      if (x + 1 < w) {
        steps += std::fabs(luma(image, x + 1, y) - l);
        ++stepCount;
      }
    }
  }
  nlohmann::ordered_json out;
  out["width"] = w;
  out["height"] = h;
  out["edgeMean"] = edgeCount ? edge / edgeCount : 0.0;
  out["centreMean"] = centreCount ? centre / centreCount : 0.0;
  out["sharpness"] = stepCount ? steps / stepCount : 0.0;
  std::cout << out.dump() << "\n";
  return 0;
}

}  // namespace

const Subcommand kImageStats{"image-stats", "prints an image's size, edge and centre brightness and sharpness as JSON",
                             imageStatsMain, imageStatsCommandLine};

}  // namespace hosts::demo
