#include "platform/photos/access_gate.h"

#include <utility>

namespace photos {
namespace {

// Wraps the inner library's blocks: the first callback of a walk, on the run loop, looks at the gate.
// Refused then, the inner walk is stopped there and the failure block is called instead.
class GatedLibrary final : public Library {
 public:
  GatedLibrary(std::unique_ptr<Library> inner, std::shared_ptr<bool> refused)
      : inner_(std::move(inner)), refused_(std::move(refused)) {}

  void enumerateGroups(std::uint32_t types, GroupBlock groups, FailureBlock failure) override {
    auto shared = std::make_shared<Blocks>(Blocks{std::move(groups), std::move(failure)});
    inner_->enumerateGroups(
        types,
        [shared, refused = refused_](const Group* group, bool& stop) {
          if (!shared->decided) {
            shared->decided = true;
            shared->refused = *refused;
          }
          if (shared->refused) {
            stop = true;
            if (shared->failure) shared->failure(Error{kAccessDeniedDescription});
            return;
          }
          if (shared->groups) shared->groups(group, stop);
        },
        [shared, refused = refused_](const Error& error) {
          if (!shared->failure) return;
          shared->failure(*refused ? Error{kAccessDeniedDescription} : error);
        });
  }

 private:
  struct Blocks {
    GroupBlock groups;
    FailureBlock failure;
    bool decided = false;
    bool refused = false;
  };
  std::unique_ptr<Library> inner_;
  std::shared_ptr<bool> refused_;
};

}  // namespace

AccessGate::AccessGate(LibraryFactory& inner) : inner_(inner), refused_(std::make_shared<bool>(false)) {}

void AccessGate::setRefused(bool refused) { *refused_ = refused; }

bool AccessGate::refused() const { return *refused_; }

std::unique_ptr<Library> AccessGate::makeLibrary() {
  std::unique_ptr<Library> inner = inner_.makeLibrary();
  if (!inner) return nullptr;
  return std::make_unique<GatedLibrary>(std::move(inner), refused_);
}

}  // namespace photos
