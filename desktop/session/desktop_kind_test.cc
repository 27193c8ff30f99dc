#include "desktop/session/desktop_kind.h"

#include <gtest/gtest.h>

#include "desktop/common/display_config.h"
#include "desktop/common/monitor_layout.h"
#include "desktop/session/desktop_backends.h"
#include "desktop/session/desktop_wallpapers.h"
#include "testing/desktop/fake_services.h"

namespace desktop {
namespace {

TEST(DesktopKind, TheSessionsDesktopNameDecides) {
  const struct {
    const char* current;
    DesktopKind kind;
  } cases[] = {{"GNOME", DesktopKind::Gnome},        {"ubuntu:GNOME", DesktopKind::Gnome},
               {"Budgie:GNOME", DesktopKind::Budgie},  {"X-Cinnamon", DesktopKind::Cinnamon},
               {"MATE", DesktopKind::Mate},            {"KDE", DesktopKind::Kde},
               {"Unity:Unity7", DesktopKind::Gnome},   {"", DesktopKind::Files},
               {"GNOMEX:KDEX", DesktopKind::Files},    {"Windows:X-Cinnamon", DesktopKind::Cinnamon}};
  for (const auto& c : cases) EXPECT_EQ(detectDesktop(c.current, nullptr), c.kind) << "'" << c.current << "'";
  for (const char* name : {"kde", "gnome", "cinnamon", "mate", "budgie"}) {
    const auto choice = parseDesktopChoice(name);
    ASSERT_TRUE(choice) << name;
    const DesktopBackend* backend = backendOf(wantedDesktop(*choice, {}, nullptr));
    ASSERT_TRUE(backend) << name;
    EXPECT_STREQ(backend->option, name);
  }
  EXPECT_EQ(parseDesktopChoice("KDE"), std::nullopt);
  // What "auto" looked for is said when it finds nothing.
  const std::string why = noDesktopFound("Windows");
  for (const char* named : {"\"Windows\"", "X-Cinnamon", "MATE", "org.Cinnamon", "org.gnome.Shell"}) {
    EXPECT_NE(why.find(named), std::string::npos) << named << " in " << why;
  }
}

TEST(DesktopKind, WithoutANameTheShellOnTheBusDecides) {
  test_support::PrivateBus bus;
  testing::ServiceThread services;
  GRef<GDBusConnection> client = testing::connect(bus);
  ASSERT_TRUE(client) << "no private bus";
  EXPECT_EQ(detectDesktop("", client.get()), DesktopKind::Files);
  testing::FakePlasmaShell shell(services, bus);
  EXPECT_EQ(detectDesktop("", client.get()), DesktopKind::Kde);
  EXPECT_EQ(detectDesktop("GNOME", client.get()), DesktopKind::Gnome);
}

// Cinnamon's session runs GNOME's programs too, but owns its own name: it is Cinnamon, never GNOME.
TEST(DesktopKind, CinnamonOnTheBusIsNotGnome) {
  test_support::PrivateBus bus;
  testing::ServiceThread services;
  GRef<GDBusConnection> client = testing::connect(bus);
  ASSERT_TRUE(client) << "no private bus";
  const auto own = [&](const char* name) {
    return std::make_unique<testing::FakeService>(services, bus, name, "/", "<node/>",
                                                  [](const std::string&, GVariant*) -> GVariant* { return nullptr; });
  };
  auto gnome = own("org.gnome.Shell.Screenshot");
  auto cinnamon = own("org.Cinnamon");
  EXPECT_EQ(detectDesktop("", client.get()), DesktopKind::Cinnamon);
}

TEST(MonitorSize, ThePrimaryMonitorsCurrentMode) {
  test_support::PrivateBus bus;
  testing::ServiceThread services;
  GRef<GDBusConnection> client = testing::connect(bus);
  ASSERT_TRUE(client) << "no private bus";
  EXPECT_TRUE(mutterMonitors(client.get()).empty());
  testing::FakeDisplayConfig display(services, bus, {1280, 800}, {1920, 1080});
  // The primary first, whatever the compositor's order; each at its place in the layout.
  EXPECT_EQ(mutterMonitors(client.get()),
            (MonitorLayout{{"eDP-1", 0, 0, {1280, 800}, true, {1280, 800}},
                           {"HDMI-1", 1280, 0, {1920, 1080}, false, {1920, 1080}}}));
  EXPECT_EQ(spanningSize(mutterMonitors(client.get())), (imaging::Size{3200, 1080}));

  // The primary at 200%: a logical layout gives it half its mode to cover, a physical one all of it;
  // either way its copies have the mode's pixels.
  display.setScale(2, true);
  EXPECT_EQ(mutterMonitors(client.get()),
            (MonitorLayout{{"eDP-1", 0, 0, {640, 400}, true, {1280, 800}},
                           {"HDMI-1", 640, 0, {1920, 1080}, false, {1920, 1080}}}));
  display.setScale(2, false);
  EXPECT_EQ(mutterMonitors(client.get()),
            (MonitorLayout{{"eDP-1", 0, 0, {1280, 800}, true, {1280, 800}},
                           {"HDMI-1", 1280, 0, {1920, 1080}, false, {1920, 1080}}}));
}

// A spanned picture at the most scaled monitor's pixels: two logical 960x540 monitors, the left at
// 200%, the right at 100% and lower down.
TEST(MonitorSize, ASpannedPictureIsLaidOutAtTheMostScaledMonitorsPixels) {
  const MonitorLayout logical{{"A", 0, 0, {960, 540}, true, {1920, 1080}}, {"B", 960, 100, {960, 540}, false, {960, 540}}};
  const MonitorLayout drawn = spanningPixels(logical);
  EXPECT_EQ(drawn, (MonitorLayout{{"A", 0, 0, {1920, 1080}, true, {1920, 1080}},
                                  {"B", 1920, 200, {1920, 1080}, false, {1920, 1080}}}));
  EXPECT_EQ(spanningSize(drawn), (imaging::Size{3840, 1280}));
  const MonitorLayout plain{{"A", 0, 0, {800, 600}, true}};
  EXPECT_EQ(pixelSize(spanningPixels(plain)[0]), (imaging::Size{800, 600}));
}

}  // namespace
}  // namespace desktop
