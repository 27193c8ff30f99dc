/*
 * Tests blur and perspective zoom, from the plain rules up to the wallpaper files a switch saves.
 * The tests without a fixture call the blur functions and the motion replacement directly. The
 * fixture tests drive two switchers that share one photo library and one table of controller
 * origins, then compare the saved lines, the motion values sent and the stored motion setting.
 * Both modes hook the same controller message, so the origin table decides whose setting reaches
 * the provider.
 */
#include "tweak/switcher/apply_photo.h"

#include <gtest/gtest.h>

#include "platform/imaging/image_origins.h"

#include "platform/imaging/decode.h"
#include "platform/imaging/wallpaper_controller.h"
#include "testing/tweak_home_screen.h"
#include "tweak/switcher/blur_photo.h"

namespace tweak {
namespace {

using test_support::photo;
using Lines = std::vector<std::string>;

// The home and lock columns are screen codes 1 and 2. Codes 3 and 0 name neither screen and must
// be refused even under mode 0, which blurs both.
TEST(BlurRule, TheTableOfBlurModesAndScreens) {
  const struct {
    std::int32_t blurMode;
    bool home, lock;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}, {5, false, false},
               {-1, false, false}, {INT32_MIN, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(blurRuleApplies(c.blurMode, 1), c.home) << "blur mode " << c.blurMode;
    EXPECT_EQ(blurRuleApplies(c.blurMode, 2), c.lock) << "blur mode " << c.blurMode;
    EXPECT_FALSE(blurRuleApplies(c.blurMode, 3)) << "blur mode " << c.blurMode;
    EXPECT_FALSE(blurRuleApplies(c.blurMode, 0)) << "blur mode " << c.blurMode;
  }
}

TEST(BlurPhoto, KeepsTheSizeAndBlursWithoutTouchingTheEdges) {
  for (imaging::Size size : {imaging::Size{750, 1334}, imaging::Size{31, 17}, imaging::Size{1, 1}}) {
    imaging::ImageRef original = imaging::patternImage(size, 4);
    imaging::ImageRef blurred = blurPhoto(original, 12);
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->size(), size);
    // A single pixel has no neighbour to mix with, so its blur may equal the original; the larger
    // patterns must change.
    if (size.width > 1) {
      EXPECT_NE(blurred->pixels, original->pixels);
    }
    EXPECT_EQ(imaging::originOf(*blurred).blurRadius, 12);
  }
  // Averaging one uniform colour gives that colour again, so a changed pixel could only come from
  // how the filter treats the area outside the image.
  imaging::ImageRef grey = imaging::solidImage({64, 40}, 128, 128, 128);
  EXPECT_EQ(blurPhoto(grey, 40)->pixels, grey->pixels);  // no fade or darkening at the borders
}

TEST(BlurPhoto, RadiusZeroGoesThroughTheFilterAndComesBackTheSame) {
  imaging::ImageRef original = imaging::patternImage({45, 80}, 2);
  imaging::ImageRef out = blurPhoto(original, 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixels, original->pixels);
  // The recorded radius of 0 shows that the image came out of the filter and is not the input
  // handed straight back.
  EXPECT_EQ(imaging::originOf(*out).blurRadius, 0);
  EXPECT_FALSE(blurPhoto(nullptr, 5));
}

TEST(BlurStrength, ClampedIntoTheSlidersRange) {
  const struct {
    std::int32_t in, want;
  } cases[] = {{-5, 0}, {0, 0}, {5, 5}, {40, 40}, {41, 40}, {INT32_MAX, 40}, {INT32_MIN, 0}};
  for (const auto& c : cases) EXPECT_EQ(clampedBlurStrength(c.in), c.want) << c.in;
}

// Both modes' switchers over one library, with the motion replacements chained as the initialisers
// install them: Lumiroll first, Tempovue outside it.
struct ApplyTest : ::testing::Test, test_support::TweakHomeScreen {
  // The snapshots stand before the switchers, which keep references to them: members are destroyed
  // in reverse order, so the settings outlive their readers.
  LumirollSnapshot lumiroll;
  TempovueSnapshot tempovue;
  Switcher lumirollSwitcher{env, lumiroll, SwitcherMode::Lumiroll, origins};
  Switcher tempovueSwitcher{env, tempovue, SwitcherMode::Tempovue, origins};
  // Each slot receives the implementation its hook displaces. The lambdas capture this and read
  // the slot when the message arrives, because it is still empty while the lambda is being built.
  objc::Imp lumirollSlot, tempovueSlot;

  ApplyTest() {
    library.addGroup("A", {photo("a0.jpg", 1), photo("a1.jpg", 2)});
    // The casts give the braced list one element type; the two snapshot pointers differ in type
    // and the loop would not compile without them.
    for (ModeSettings* s : {static_cast<ModeSettings*>(&lumiroll), static_cast<ModeSettings*>(&tempovue)}) s->homeAlbum = s->lockAlbum = "A";
    // A walk returns at once while there is no library handle, so both switchers need theirs
    // before a switch can save anything.
    lumirollSwitcher.createHandle();
    tempovueSwitcher.createHandle();
    objc::Class* cls = runtime.objc_getClass(imaging::kWallpaperControllerClass);
    runtime.MSHookMessageEx(cls, "providerLegibilitySettingsChanged:",
                            objc::Imp([this](objc::Object& c, const objc::Args& a) {
                              return motionReplacement(SwitcherMode::Lumiroll, lumiroll.perspectiveZoom, origins,
                                                       runtime, c, a, lumirollSlot);
                            }),
                            &lumirollSlot);
    // Installed second, so a message enters here first. From here tempovueSlot leads to the
    // Lumiroll replacement, and lumirollSlot leads on to the class's own method.
    runtime.MSHookMessageEx(cls, "providerLegibilitySettingsChanged:",
                            objc::Imp([this](objc::Object& c, const objc::Args& a) {
                              return motionReplacement(SwitcherMode::Tempovue, tempovue.perspectiveZoom, origins,
                                                       runtime, c, a, tempovueSlot);
                            }),
                            &tempovueSlot);
  }
};

TEST_F(ApplyTest, BlurFollowsTheBlurSettingsOfTheApplyingMode) {
  const struct {
    bool enabled;
    std::int32_t blurMode, strength, wallpaperMode;
    // A wanted line gives the screen code, album, index and file, then the radius if the photo was
    // blurred. In the first case wallpaper mode 0 saves both screens, home first, but blur mode 1
    // covers home alone, so code 2 has no blur. Strength 90 is cut to 40, and strength 0 still
    // counts as a blur, with radius 0.
    Lines want;
  } cases[] = {
      {true, 1, 5, 0, {"1 A#0 a0.jpg blur 5", "2 A#0 a0.jpg"}},
      {true, 2, 5, 1, {"1 A#0 a0.jpg"}},
      {false, 0, 5, 0, {"1 A#0 a0.jpg", "2 A#0 a0.jpg"}},
      {true, 5, 5, 0, {"1 A#0 a0.jpg", "2 A#0 a0.jpg"}},
      {true, -1, 5, 0, {"1 A#0 a0.jpg", "2 A#0 a0.jpg"}},
      {true, 0, 0, 2, {"2 A#0 a0.jpg blur 0"}},
      {true, 0, 90, 2, {"2 A#0 a0.jpg blur 40"}},
      {true, 0, -7, 1, {"1 A#0 a0.jpg blur 0"}},
  };
  for (const auto& c : cases) {
    lumiroll.blurEnabled = c.enabled;
    lumiroll.blurMode = c.blurMode;
    lumiroll.blurStrength = c.strength;
    tempovue.blurEnabled = !c.enabled;  // the other mode's settings play no part
    // A successful pick moves the index of its screen on, so without this a later case would start
    // at a1.jpg instead of a0.jpg.
    lumirollSwitcher.resetIndices();
    dispatchWallpaperMode(lumirollSwitcher, c.wallpaperMode);
    EXPECT_EQ(takeSaved(), c.want) << "blur " << c.enabled << " mode " << c.blurMode << " strength " << c.strength
                                   << " wallpaper mode " << c.wallpaperMode;
  }
}

TEST_F(ApplyTest, SavedWallpaperIsARealImageOfTheFittedSize) {
  // The photo is twice the wanted size in both directions: 1500 by 2000 must be saved as 750 by
  // 1000, with its proportions kept.
  library.addGroup("Big", {{"big.jpg", imaging::patternImage({1500, 2000}, 9)}});
  lumiroll.lockAlbum = "Big";
  lumiroll.blurEnabled = true;
  lumirollSwitcher.switchLockScreenWallpaper(2);
  // The test sets no strength, so the radius of 5 comes from the snapshot's default.
  EXPECT_EQ(takeSaved(), (Lines{"2 Big#0 big.jpg blur 5"}));
  imaging::DecodeResult file = imaging::decodeFile(root.resolve(imaging::kLockWallpaperPath));
  ASSERT_TRUE(file.image) << file.error;
  EXPECT_EQ(file.image->size(), (imaging::Size{750, 1000}));
}

TEST_F(ApplyTest, EachWallpaperFollowsThePerspectiveZoomOfTheModeThatAppliedIt) {
  lumiroll.perspectiveZoom = true;
  tempovue.perspectiveZoom = false;
  // Both replacements see this controller, but its origin is Tempovue, so a single false is sent
  // and Lumiroll's true is not.
  tempovueSwitcher.switchLockScreenWallpaper(2);
  takeSaved();
  EXPECT_EQ(motion, (std::vector<bool>{false}));
  EXPECT_EQ(store.wallpaperMotion(), false);

  motion.clear();
  lumirollSwitcher.switchBothWallpapers();
  takeSaved();
  // Two wallpapers mean two controllers, and each gets one value, not one from each mode.
  EXPECT_EQ(motion, (std::vector<bool>{true, true}));
  EXPECT_EQ(store.wallpaperMotion(), true);

  // A controller the tweak did not create follows Lumiroll mode.
  motion.clear();
  // The settings are now the reverse of those above. Tempovue says true and the stored value is
  // still true, so a false can only come from Lumiroll's setting.
  lumiroll.perspectiveZoom = false;
  tempovue.perspectiveZoom = true;
  imaging::reportLegibilityChange(runtime);
  EXPECT_EQ(motion, (std::vector<bool>{false}));
  EXPECT_EQ(store.wallpaperMotion(), false);
  EXPECT_EQ(liveControllers(), 0);
}

TEST(MotionReplacement, CallsOnWithTheSameReceiverAndArgumentsWhateverTheMode) {
  objc::Runtime runtime;
  objc::Class& cls = runtime.registerClass("Controller");
  objc::Class& providerClass = runtime.registerClass("Provider");
  std::vector<std::string> calls;
  runtime.defineMethod(providerClass, "setMotionEnabled:", objc::Imp([&](objc::Object&, const objc::Args& a) {
                         calls.push_back(*objc::arg<bool>(a, 0) ? "motion on" : "motion off");
                         return std::any{};
                       }));
  auto controller = runtime.createInstance(cls);
  std::shared_ptr<objc::Object> provider = runtime.createInstance(providerClass);
  const objc::Args args{provider};
  objc::Object* seen = nullptr;
  objc::Imp previous([&](objc::Object& self, const objc::Args& a) {
    seen = &self;
    // An absent argument compares unequal to the provider, so the call with empty arguments is
    // recorded under the second label.
    calls.push_back(objc::arg<std::shared_ptr<objc::Object>>(a, 0) == provider ? "previous" : "previous, other args");
    // An arbitrary result, there to show that the replacement returns what the previous
    // implementation gave.
    return std::any(7);
  });
  ControllerOrigins origins;
  origins.mark(controller.get(), SwitcherMode::Tempovue);

  std::any r = motionReplacement(SwitcherMode::Lumiroll, true, origins, runtime, *controller, args, previous);
  EXPECT_EQ(objc::as<int>(r), 7);
  motionReplacement(SwitcherMode::Tempovue, false, origins, runtime, *controller, args, previous);
  origins.forget(controller.get());
  motionReplacement(SwitcherMode::Tempovue, false, origins, runtime, *controller, args, previous);
  motionReplacement(SwitcherMode::Lumiroll, true, origins, runtime, *controller, {}, previous);  // no argument
  // Four calls leave five entries. Lumiroll does not match the mark and only calls on; Tempovue
  // matches and sends off first. Once forgotten, the controller counts as Lumiroll's, so Tempovue
  // only calls on. The last call matches but has no provider to send to, and its empty arguments
  // are passed on unchanged.
  EXPECT_EQ(calls, (Lines{"previous", "motion off", "previous", "previous", "previous, other args"}));
  EXPECT_EQ(seen, controller.get());
}

}  // namespace
}  // namespace tweak
