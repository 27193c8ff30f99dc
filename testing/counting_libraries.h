// For tests: a photo library factory that counts the library objects made, handing them out from
// another factory.
#pragma once

#include <memory>

#include "platform/photos/library.h"

namespace test_support {

class CountingLibraries final : public photos::LibraryFactory {
 public:
  explicit CountingLibraries(photos::LibraryFactory& inner) : inner_(inner) {}
  std::unique_ptr<photos::Library> makeLibrary() override {
    ++made;
    return inner_.makeLibrary();
  }
  int made = 0;

 private:
  photos::LibraryFactory& inner_;
};

}  // namespace test_support
