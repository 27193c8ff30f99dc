// A forwarding library factory with one switch: refuse access to the photos. The simulator's
// deny-photos and allow-photos turn it; everything else passes through to the wrapped library.
#pragma once

#include <memory>

#include "platform/photos/library.h"

namespace photos {

class AccessGate : public LibraryFactory {
 public:
  // `inner` must outlive this gate; the walks themselves need nothing of either once started.
  explicit AccessGate(LibraryFactory& inner);

  // While refused, every walk calls its failure block (once, on the run loop, after the starting call
  // has returned) with kAccessDeniedDescription, and no group block. Decided when the walk runs.
  void setRefused(bool refused);
  bool refused() const;

  std::unique_ptr<Library> makeLibrary() override;

 private:
  LibraryFactory& inner_;
  std::shared_ptr<bool> refused_;
};

}  // namespace photos
