#include "desktop/session/xscreensaver_watch.h"

#include <string>
#include <string_view>

#include "platform/foundation/session_bus.h"

namespace desktop {
namespace {

constexpr const char* kCommand = "xscreensaver-command";
constexpr guint kRetrySeconds = 5;

}  // namespace

XscreensaverWatch::XscreensaverWatch(GMainContext* context, std::function<void(bool)> presence,
                                     std::function<void(bool)> changed)
    : context_(context), presence_(std::move(presence)), changed_(std::move(changed)) {
  gchar* found = g_find_program_in_path(kCommand);
  installed_ = found != nullptr;
  g_free(found);
  if (installed_) tryStart();
}

XscreensaverWatch::~XscreensaverWatch() {
  if (cancel_) g_cancellable_cancel(cancel_.get());
  if (watcher_) g_subprocess_force_exit(watcher_.get());
  if (retry_) {
    g_source_destroy(retry_);
    g_source_unref(retry_);
  }
}

std::optional<bool> XscreensaverWatch::locked() {
  // "XScreenSaver 6.06: screen locked since ...", "screen blanked since", "screen non-blanked since".
  gchar* out = nullptr;
  gint status = 1;
  const gchar* argv[] = {kCommand, "-time", nullptr};
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out,
                    nullptr, &status, nullptr)) {
    return std::nullopt;
  }
  const std::string text = out ? out : "";
  g_free(out);
  if (!g_spawn_check_wait_status(status, nullptr) || text.find("screen ") == std::string::npos) return std::nullopt;
  return text.find("screen locked") != std::string::npos;
}

void XscreensaverWatch::tryStart() {
  if (!locked()) {
    retryLater();
    return;
  }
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
  readLine();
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
  if (text.rfind("LOCK", 0) == 0) {
    self->changed_(true);
  } else if (text.rfind("UNBLANK", 0) == 0) {
    self->changed_(false);
  }
  g_free(line);
  self->readLine();
}

}  // namespace desktop
