#include "platform/photos/folder_watch.h"

#include <gio/gio.h>

#include <chrono>
#include <vector>

namespace photos {
namespace {

// Changes come in bursts (a copy of many photos): read the folder again once they pause this long.
constexpr auto kSettle = std::chrono::milliseconds(300);

}  // namespace

struct FolderWatch::Monitors : std::enable_shared_from_this<FolderWatch::Monitors> {
  foundation::GlibRunLoop& loop;
  std::filesystem::path folder;
  std::shared_ptr<AlbumListing> listing;
  GFileMonitor* top = nullptr;
  std::vector<GFileMonitor*> albums;
  foundation::RunLoop::TimerId pending = 0;

  Monitors(foundation::GlibRunLoop& l, std::filesystem::path f, std::shared_ptr<AlbumListing> s)
      : loop(l), folder(std::move(f)), listing(std::move(s)) {}

  ~Monitors() {
    if (pending) loop.cancel(pending);
    if (top) release(top);
    for (GFileMonitor* m : albums) release(m);
  }

  void release(GFileMonitor* m) {
    g_signal_handlers_disconnect_by_data(m, this);
    g_file_monitor_cancel(m);
    g_object_unref(m);
  }

  // Monitors attach to the thread's default context: the loop's is pushed while one is made.
  GFileMonitor* watch(const std::filesystem::path& dir) {
    g_main_context_push_thread_default(loop.context());
    GFile* file = g_file_new_for_path(dir.c_str());
    GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor) g_signal_connect(monitor, "changed", G_CALLBACK(&Monitors::changed), this);
    g_main_context_pop_thread_default(loop.context());
    return monitor;
  }

  // One monitor per album folder of `scan`, replacing those before.
  void watchAlbums(const FolderScan& scan) {
    for (GFileMonitor* m : albums) release(m);
    albums.clear();
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::canonical(folder, ec);
    if (ec) return;
    for (const ScannedAlbum& album : scan.albums) {
      std::error_code e;
      const std::filesystem::path dir = std::filesystem::canonical(root / album.name, e);
      if (!e) {
        if (GFileMonitor* m = watch(dir)) albums.push_back(m);
      }
    }
  }

  // Reads the folder on a worker thread; back on the loop, the album folders it lists are watched.
  void scanAhead() {
    std::weak_ptr<Monitors> self = weak_from_this();
    foundation::GlibRunLoop* l = &loop;
    listing->scanAhead([self, l](std::shared_ptr<const FolderScan> scan) {
      l->post([self, scan] {
        if (auto me = self.lock()) me->watchAlbums(*scan);
      });
    });
  }

  static void changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
    auto* self = static_cast<Monitors*>(data);
    self->listing->invalidate();
    if (self->pending) self->loop.cancel(self->pending);
    std::weak_ptr<Monitors> weak = self->weak_from_this();
    self->pending = self->loop.scheduleAt(self->loop.now() + kSettle, [weak] {
      if (auto me = weak.lock()) {
        me->pending = 0;
        // A scan already under way may predate the change: start ours once it is over.
        if (me->listing->scanning()) {
          changed(nullptr, nullptr, nullptr, G_FILE_MONITOR_EVENT_CHANGED, me.get());
          return;
        }
        me->scanAhead();
      }
    });
  }
};

FolderWatch::FolderWatch(foundation::GlibRunLoop& loop, std::filesystem::path folder,
                         std::shared_ptr<AlbumListing> listing)
    : monitors_(std::make_shared<Monitors>(loop, std::move(folder), std::move(listing))) {
  monitors_->top = monitors_->watch(monitors_->folder);
  monitors_->scanAhead();
}

FolderWatch::~FolderWatch() = default;

}  // namespace photos
