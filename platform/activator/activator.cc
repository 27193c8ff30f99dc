/*
 * Registers two classes in the object runtime and implements their methods as C++ lambdas. The
 * shared object carries a map from name to listener pointer: registration writes it, while lookup
 * and the name list read it, each recovering the C++ type of self with dynamic_cast. The event
 * class needs no C++ type of its own, since its one flag sits in an instance variable that a
 * setter and a getter share.
 */
#include "platform/activator/activator.h"

#include <any>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace activator {
namespace {

constexpr std::string_view kHandledIvar = "_handled";

// The shared LAActivator: the listener table lives in the instance itself.
class SharedActivator final : public objc::Object {
 public:
  using objc::Object::Object;
  // The map's sorted keys give availableListenerNames its order without a separate sort. The
  // pointers are borrowed, so erasing or replacing an entry frees nothing.
  std::map<std::string, objc::Object*, std::less<>> listeners;
};

}  // namespace

void installActivator(objc::Runtime& runtime) {
  // A class that is already there marks a repeat call. Going on would build a second, empty
  // instance, and the names registered so far would be out of reach.
  if (runtime.objc_getClass(kActivatorClassName)) return;
  objc::Class* base = runtime.objc_getClass("NSObject");

  objc::Class& activatorClass = runtime.registerClass(std::string(kActivatorClassName), base);
  // Held by the class method's implementation, which the runtime keeps for its whole life.
  std::shared_ptr<SharedActivator> shared = std::make_shared<SharedActivator>(activatorClass);
  runtime.defineMethod(
      activatorClass, "sharedInstance",
      objc::Imp([shared](objc::Object&, const objc::Args&) -> std::any { return static_cast<objc::Object*>(shared.get()); }),
      /*classMethod=*/true);
  runtime.defineMethod(activatorClass, "registerListener:forName:", objc::Imp([](objc::Object& self, const objc::Args& args) {
                         auto* activator = dynamic_cast<SharedActivator*>(&self);
                         auto listener = objc::arg<objc::Object*>(args, 0);
                         auto name = objc::arg<std::string>(args, 1);
                         // Two checks on the listener: the optional is empty when the argument is
                         // not an object pointer, and the pointer inside it may still be null.
                         if (activator && listener && *listener && name) activator->listeners[*name] = *listener;
                         return std::any{};
                       }));
  runtime.defineMethod(activatorClass, "listenerForName:", objc::Imp([](objc::Object& self, const objc::Args& args) -> std::any {
                         auto* activator = dynamic_cast<SharedActivator*>(&self);
                         auto name = objc::arg<std::string>(args, 0);
                         // An empty std::any plays the part of nil, for a bad argument here and
                         // for an unknown name below.
                         if (!activator || !name) return {};
                         auto it = activator->listeners.find(*name);
                         if (it == activator->listeners.end()) return {};
                         return it->second;
                       }));
  runtime.defineMethod(activatorClass, "availableListenerNames", objc::Imp([](objc::Object& self, const objc::Args&) -> std::any {
                         std::vector<std::string> names;
                         if (auto* activator = dynamic_cast<SharedActivator*>(&self)) {
                           for (const auto& [name, listener] : activator->listeners) names.push_back(name);
                         }
                         return names;
                       }));

  objc::Class& eventClass = runtime.registerClass(std::string(kEventClassName), base, {std::string(kHandledIvar)});
  runtime.defineMethod(eventClass, "setHandled:", objc::Imp([&runtime](objc::Object& self, const objc::Args& args) {
                         // An argument that is not a bool leaves the flag as it was; it does not
                         // clear it.
                         if (auto handled = objc::arg<bool>(args, 0)) {
                           runtime.object_setInstanceVariable(&self, kHandledIvar, *handled ? 1 : 0);
                         }
                         return std::any{};
                       }));
  runtime.defineMethod(eventClass, "isHandled", objc::Imp([](objc::Object& self, const objc::Args&) -> std::any {
                         // A flag that was never set reads as 0, so a new event counts as
                         // unhandled.
                         return self.instanceVariable(kHandledIvar).value_or(0) != 0;
                       }));
}

}  // namespace activator
