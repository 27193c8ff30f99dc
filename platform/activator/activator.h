// Activator, the event-to-action framework: the classes "LAActivator" and "LAEvent" in the object
// runtime. Listeners are plain runtime objects that answer the LAListener methods; Activator calls
// them by selector and keeps nothing of theirs but a pointer.
//
// Messages the classes answer (arguments and results as std::any):
//   LAActivator  +sharedInstance                    -> objc::Object* (the one instance, owned by Activator)
//   LAActivator  -registerListener:forName:         (objc::Object* listener, std::string name) -> nil
//   LAActivator  -listenerForName:                  (std::string name) -> objc::Object*, or nil
//   LAActivator  -availableListenerNames            -> std::vector<std::string>, in byte order
//   LAEvent      -setHandled:                       (bool) -> nil
//   LAEvent      -isHandled                         -> bool (NO until set)
//
// Single-threaded, like the runtime.
#pragma once

#include <string_view>

#include "platform/objc/runtime.h"

namespace activator {

inline constexpr std::string_view kActivatorClassName = "LAActivator";
inline constexpr std::string_view kEventClassName = "LAEvent";

// Installs Activator into the runtime: both classes and the shared instance. Until this is called,
// objc_getClass("LAActivator") finds nothing, which is how a device without Activator looks. A second
// call changes nothing (registrations are kept). The shared instance lives as long as the runtime.
//
// registerListener:forName: ignores a nil listener or an argument of the wrong type. A second listener
// under a name already taken replaces the first, so the latest registration receives the events.
// Activator does not own listeners: a registered listener must stay alive while the runtime is used.
void installActivator(objc::Runtime& runtime);

}  // namespace activator
