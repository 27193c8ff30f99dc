// Speed of the image treatment: a copy of a screen-sized buffer (the yardstick), the blur at small
// and large radii on one thread and on the pool, the same through "CIGaussianBlur" on the screens of
// two device sizes, decoding a camera-sized photo for the screen, and applying it as a wallpaper.
#include <cstring>

#include "bench/bench_main.h"
#include "bench/generated_inputs.h"
#include "platform/imaging/gaussian_blur.h"
#include "platform/imaging/worker_pool.h"

#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/random.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/decode.h"
#include "testing/temporary_folder.h"
#include "platform/imaging/wallpaper_controller.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/memory_library.h"
#include "tweak/switcher/apply_photo.h"
#include "tweak/switcher/blur_photo.h"

namespace {

using lumiroll_bench::cameraPhoto;
using lumiroll_bench::kLargeScreen;

void BM_Copy(benchmark::State& state) {
  auto image = imaging::cameraLikeImage(kLargeScreen);
  std::vector<std::uint8_t> copy(image->pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), image->pixels.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(copy.size()));
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime();

// gaussianBlur itself on 1242x2208; threads 0 is the pool's default.
void BM_Blur(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  auto image = imaging::cameraLikeImage(kLargeScreen);
  for (auto _ : state) {
    imaging::Image blurred = imaging::gaussianBlur(*image, radius, threads);
    benchmark::DoNotOptimize(blurred.pixels.data());
  }
  state.counters["threads"] = threads > 0 ? threads : imaging::defaultImageThreads();
  state.SetItemsProcessed(state.iterations() * kLargeScreen.width * kLargeScreen.height);
}
BENCHMARK(BM_Blur)
    ->ArgNames({"radius", "threads"})
    ->ArgsProduct({{2, 5, 10, 40}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BlurPhoto(benchmark::State& state) {
  const imaging::Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const auto radius = static_cast<std::int32_t>(state.range(2));
  imaging::ImageRef image = imaging::cameraLikeImage(size);
  for (auto _ : state) {
    imaging::ImageRef blurred = tweak::blurPhoto(image, radius);
    if (!blurred || blurred->size() != size) state.SkipWithError("the blur gave no image of the photo's size");
    benchmark::DoNotOptimize(blurred);
  }
  state.SetItemsProcessed(state.iterations() * size.width * size.height);
}
BENCHMARK(BM_BlurPhoto)
    ->ArgNames({"width", "height", "radius"})
    ->Args({750, 1334, 5})
    ->Args({750, 1334, 40})
    ->Args({1242, 2208, 5})
    ->Args({1242, 2208, 40})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An asset over a photo file, decoded when asked, as the folder-backed library's assets are.
class FileAsset final : public photos::Asset {
 public:
  explicit FileAsset(std::filesystem::path path) : path_(std::move(path)) {}
  std::string fileName() const override { return path_.filename().string(); }
  imaging::ImageRef fullScreenImage(imaging::Size screen, std::string* why) const override {
    imaging::DecodeResult r = imaging::decodeFullScreen(path_, screen);
    if (!r.image && why) *why = r.error;
    return r.image;
  }

 private:
  std::filesystem::path path_;
};

// The decode path alone: the camera photo fitted into the large screen.
void BM_DecodeFullScreen(benchmark::State& state) {
  const auto& path = cameraPhoto();
  for (auto _ : state) {
    imaging::DecodeResult r = imaging::decodeFullScreen(path, kLargeScreen);
    if (!r.image) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.image);
  }
}
BENCHMARK(BM_DecodeFullScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// applyPhoto of the camera photo: decode with shrink-on-load, fit to 1242x2208, blur at the given
// radius (0: none), encode and replace the wallpaper file. The whole switch but for the walk.
void BM_ApplyPhoto(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  test_support::TemporaryFolder folder;
  const auto& photoPath = cameraPhoto();
  foundation::DeviceRoot root(folder / "device");
  foundation::VirtualRunLoop loop{foundation::TimePoint{}};
  objc::Runtime runtime;
  foundation::DarwinNotifyCenter darwin{loop};
  foundation::NotificationCenter distributed{loop}, local{loop};
  foundation::RecordingLog log;
  foundation::PersistentTimers timers{loop, runtime};
  foundation::SeededRandom random{1};
  photos::MemoryLibrary library{loop};
  imaging::WallpaperStore store{root};
  imaging::registerWallpaperClasses(runtime, store);
  int saves = 0;
  store.onSaved([&](int, const std::string&, const imaging::Image&) { ++saves; });
  springboard::Environment env{runtime, loop, darwin, distributed, local, log, timers, random, root, library,
                               kLargeScreen, std::string(springboard::kHomeScreenBundleIdentifier)};
  tweak::LumirollSnapshot settings;
  settings.blurEnabled = radius > 0;
  settings.blurStrength = radius;
  tweak::ControllerOrigins origins;
  const tweak::PhotoApplier applier{env, settings, tweak::SwitcherMode::Lumiroll, origins};
  const FileAsset asset(photoPath);

  for (auto _ : state) tweak::applyPhoto(applier, asset, 2);
  if (saves != static_cast<int>(state.iterations())) state.SkipWithError("a wallpaper was not saved");
}
BENCHMARK(BM_ApplyPhoto)->ArgName("radius")->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

LUMIROLL_BENCHMARK_MAIN();
