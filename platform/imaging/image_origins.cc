#include "platform/imaging/image_origins.h"

#include <mutex>
#include <unordered_map>

namespace imaging {
namespace {

struct Entry {
  std::weak_ptr<const Image> image;  // tells a live image from a later one at the same address
  ImageOrigin origin;
};

struct Origins {
  std::mutex mutex;
  std::unordered_map<const Image*, Entry> entries;
};

Origins& origins() {
  static Origins* shared = new Origins();  // never destroyed: images may outlive static destructors
  return *shared;
}

}  // namespace

void recordOrigin(const ImageRef& image, ImageOrigin origin) {
  if (!image) return;
  Origins& o = origins();
  std::lock_guard lock(o.mutex);
  // Only live images keep an entry: the map stays as small as the images in hand.
  std::erase_if(o.entries, [](const auto& item) { return item.second.image.expired(); });
  o.entries.insert_or_assign(image.get(), Entry{image, std::move(origin)});
}

ImageOrigin originOf(const Image& image) {
  Origins& o = origins();
  std::lock_guard lock(o.mutex);
  auto it = o.entries.find(&image);
  if (it == o.entries.end()) return {};
  if (it->second.image.lock().get() != &image) {
    o.entries.erase(it);
    return {};
  }
  return it->second.origin;
}

}  // namespace imaging
