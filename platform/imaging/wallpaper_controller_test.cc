#include "platform/imaging/wallpaper_controller.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/faulty_file_system.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/image_origins.h"
#include "platform/imaging/make.h"
#include "testing/temporary_folder.h"

namespace imaging {
namespace {

using ObjectRef = std::shared_ptr<objc::Object>;

// A runtime with the wallpaper classes over a fresh device root, recording what the store reports.
struct WallpaperFixture : ::testing::Test {
  // The order of these members matters: each store or root is built from the one above it, and the
  // runtime, whose methods refer to the store, is destroyed before the store.
  test_support::TemporaryFolder folder;
  foundation::DeviceRoot root{folder.path()};
  WallpaperStore store{root};
  objc::Runtime runtime;
  std::vector<std::string> events;

  WallpaperFixture() {
    registerWallpaperClasses(runtime, store);
    // The asset name in the event shows that the listener got the very image that was saved:
    // origins are looked up by address, so a copy of the pixels would give an empty name.
    store.onSaved([this](int code, const std::string& path, const Image& image) {
      events.push_back("saved " + std::to_string(code) + " " + path + " " + std::to_string(image.width) + "x" +
                       std::to_string(image.height) + " " + originOf(image).asset);
    });
    store.onMotion([this](bool on) { events.push_back(on ? "motion on" : "motion off"); });
  }

  // The tweak's steps: alloc, initWithUIImage:, setSaveWallpaperData:, "_wallpaperMode", _savePhoto, release.
  // What _savePhoto answered.
  std::optional<bool> saveAsWallpaper(ImageRef image, std::intptr_t code, bool saveData = true) {
    // The steps sit in a function of their own because the fatal ASSERT macros return without a
    // value and so need a void function. The answer travels through the member instead.
    saveInto(std::move(image), code, saveData);
    return saved;
  }
  void saveInto(ImageRef image, std::intptr_t code, bool saveData) {
    // Cleared first, so that a failed assertion or an empty answer from _savePhoto reads as none
    // and not as the result of the call before.
    saved.reset();
    auto allocated = objc::as<ObjectRef>(runtime.sendToClass(kWallpaperControllerClass, "alloc"));
    ASSERT_TRUE(allocated && *allocated);
    auto controller = objc::as<ObjectRef>(runtime.send(allocated->get(), "initWithUIImage:", {image}));
    ASSERT_TRUE(controller && *controller);
    runtime.send(controller->get(), "setSaveWallpaperData:", {saveData});
    // The code is passed at pointer width, which lets a test give values that don't fit an int.
    ASSERT_TRUE(runtime.object_setInstanceVariable(controller->get(), kWallpaperModeVariable, code));
    saved = objc::as<bool>(runtime.send(controller->get(), "_savePhoto"));
    runtime.send(controller->get(), "release");
  }
  std::optional<bool> saved;

  std::filesystem::path fileOf(std::string_view devicePath) const { return root.resolve(devicePath); }
  static std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Only the file name is recorded, since that is the part of the origin the saved event prints.
ImageRef photo(Size size, const std::string& name) {
  ImageRef image = patternImage(size);
  recordOrigin(image, {"", -1, name});
  return image;
}

TEST_F(WallpaperFixture, SavePhotoWritesTheScreensFileAndReportsLegibility) {
  // A motion replacement as the tweak installs it: motion off, then the platform's implementation.
  objc::Imp previous;
  // The lambda takes the earlier implementation by reference because it is filled in by this same
  // call, after the lambda has been made.
  runtime.MSHookMessageEx(runtime.objc_getClass(kWallpaperControllerClass), "providerLegibilitySettingsChanged:",
                          objc::Imp([&](objc::Object& self, const objc::Args& args) {
                            events.push_back("legibility");
                            auto provider = objc::arg<ObjectRef>(args, 0);
                            EXPECT_TRUE(provider && *provider);
                            if (provider) runtime.send(provider->get(), "setMotionEnabled:", {false});
                            // Without this the provider's motion would reach the motion listener
                            // but not the wallpaper, and the check of wallpaperMotion below would
                            // fail.
                            return previous(self, args);
                          }),
                          &previous);

  const ImageRef first = photo({300, 200}, "IMG_1.JPG");
  saveAsWallpaper(first, kLockScreenCode);
  saveAsWallpaper(photo({120, 90}, "IMG_2.JPG"), kHomeScreenCode);

  // Each save gives three events in a fixed order: the file is written, the replacement runs, and
  // its setMotionEnabled: reaches the store. A legibility event ahead of its saved event would
  // mean the report was sent before the write.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "saved 2 /var/mobile/Library/SpringBoard/LockBackground.jpg 300x200 IMG_1.JPG", "legibility",
                        "motion off", "saved 1 /var/mobile/Library/SpringBoard/HomeBackground.jpg 120x90 IMG_2.JPG",
                        "legibility", "motion off"}));
  EXPECT_EQ(store.wallpaperMotion(), false);
  DecodeResult lock = decodeFile(fileOf(kLockWallpaperPath));
  ASSERT_TRUE(lock.image) << lock.error;
  // JPEG is lossy, so the size is compared and not the pixels.
  EXPECT_EQ(lock.image->size(), (Size{300, 200}));
  EXPECT_EQ(first.use_count(), 1);  // the released controller let go of its image
}

TEST_F(WallpaperFixture, SavingAgainReplacesTheFileAndLeavesNoTemporaryFiles) {
  saveAsWallpaper(photo({300, 200}, "a"), kHomeScreenCode);
  // A different size from the first save, so the decoded file tells which of the two is in place.
  saveAsWallpaper(photo({64, 48}, "b"), kHomeScreenCode);
  DecodeResult home = decodeFile(fileOf(kHomeWallpaperPath));
  ASSERT_TRUE(home.image) << home.error;
  EXPECT_EQ(home.image->size(), (Size{64, 48}));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fileOf(kHomeWallpaperPath).parent_path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), "HomeBackground.jpg");
  }
  EXPECT_EQ(files, 1);
}

TEST_F(WallpaperFixture, NothingIsSavedWithoutSaveDataOrForAnotherScreenCode) {
  saveAsWallpaper(photo({50, 50}, "x"), kLockScreenCode, /*saveData=*/false);
  // 0 is also what a controller reads when no mode was set; 3 and -1 fit an int but name no
  // screen; 2^40 doesn't fit and would turn into 0 if it were cut down.
  for (std::intptr_t code : std::initializer_list<std::intptr_t>{0, 3, -1, std::intptr_t{1} << 40}) saveAsWallpaper(photo({50, 50}, "x"), code);
  // No legibility report either: it follows successful saves only.
  EXPECT_TRUE(events.empty());
  // Even the folder is missing, so the save stopped before it touched the disk.
  EXPECT_FALSE(std::filesystem::exists(fileOf(kLockWallpaperPath).parent_path()));
}

TEST_F(WallpaperFixture, AFailedWriteKeepsTheOldWallpaperAndSaysWhichStepFailedAndWhy) {
  saveAsWallpaper(photo({40, 30}, "old"), kLockScreenCode);
  const std::string before = contents(fileOf(kLockWallpaperPath));
  // Each call of the replacement in turn fails as on a full disk (between them the temporary's lock
  // is taken, on the new file and on a second descriptor that holds it up to the rename).
  const struct {
    std::size_t call;
    const char* step;
  } steps[] = {{0, "create temporary"}, {2, "write"}, {3, "sync"}, {6, "close"}, {7, "rename"}};
  for (const auto& s : steps) {
    foundation::testing::FaultyFileSystem files;
    WallpaperStore failing{root, files};
    registerWallpaperClasses(runtime, failing);
    std::vector<WallpaperSaveFailure> failures;
    failing.onFailed([&](const WallpaperSaveFailure& f) { failures.push_back(f); });
    failing.onSaved([&](int, const std::string&, const Image&) { ADD_FAILURE() << "saved despite " << s.step; });
    files.failCall(s.call, ENOSPC);
    EXPECT_EQ(saveAsWallpaper(photo({80, 60}, "new"), kLockScreenCode), std::optional<bool>(false)) << s.step;
    ASSERT_EQ(failures.size(), 1u) << s.step;
    EXPECT_EQ(failures[0].step, s.step);
    EXPECT_EQ(failures[0].error, ENOSPC) << s.step;
    EXPECT_EQ(failures[0].screenCode, kLockScreenCode) << s.step;
    EXPECT_NE(failures[0].message.find(std::strerror(ENOSPC)), std::string::npos) << failures[0].message;
    EXPECT_EQ(contents(fileOf(kLockWallpaperPath)), before) << s.step;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fileOf(kLockWallpaperPath).parent_path()),
                            std::filesystem::directory_iterator{}), 1)
        << "a temporary is left after " << s.step;
  }
  // Written ahead, then its rename fails at the save: said the same way, nothing left behind.
  {
    foundation::testing::FaultyFileSystem files;
    WallpaperStore failing{root, files};
    registerWallpaperClasses(runtime, failing);
    std::vector<WallpaperSaveFailure> failures;
    failing.onFailed([&](const WallpaperSaveFailure& f) { failures.push_back(f); });
    const ImageRef next = photo({80, 60}, "next");
    ASSERT_EQ(failing.writeAhead()->write(kLockScreenCode, next), std::nullopt);
    files.failCall(files.calls().size(), ENOSPC);  // the next call: the rename
    EXPECT_EQ(saveAsWallpaper(next, kLockScreenCode), std::optional<bool>(false));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].step, "rename");
    EXPECT_EQ(contents(fileOf(kLockWallpaperPath)), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fileOf(kLockWallpaperPath).parent_path()),
                            std::filesystem::directory_iterator{}), 1);
  }
  registerWallpaperClasses(runtime, store);
  EXPECT_EQ(saveAsWallpaper(photo({80, 60}, "new"), kLockScreenCode), std::optional<bool>(true));
}

// A writer holds its temporary's lock up to the rename: one nobody holds is a killed writer's,
// whatever pid its name carries (pid 1 always runs).
TEST_F(WallpaperFixture, TemporariesNoWriterHoldsAreRemovedAtStartAHeldOneKept) {
  saveAsWallpaper(photo({40, 30}, "old"), kLockScreenCode);
  const auto folder = fileOf(kLockWallpaperPath).parent_path();
  const std::string held = ".LockBackground.jpg.tmp-999999999-3";
  for (const std::string& name : {std::string(".LockBackground.jpg.tmp-999999999-0"), std::string(".HomeBackground.jpg.tmp-x"),
                                 std::string(".LockBackground.jpg.tmp-1-0"), held, std::string(".other.jpg.tmp-1-0")}) {
    std::ofstream(folder / name) << "part";
  }
  const int lock = ::open((folder / held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(lock, LOCK_SH), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past a just-made temporary's moment
  EXPECT_EQ(store.removeLeftTemporaries(), 3u);
  ::close(lock);
  EXPECT_TRUE(std::filesystem::exists(folder / held)) << "a live writer's";
  EXPECT_TRUE(std::filesystem::exists(folder / ".other.jpg.tmp-1-0")) << "not a wallpaper's";
  EXPECT_TRUE(std::filesystem::exists(fileOf(kLockWallpaperPath)));
}

TEST_F(WallpaperFixture, InitWithSomethingElseThanAnImageGivesNil) {
  // One value of the wrong type, and one of the right type that holds null: each is turned down by
  // a different half of the same check.
  for (std::any notAnImage : {std::any(std::string("photo.jpg")), std::any(ImageRef())}) {
    auto allocated = objc::as<ObjectRef>(runtime.sendToClass(kWallpaperControllerClass, "alloc"));
    ASSERT_TRUE(allocated);
    EXPECT_FALSE(runtime.send(allocated->get(), "initWithUIImage:", {notAnImage}).has_value());
  }
}

TEST_F(WallpaperFixture, LegibilityChangeOfAPlatformControllerRunsTheReplacements) {
  objc::Imp previous;
  int calls = 0;
  runtime.MSHookMessageEx(runtime.objc_getClass(kWallpaperControllerClass), "providerLegibilitySettingsChanged:",
                          objc::Imp([&](objc::Object& self, const objc::Args& args) {
                            ++calls;
                            // True here, where the save test uses false, so both values are seen
                            // travelling from the provider to the store.
                            if (auto p = objc::arg<ObjectRef>(args, 0)) runtime.send(p->get(), "setMotionEnabled:", {true});
                            return previous(self, args);
                          }),
                          &previous);
  reportLegibilityChange(runtime);
  EXPECT_EQ(calls, 1);
  // No saved event: this controller was never given an image or sent _savePhoto.
  EXPECT_EQ(events, (std::vector<std::string>{"motion on"}));
  // Set by the earlier implementation, which the replacement calls last; the listener's event
  // alone would not show that it ran.
  EXPECT_EQ(store.wallpaperMotion(), true);
}

}  // namespace
}  // namespace imaging

namespace imaging {
namespace {

std::vector<char> bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

// The store's write ahead: the file waits beside the wallpaper, which stays as it was, and the save of
// that very image renames it into place; any other image is written whole, and no temporary stays.
TEST_F(WallpaperFixture, WrittenAheadIsTakenOnlyForThatImageWithTheSameBytes) {
  // Same size but different seeds: the blue values are 121 or 134 in the first and 243 or 12 in
  // the second, so their files can be told apart.
  const ImageRef first = patternImage({40, 30}, 1), second = patternImage({40, 30}, 2);
  // The bytes a plain save gives, in a device of its own.
  test_support::TemporaryFolder elsewhere;
  foundation::DeviceRoot otherRoot{elsewhere.path()};
  WallpaperStore plain{otherRoot};
  ASSERT_TRUE(plain.save(kLockScreenCode, *first));
  // Read before the next save, which replaces the same file.
  const auto firstBytes = bytesOf(otherRoot.resolve(kLockWallpaperPath));
  ASSERT_TRUE(plain.save(kLockScreenCode, *second));
  const auto secondBytes = bytesOf(otherRoot.resolve(kLockWallpaperPath));

  const auto lockFile = fileOf(kLockWallpaperPath);
  // Puts known bytes in place, so the check after the write ahead can tell an untouched wallpaper
  // from a replaced one.
  ASSERT_TRUE(store.save(kLockScreenCode, *second));
  // An empty result is success; a value says that nothing was written.
  ASSERT_EQ(store.writeAhead()->write(kLockScreenCode, first), std::nullopt);
  EXPECT_EQ(bytesOf(lockFile), secondBytes);  // untouched until the save
  // The wallpaper and the temporary waiting beside it.
  EXPECT_EQ(namesIn(lockFile.parent_path()).size(), 2u);
  ASSERT_TRUE(store.save(kLockScreenCode, *first));
  EXPECT_EQ(bytesOf(lockFile), firstBytes);
  EXPECT_EQ(namesIn(lockFile.parent_path()), std::vector<std::string>{"LockBackground.jpg"});

  // Written ahead for one image, saved with another: the other's bytes, the temporary gone.
  ASSERT_EQ(store.writeAhead()->write(kLockScreenCode, first), std::nullopt);
  ASSERT_TRUE(store.save(kLockScreenCode, *second));
  EXPECT_EQ(bytesOf(lockFile), secondBytes);
  EXPECT_EQ(namesIn(lockFile.parent_path()), std::vector<std::string>{"LockBackground.jpg"});

  // An image gone since: nothing at its old address can take its file.
  {
    // The scope ends this image's life while its file is still waiting, so that file must be
    // thrown away at the next save.
    ImageRef gone = patternImage({40, 30}, 1);
    ASSERT_EQ(store.writeAhead()->write(kLockScreenCode, gone), std::nullopt);
  }
  ASSERT_TRUE(store.save(kLockScreenCode, *second));
  EXPECT_EQ(bytesOf(lockFile), secondBytes);

  // No screen of that code, or no image: nothing written.
  EXPECT_TRUE(store.writeAhead()->write(7, first));
  EXPECT_TRUE(store.writeAhead()->write(kHomeScreenCode, nullptr));
  // Also shows that the file written for the image now gone was removed.
  EXPECT_EQ(namesIn(lockFile.parent_path()), std::vector<std::string>{"LockBackground.jpg"});

  // A worker may still hold the write ahead when the store goes: what was written is removed, and
  // nothing more is.
  std::shared_ptr<WallpaperWriteAhead> kept;
  {
    // Shares the other device, where the plain store left a lock wallpaper, so one name is
    // expected at the end and not an empty folder.
    WallpaperStore leaving{otherRoot};
    kept = leaving.writeAhead();
    ASSERT_EQ(kept->write(kHomeScreenCode, first), std::nullopt);
  }
  // Refused although the code and the image are both good: the store it belonged to is gone.
  EXPECT_TRUE(kept->write(kLockScreenCode, first));
  const auto otherFolder = otherRoot.resolve(kLockWallpaperPath).parent_path();
  EXPECT_EQ(namesIn(otherFolder), std::vector<std::string>{"LockBackground.jpg"});
}

}  // namespace
}  // namespace imaging
