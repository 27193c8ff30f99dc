// Speed of the image treatment: the blur at the settings' default and largest radius on the screens
// of two device sizes, and applying a camera-sized photo as a wallpaper.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/foundation/log.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/persistent_timer.h"
#include "platform/foundation/random.h"
#include "platform/foundation/virtual_run_loop.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/make.h"
#include "platform/imaging/wallpaper_controller.h"
#include "platform/imaging/wallpaper_store.h"
#include "platform/photos/memory_library.h"
#include "testing/temporary_folder.h"
#include "tweak/switcher/apply_photo.h"
#include "tweak/switcher/blur_photo.h"

namespace {

// A pattern with noise on top, so it compresses and decodes like a photo rather than a drawing (the
// 12-megapixel JPEG comes to about 4 MB, as a phone camera's does).
std::shared_ptr<imaging::Image> photoLike(imaging::Size size) {
  auto image = imaging::patternImage(size, 5);
  std::mt19937 noise(42);
  std::uniform_int_distribution<int> d(-8, 8);
  for (auto& p : image->pixels) p = static_cast<std::uint8_t>(std::clamp(p + d(noise), 0, 255));
  return image;
}

void BM_BlurPhoto(benchmark::State& state) {
  const imaging::Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const auto radius = static_cast<std::int32_t>(state.range(2));
  imaging::ImageRef image = photoLike(size);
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

// applyPhoto of a 12-megapixel JPEG (4000x3000): decode with shrink-on-load, fit to 750x1334, blur
// when asked, encode and replace the wallpaper file.
void BM_ApplyPhoto(benchmark::State& state) {
  const bool blur = state.range(0) != 0;
  test_support::TemporaryFolder folder;
  const auto photoPath = folder / "IMG_0001.JPG";
  if (!imaging::writeJpeg(*photoLike({4000, 3000}), photoPath, 90)) {
    state.SkipWithError("cannot write the photo");
    return;
  }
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
                               {750, 1334}, std::string(springboard::kHomeScreenBundleIdentifier)};
  tweak::LumirollSnapshot settings;
  settings.blurEnabled = blur;
  tweak::ControllerOrigins origins;
  const tweak::PhotoApplier applier{env, settings, tweak::SwitcherMode::Lumiroll, origins};
  const FileAsset asset(photoPath);

  for (auto _ : state) tweak::applyPhoto(applier, asset, 2);
  if (saves != static_cast<int>(state.iterations())) state.SkipWithError("a wallpaper was not saved");
}
BENCHMARK(BM_ApplyPhoto)->ArgName("blur5")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
