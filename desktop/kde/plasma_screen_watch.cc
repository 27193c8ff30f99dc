/*
 * Polls in two chained asynchronous steps: a timer tick starts the shell script, its reply starts
 * the request for KWin's scales, and that reply hands the combined layout to the callback. One
 * heap-allocated Ask travels through both steps as their user data, and asking_ stays true until
 * the chain ends. Nothing is compared with the layout before, so the callback gets an unchanged
 * one again at each round.
 */
#include "desktop/kde/plasma_screen_watch.h"

#include <optional>
#include <string>

#include "desktop/kde/kde_wallpaper.h"
#include "desktop/kde/kwin_scales.h"
#include "platform/foundation/session_bus.h"

namespace desktop {

// One ask in flight: the shell's screens, then KWin's scales. It holds the cancellable, so a reply
// after the watch has gone (cancelled) touches nothing of it.
struct PlasmaScreenWatch::Ask {
  PlasmaScreenWatch* watch;
  GCancellable* cancellable;
  std::string printed;
  ~Ask() { g_object_unref(cancellable); }
};

PlasmaScreenWatch::PlasmaScreenWatch(GDBusConnection* session, GMainContext* context,
                                     std::function<void(const MonitorLayout&)> seen)
    : session_(G_DBUS_CONNECTION(g_object_ref(session))),
      context_(context),
      seen_(std::move(seen)),
      cancellable_(g_cancellable_new()) {
  // The first ask comes one interval after construction, as nothing here calls ask() directly.
  timer_ = g_timeout_source_new(kIntervalMs);
  g_source_set_callback(
      timer_,
      [](gpointer data) -> gboolean {
        static_cast<PlasmaScreenWatch*>(data)->ask();
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
  g_source_attach(timer_, context);
}

PlasmaScreenWatch::~PlasmaScreenWatch() {
  g_source_destroy(timer_);
  g_source_unref(timer_);
  // An Ask in flight holds its own reference to this object, so it still sees the cancelled state
  // after the unref below and deletes itself.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
}

void PlasmaScreenWatch::ask() {
  if (asking_) return;
  asking_ = true;
  // The replies come on the host's loop.
  std::optional<foundation::ThreadDefaultContext> scope;
  if (context_) scope.emplace(context_);
  auto* ask = new Ask{this, G_CANCELLABLE(g_object_ref(cancellable_)), {}};
  askPlasmaScript(
      session_.get(), plasmaScreensScript(), ask->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* ask = static_cast<Ask*>(data);
        auto printed = plasmaScriptFinish(G_DBUS_CONNECTION(source), result);
        // Tested before ask->watch is read, because that pointer dangles once the destructor has
        // run.
        if (g_cancellable_is_cancelled(ask->cancellable)) {
          delete ask;
          return;
        }
        PlasmaScreenWatch* watch = ask->watch;
        // Nothing to compare while no shell answers, or it has no desktop on a screen.
        if (!printed || plasmaLayout(*printed, {}).empty()) {
          // Without this reset the next tick would return at once and the polling would stop for
          // good.
          watch->asking_ = false;
          delete ask;
          return;
        }
        ask->printed = std::move(*printed);
        // The scope made in ask() ended when that call returned, so the second request needs the
        // context set again.
        std::optional<foundation::ThreadDefaultContext> scope;
        if (watch->context_) scope.emplace(watch->context_);
        askKwinScreenScales(
            G_DBUS_CONNECTION(source), ask->cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              auto* ask = static_cast<Ask*>(data);
              const ScreenScales scales = kwinScreenScalesFinish(G_DBUS_CONNECTION(source), result);
              if (!g_cancellable_is_cancelled(ask->cancellable)) {
                PlasmaScreenWatch* watch = ask->watch;
                watch->asking_ = false;
                watch->seen_(plasmaLayout(ask->printed, scales));
              }
              delete ask;
            },
            ask);
      },
      ask);
}

}  // namespace desktop
