// The whole switch of one photo as the switcher makes it, off the main thread: the photo library's
// asset decoded for the screen (coarser when a strong blur follows), blurred when asked, encoded and
// saved as the lock screen's wallpaper. The photo is LUMIROLL_SWITCH_PHOTO when set (so peers can run
// on the same file: bench/peers.py switch-pillow), else a generated 4000x3000 JPEG.
//
//   LUMIROLL_IMAGE_THREADS=1 taskset -c 7 build/bench/bench/wallpaper_image_bench
#include <cstdlib>
#include <filesystem>

#include "bench/bench_main.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/folder_library.h"
#include "testing/temporary_folder.h"
#include "tweak/switcher/apply_photo.h"

namespace {

constexpr imaging::Size kLargeScreen{1242, 2208};

struct Album {
  test_support::TemporaryFolder folder;
  foundation::VirtualRunLoop loop{foundation::TimePoint{}};
  foundation::DeviceRoot root{folder / "device"};
  imaging::WallpaperStore store{root};
  std::unique_ptr<photos::FolderLibrary> library;
  std::shared_ptr<const photos::Asset> asset;

  Album() {
    const std::filesystem::path album = folder / "Albums" / "Camera";
    std::filesystem::create_directories(album);
    if (const char* given = std::getenv("LUMIROLL_SWITCH_PHOTO")) {
      std::filesystem::copy_file(given, album / "IMG_0001.jpg");
    } else {
      imaging::writeJpeg(*imaging::patternImage({4000, 3000}, 1), album / "IMG_0001.jpg", 90);
    }
    library = std::make_unique<photos::FolderLibrary>(loop, folder / "Albums", kLargeScreen);
    auto walk = library->makeLibrary();
    walk->enumerateGroups(
        photos::kAllGroupTypes,
        [this](const photos::Group* group, bool&) {
          if (!group) return;
          group->enumerateAssets([this](const photos::Asset* a, std::int64_t, bool& stop) {
            if (a) asset = a->detached();
            stop = true;
          });
        },
        {});
    loop.drain();
  }
};

void switchOnce(benchmark::State& state, std::optional<std::int32_t> blur) {
  Album album;
  if (!album.asset) {
    state.SkipWithError("no photo");
    return;
  }
  for (auto _ : state) {
    imaging::ImageRef image = tweak::wallpaperImage(*album.asset, kLargeScreen, blur, nullptr, nullptr);
    if (!image || !album.store.save(imaging::kLockScreenCode, *image)) {
      state.SkipWithError("the switch failed");
      return;
    }
  }
}

void BM_SwitchBlurred40(benchmark::State& state) { switchOnce(state, 40); }
void BM_SwitchUnblurred(benchmark::State& state) { switchOnce(state, std::nullopt); }
BENCHMARK(BM_SwitchBlurred40)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SwitchUnblurred)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

LUMIROLL_BENCHMARK_MAIN();
