/*
 * Follows the xscreensaver daemon by running its command-line tool as child processes and reading
 * what they print. A one-shot `-time` query tells whether a daemon answers; if so, a long-lived
 * `-watch` child is started and its lines are read one at a time, each read starting the next.
 * When that output ends, absence is reported and a timer leads back to the query. Callbacks run on
 * the given context, and cancellation keeps late answers from touching a destroyed watch.
 */
#include "desktop/session/xscreensaver_watch.h"

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/session_bus.h"

namespace desktop {
namespace {

constexpr const char* kCommand = "xscreensaver-command";
constexpr guint kRetrySeconds = 5;

// xscreensaver lives on an X display; without one its command falls back to ":0", which may be
// another session's server.
bool onAnXDisplay() {
  const char* display = g_getenv("DISPLAY");
  return display && *display;
}

}  // namespace

XscreensaverWatch::XscreensaverWatch(GMainContext* context, std::function<void(bool)> presence,
                                     std::function<void(bool)> changed)
    : context_(context),
      presence_(std::move(presence)),
      changed_(std::move(changed)),
      asking_(g_cancellable_new()) {
  // Looked up only here: without the command or a display, absence is told before the constructor
  // returns and no retry is ever scheduled.
  gchar* found = g_find_program_in_path(kCommand);
  installed_ = found != nullptr && onAnXDisplay();
  g_free(found);
  if (installed_) {
    tryStart();
  } else {
    told_ = true;
    presence_(false);
  }
}

XscreensaverWatch::~XscreensaverWatch() {
  g_cancellable_cancel(asking_.get());
  if (cancel_) g_cancellable_cancel(cancel_.get());
  if (watcher_) g_subprocess_force_exit(watcher_.get());
  // Destroying the source keeps its callback from running with a dangling `this`; the unref drops
  // the reference held in retry_.
  if (retry_) {
    g_source_destroy(retry_);
    g_source_unref(retry_);
  }
}

void askXscreensaverLocked(GMainContext* context, GCancellable* cancellable,
                           std::function<void(std::optional<bool>)> done) {
  if (!onAnXDisplay()) return done(std::nullopt);
  // GIO delivers an async result to the context that is thread-default when the operation starts,
  // so this scope must cover the call below.
  foundation::ThreadDefaultContext scope(context);
  GSubprocess* command = g_subprocess_new(
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), nullptr,
      kCommand, "-time", nullptr);
  if (!command) return done(std::nullopt);
  using Done = std::function<void(std::optional<bool>)>;
  g_subprocess_communicate_utf8_async(
      command, nullptr, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        // Takes over the reference from g_subprocess_new, so the process object is released on
        // every path out.
        GRef<GSubprocess> command(G_SUBPROCESS(source));
        gchar* out = nullptr;
        GError* raw = nullptr;
        const bool read = g_subprocess_communicate_utf8_finish(command.get(), result, &out, nullptr, &raw);
        ErrorRef error(raw);
        const std::string text = out ? out : "";
        g_free(out);
        // Leaves without calling `done`, whose captures may already be gone; the unique_ptr still
        // frees it.
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        // "XScreenSaver 6.06: screen locked since ...", "screen blanked since", "screen non-blanked since".
        if (!read || !g_subprocess_get_successful(command.get()) || text.find("screen ") == std::string::npos) {
          return (*done)(std::nullopt);
        }
        (*done)(text.find("screen locked") != std::string::npos);
      },
      new Done(std::move(done)));
}

void XscreensaverWatch::askLocked(std::function<void(std::optional<bool>)> done) {
  askXscreensaverLocked(context_, asking_.get(), std::move(done));
}

void XscreensaverWatch::tryStart() {
  askLocked([this](std::optional<bool> locked) {
    if (!locked) {
      // Absence is told on the first failed look only; later failed retries stay silent.
      if (!told_) presence_(false);
      told_ = true;
      retryLater();
      return;
    }
    startWatching();
  });
}

void XscreensaverWatch::startWatching() {
  foundation::ThreadDefaultContext scope(context_);
  watcher_.reset(g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                  nullptr, kCommand, "-watch", nullptr));
  if (!watcher_) {
    retryLater();
    return;
  }
  lines_.reset(g_data_input_stream_new(g_subprocess_get_stdout_pipe(watcher_.get())));
  cancel_.reset(g_cancellable_new());
  // The read completes only when the context runs, so presence_(true) still comes before the first
  // changed_.
  readLine();
  told_ = true;
  presence_(true);
}

void XscreensaverWatch::retryLater() {
  if (retry_) return;
  retry_ = g_timeout_source_new_seconds(kRetrySeconds);
  g_source_set_callback(
      retry_,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<XscreensaverWatch*>(data);
        g_source_unref(self->retry_);
        // Cleared before tryStart(), which can fail at once and call retryLater(); with retry_
        // still set, that would return early and the polling would stop.
        self->retry_ = nullptr;
        self->tryStart();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(retry_, context_);
}

void XscreensaverWatch::readLine() {
  foundation::ThreadDefaultContext scope(context_);
  g_data_input_stream_read_line_async(lines_.get(), G_PRIORITY_DEFAULT, cancel_.get(), &XscreensaverWatch::lineRead,
                                      this);
}

void XscreensaverWatch::lineRead(GObject* stream, GAsyncResult* result, gpointer data) {
  GError* raw = nullptr;
  gchar* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result, nullptr, &raw);
  ErrorRef error(raw);
  // Cancelled: the watch is gone, and with it `data`.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  auto* self = static_cast<XscreensaverWatch*>(data);
  if (!line) {
    // The daemon ended, and the watch with it.
    self->watcher_.reset();
    self->lines_.reset();
    self->cancel_.reset();
    self->presence_(false);
    self->retryLater();
    return;
  }
  const std::string_view text(line);
  // rfind at position 0 matches only a prefix, so "BLANK ..." fits neither test and reports
  // nothing.
  if (text.rfind("LOCK", 0) == 0) {
    self->changed_(true);
  } else if (text.rfind("UNBLANK", 0) == 0) {
    self->changed_(false);
  }
  // `text` points into `line`, so it is freed only after the comparisons.
  g_free(line);
  self->readLine();
}

}  // namespace desktop
