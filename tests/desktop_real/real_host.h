// For the desktop-real tests: the Lumiroll host run on a real desktop session as a person's runs, and
// what the tests read of what it did (its events, the copies it made, the screen).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/imaging/image.h"
#include "shell_session.h"
#include "testing/child_process.h"

namespace desktop_real {

std::filesystem::path program();
std::string fileFromUri(const std::string& uri);
imaging::Size sizeOf(const std::filesystem::path& file);
// The mean of one band over a box of an image: what a person sees there, roughly.
double meanLevel(const imaging::Image& image, int left, int top, int width, int height);
// The name of the copy made of `photo` for a monitor of `size`: copies are named by their content.
std::string copyName(const std::string& prefix, const std::filesystem::path& photo, imaging::Size size);
// The photo of the last wallpaper event of a screen (1 home, 2 lock) in the host's output.
std::string lastPhoto(const std::string& out, int screen);

// The host on the session, its albums generated: landscape and portrait photos.
class Host {
 public:
  // `photo`: the album's photos all of that size, with detail down to single pixels; else the
  // sample album's, landscape and portrait.
  Host(ShellSession& shell, const std::string& desktop, std::optional<imaging::Size> photo = std::nullopt);
  void start(const std::string& desktop);
  std::filesystem::path root() const { return shell_.home() / "device"; }
  test_support::ChildProcess& child() { return *child_; }
  bool said(const std::string& text) { return child_->err.find(text) != std::string::npos; }
  bool waitSaid(const std::string& text, std::size_t times = 1);
  bool waitWallpapers(std::size_t count);
  // Ends the host; its exit status. Only the host's own lines reached standard error.
  int quit();

 private:
  ShellSession& shell_;
  std::unique_ptr<test_support::ChildProcess> child_;
};

// `lumiroll desktop restore` for the root; its exit status, what it said in `out`.
int restore(ShellSession& shell, const std::filesystem::path& root, std::string* out);

}  // namespace desktop_real
