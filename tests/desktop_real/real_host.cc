/*
 * Runs the program as a child process on a ShellSession's desktop and reads back what it did from
 * its two output streams. The Host constructor fills the album below root() and then calls
 * start(), which sends the child its settings and a reload post; the wait functions watch the
 * collected output, and quit() ends the child and checks its error lines. The free functions give
 * tests the expected side: they decode images, work out the name a copy should have and find the
 * last event of a screen.
 */
#include "real_host.h"

#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "desktop/common/monitor_copy.h"
#include "hosts/demo/sample_photos.h"
#include "hosts/device_plumbing/device_install.h"
#include "platform/imaging/decode.h"

namespace desktop_real {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ChildProcess;

fs::path program() { return hosts::deliverablesFolder().parent_path() / "bin" / "lumiroll"; }

// Gives an empty string when GLib finds no local path in the URI.
std::string fileFromUri(const std::string& uri) {
  gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  std::string text = path ? path : "";
  g_free(path);
  return text;
}

// An image that cannot be decoded counts as a default Size, not as an error.
imaging::Size sizeOf(const fs::path& file) {
  const imaging::DecodeResult decoded = imaging::decodeFile(file);
  return decoded.image ? decoded.image->size() : imaging::Size{};
}

double meanLevel(const imaging::Image& image, int left, int top, int width, int height) {
  double sum = 0;
  for (int y = top; y < top + height; ++y) {
    // Pixel (x, y) starts at (y * width + x) * bands: in an image 100 wide with 3 bands, pixel (2,
    // 1) starts at 306. The box must lie inside the image and not be empty, since nothing is
    // clamped here.
    for (int x = left; x < left + width; ++x) sum += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.bands];
  }
  return sum / (static_cast<double>(width) * height);
}

std::string copyName(const std::string& prefix, const fs::path& photo, imaging::Size size) {
  std::string why;
  const auto image = desktop::monitorImage(photo, size, std::nullopt, desktop::PhotoFit::Whole, &why);
  const auto bytes = image ? desktop::wallpaperJpeg(*image, &why) : std::nullopt;
  // The reason comes back in place of a name, so a failed comparison prints why the copy could not
  // be made.
  if (!bytes) return why;
  gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes->data()),
                                              bytes->size());
  // The first 16 hex digits stand for the first 8 bytes of the SHA-256.
  const std::string name = prefix + std::string(digest, 16) + ".jpg";
  g_free(digest);
  return name;
}

std::string lastPhoto(const std::string& out, int screen) {
  std::string photo;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // With exceptions off, a line that is not JSON gives a discarded value, which is_object()
    // turns away. A later match overwrites an earlier one.
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (event.is_object() && event.value("event", "") == "wallpaper" && event.value("screen", 0) == screen) {
      photo = event.value("asset", "");
    }
  }
  return photo;
}

Host::Host(ShellSession& shell, const std::string& desktop, std::optional<imaging::Size> photo) : shell_(shell) {
  if (photo) {
    const fs::path album = root() / "var/mobile/Media/Albums/Travel";
    fs::create_directories(album);
    for (std::uint32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(imaging::writeJpeg(*imaging::patternImage(*photo, i), album / ("photo-" + std::to_string(i) + ".jpg"), 95));
    }
  } else {
    EXPECT_FALSE(hosts::demo::writeSampleAlbums(root() / "var/mobile/Media/Albums", {{"Travel", 4}}));
  }
  start(desktop);
}

void Host::start(const std::string& desktop) {
  // On a second call the new child is constructed before the assignment destroys the old one, so
  // call quit() first if two hosts must not overlap on one root.
  child_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{program().string(), "springboard", "--root", root().string(), "--desktop", desktop,
                               "--seed", "1"},
      ChildProcess::Options{.environment = shell_.environment()});
  // The user's choice of albums, as the Settings app posts it. No "unlock": the session's state is
  // the device's from the start.
  child_->send("set albumNameLockscreenLumiroll string Travel\nset albumNameHomescreenLumiroll string Travel\n"
               "post com.dervaki.lumiroll/reloadLumirollSettings\n");
}

bool Host::waitSaid(const std::string& text, std::size_t times) {
  return child_->readUntil([&] {
    std::size_t n = 0;
    // Recounts the whole error text at each check, as it grows between them.
    for (auto at = child_->err.find(text); at != std::string::npos; at = child_->err.find(text, at + 1)) ++n;
    return n >= times;
  }, 60s);
}

bool Host::waitWallpapers(std::size_t count) {
  // Matches raw text, so it relies on JSON written without a space after the colon, and it counts
  // the events of both screens together.
  return child_->readUntil([&] { return child_->count("\"event\":\"wallpaper\"") >= count; }, 60s);
}

int Host::quit() {
  child_->send("quit\n");
  // Here -1 means that finish() gave no exit status.
  const int status = child_->finish(30s).value_or(-1);
  // Nothing but the host's own lines reaches standard error (the journal): no image library chatter.
  std::istringstream lines(child_->err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("lumiroll springboard: ", 0), 0u) << line;
  }
  return status;
}

int restore(ShellSession& shell, const fs::path& root, std::string* out) {
  ChildProcess restore({program().string(), "desktop", "restore", "--root", root.string()},
                       ChildProcess::Options{.environment = shell.environment()});
  const int status = restore.finish(60s).value_or(-1);
  *out = restore.out + restore.err;
  return status;
}

}  // namespace desktop_real
