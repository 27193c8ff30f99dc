// The switch as the home screen runs it, on the main thread: a lock whose photo was prepared ahead
// (the main thread only takes the image, encodes and saves it), the same lock with nothing prepared,
// a pick in a 100,000-photo album without the image work (the walk to the photo), and a lock in an
// album of files none of which can be read.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "bench/bench_main.h"
#include "bench/generated_inputs.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/random.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/wallpaper_controller.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/folder_library.h"
#include "testing/temporary_folder.h"
#include "tweak/switcher/switcher.h"

namespace {

using lumiroll_bench::kLargeScreen;

// A home screen in miniature over a photos folder on disk.
struct World {
  test_support::TemporaryFolder folder;
  foundation::DeviceRoot root{folder / "device"};
  foundation::VirtualRunLoop loop{foundation::TimePoint{}};
  objc::Runtime runtime;
  foundation::DarwinNotifyCenter darwin{loop};
  foundation::NotificationCenter distributed{loop}, local{loop};
  foundation::RecordingLog log;
  foundation::PersistentTimers timers{loop, runtime};
  foundation::SeededRandom random{1};
  std::unique_ptr<photos::FolderLibrary> library;
  imaging::WallpaperStore store{root};
  std::unique_ptr<springboard::Environment> env;
  tweak::LumirollSnapshot settings;
  tweak::ControllerOrigins origins;
  std::unique_ptr<tweak::Switcher> switcher;
  int saves = 0;

  void start() {
    library = std::make_unique<photos::FolderLibrary>(loop, folder / "Albums", kLargeScreen);
    imaging::registerWallpaperClasses(runtime, store);
    store.onSaved([this](int, const std::string&, const imaging::Image&) { ++saves; });
    env = std::make_unique<springboard::Environment>(springboard::Environment{
        runtime, loop, darwin, distributed, local, log, timers, random, root, *library, kLargeScreen,
        std::string(springboard::kHomeScreenBundleIdentifier)});
    settings.lockAlbum = "Camera";
    settings.blurEnabled = true;
    settings.blurStrength = 40;
    switcher = std::make_unique<tweak::Switcher>(*env, settings, tweak::SwitcherMode::Lumiroll, origins);
    switcher->createHandle();
  }
};

// Copies of the camera photo in one album.
void cameraAlbum(World& world, int count) {
  const auto album = world.folder / "Albums" / "Camera";
  std::filesystem::create_directories(album);
  for (int i = 0; i < count; ++i) {
    std::filesystem::copy_file(lumiroll_bench::cameraPhoto(), album / ("IMG_" + std::to_string(1000 + i) + ".JPG"));
  }
}

// A lock switch on the main thread; `ahead` lets the worker finish preparing before each one.
void BM_LockSwitch(benchmark::State& state) {
  const bool ahead = state.range(0) != 0;
  World world;
  cameraAlbum(world, 3);
  world.start();
  world.switcher->switchLockScreenWallpaper(2);
  world.loop.drain();
  for (auto _ : state) {
    state.PauseTiming();
    if (ahead) {
      world.switcher->prepared().waitIdle();
    } else {
      world.switcher->resetIndices();  // drops what was prepared
    }
    state.ResumeTiming();
    world.switcher->switchLockScreenWallpaper(2);
    world.loop.drain();
  }
  if (world.saves != static_cast<int>(state.iterations()) + 1) state.SkipWithError("a wallpaper was not saved");
  state.counters["prepared_used"] = world.switcher->prepared().used();
}
BENCHMARK(BM_LockSwitch)->ArgName("prepared_ahead")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walk of a pick in an album of 100,000 photos, to the last photo: the group walk, the album
// found by name, the assets walked to the index. No photo is decoded.
void BM_PickInLargeAlbum(benchmark::State& state) {
  constexpr int kPhotos = 100'000;
  static test_support::TemporaryFolder folder;
  static const bool made = [] {
    std::filesystem::create_directories(folder / "Albums" / "Large");
    for (int i = 0; i < kPhotos; ++i) std::ofstream(folder / "Albums" / "Large" / ("IMG_" + std::to_string(i) + ".jpg"));
    // A folder changed within the listing's settle margin is read again at every walk, as a
    // folder being written to should be: let it settle, as a photo library does between changes.
    std::this_thread::sleep_for(photos::AlbumListing::kSettle + std::chrono::milliseconds(500));
    return true;
  }();
  (void)made;
  foundation::VirtualRunLoop loop{foundation::TimePoint{}};
  photos::FolderLibrary library(loop, folder / "Albums", kLargeScreen);
  std::int64_t found = -1;
  auto pick = [&] {
    auto handle = library.makeLibrary();
    handle->enumerateGroups(
        photos::kAllGroupTypes,
        [&](const photos::Group* group, bool&) {
          if (!group || group->name() != "Large") return;
          group->enumerateAssets([&](const photos::Asset* asset, std::int64_t at, bool& stop) {
            if (asset && at == kPhotos - 1) {
              found = at;
              benchmark::DoNotOptimize(asset->fileName());
              stop = true;
            }
          });
        },
        {});
    loop.drain();
  };
  pick();  // the first walk after start waits for the folder read ahead
  for (auto _ : state) pick();
  if (found != kPhotos - 1) state.SkipWithError("the last photo was not found");
  state.counters["folder_reads"] = library.listing().scans();
}
BENCHMARK(BM_PickInLargeAlbum)->Unit(benchmark::kMillisecond)->UseRealTime();

// A lock in an album of files that cannot be read (empty ones), next to the scan of the album: each
// file is passed over once per walk, and a file known unreadable costs no second try. Counters: the
// first lock after the scan (every file tried), the scan alone, the lines logged after all locks.
void BM_LockInUnreadableAlbum(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  World world;
  const auto album = world.folder / "Albums" / "Camera";
  std::filesystem::create_directories(album);
  char name[32];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof name, "IMG_%06d.jpg", i);
    std::ofstream(album / name);
  }
  std::this_thread::sleep_for(photos::AlbumListing::kSettle + std::chrono::milliseconds(500));
  world.start();
  const auto millisSince = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  };
  auto t = std::chrono::steady_clock::now();
  world.library->listing().invalidate();
  (void)world.library->listing().current();
  state.counters["scan_ms"] = millisSince(t);
  t = std::chrono::steady_clock::now();
  world.switcher->switchLockScreenWallpaper(2);
  world.loop.drain();
  state.counters["first_lock_ms"] = millisSince(t);
  for (auto _ : state) {
    world.switcher->switchLockScreenWallpaper(2);
    world.loop.drain();
  }
  if (world.saves != 0) state.SkipWithError("an empty file became a wallpaper");
  state.counters["log_lines"] = static_cast<double>(world.log.lines.size());
}
BENCHMARK(BM_LockInUnreadableAlbum)
    ->ArgName("files")
    ->Arg(16 << 10)
    ->Arg(128 << 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

LUMIROLL_BENCHMARK_MAIN();
