/*
 * Plays Activator's side of the conversation with listeners. Requests about a listener first go
 * through find, which gets the shared activator and looks the name up by message, giving both
 * pointers or nothing. The listener is then sent the selector in question, with the activator as
 * first argument, and its std::any answer is converted to a typed result. An answer of an
 * unexpected type becomes an absent value, or false for an event.
 */
#include "platform/activator/host.h"

#include <any>
#include <memory>
#include <string_view>

#include "platform/activator/activator.h"

namespace activator {
namespace {

// The class check comes first, so the class message is sent only when there is a class to receive
// it.
objc::Object* sharedActivator(objc::Runtime& runtime) {
  if (!activatorInstalled(runtime)) return nullptr;
  return objc::as<objc::Object*>(runtime.sendToClass(kActivatorClassName, "sharedInstance")).value_or(nullptr);
}

struct Registered {
  objc::Object* activator = nullptr;
  objc::Object* listener = nullptr;
};

// Both pointers are returned together because the listener is the receiver of the next message and
// the activator is its first argument. In a result that is present, neither is null.
std::optional<Registered> find(objc::Runtime& runtime, const std::string& listenerName) {
  objc::Object* activator = sharedActivator(runtime);
  if (!activator) return std::nullopt;
  // An unknown name comes back as an empty std::any, which converts to an empty optional; a null
  // pointer is ruled out separately.
  auto listener = objc::as<objc::Object*>(runtime.send(activator, "listenerForName:", {listenerName}));
  if (!listener || !*listener) return std::nullopt;
  return Registered{activator, *listener};
}

// Shared by the three text questions, which differ in their selector alone.
std::optional<std::string> askText(objc::Runtime& runtime, const std::string& listenerName, std::string_view selector) {
  auto found = find(runtime, listenerName);
  if (!found) return std::nullopt;
  std::any answer = runtime.send(found->listener, selector, {found->activator, listenerName});
  if (auto text = objc::as<std::string>(answer)) return text;
  // std::any matches exact types, so a string literal returned by a listener is not found as
  // std::string and needs its own attempt. The null test comes before the copy because std::string
  // cannot be built from a null pointer.
  if (auto text = objc::as<const char*>(answer); text && *text) return std::string(*text);
  return std::nullopt;
}

}  // namespace

bool activatorInstalled(const objc::Runtime& runtime) { return runtime.objc_getClass(kActivatorClassName) != nullptr; }

std::vector<std::string> registeredListenerNames(objc::Runtime& runtime) {
  objc::Object* activator = sharedActivator(runtime);
  if (!activator) return {};
  return objc::as<std::vector<std::string>>(runtime.send(activator, "availableListenerNames")).value_or(std::vector<std::string>{});
}

std::optional<bool> sendEvent(objc::Runtime& runtime, const std::string& listenerName) {
  auto found = find(runtime, listenerName);
  objc::Class* eventClass = runtime.objc_getClass(kEventClassName);
  if (!found || !eventClass) return std::nullopt;
  // The event belongs to this call and is destroyed on return, so a listener must not hold on to
  // the pointer it receives.
  std::unique_ptr<objc::Object> event = runtime.createInstance(*eventClass);
  runtime.send(found->listener, "activator:receiveEvent:", {found->activator, event.get()});
  // Read after the listener's method has returned, so the flag reflects the last setHandled: sent
  // during delivery.
  return objc::as<bool>(runtime.send(event.get(), "isHandled")).value_or(false);
}

std::optional<std::string> localizedGroup(objc::Runtime& runtime, const std::string& listenerName) {
  return askText(runtime, listenerName, "activator:requiresLocalizedGroupForListenerName:");
}

std::optional<std::string> localizedTitle(objc::Runtime& runtime, const std::string& listenerName) {
  return askText(runtime, listenerName, "activator:requiresLocalizedTitleForListenerName:");
}

std::optional<std::string> localizedDescription(objc::Runtime& runtime, const std::string& listenerName) {
  return askText(runtime, listenerName, "activator:requiresLocalizedDescriptionForListenerName:");
}

std::optional<std::vector<std::string>> compatibleEventModes(objc::Runtime& runtime, const std::string& listenerName) {
  auto found = find(runtime, listenerName);
  if (!found) return std::nullopt;
  // The conversion already gives an empty optional for a missing or mistyped answer. A listener
  // that answers with an empty list is different: the result is then present and empty.
  return objc::as<std::vector<std::string>>(runtime.send(
      found->listener, "activator:requiresCompatibleEventModesForListenerWithName:", {found->activator, listenerName}));
}

imaging::ImageRef smallIcon(objc::Runtime& runtime, const std::string& listenerName, double scale) {
  auto found = find(runtime, listenerName);
  if (!found) return nullptr;
  std::any answer = runtime.send(found->listener, "activator:requiresSmallIconForListenerName:scale:",
                                 {found->activator, listenerName, scale});
  // The two pointer types are tried in turn, since a std::any yields its content only under the
  // type it was stored as.
  if (auto image = objc::as<imaging::ImageRef>(answer)) return *image;
  if (auto image = objc::as<std::shared_ptr<imaging::Image>>(answer)) return *image;
  return nullptr;
}

}  // namespace activator
