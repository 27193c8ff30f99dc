// What a host (the home-screen host, the simulator, tests) does as Activator: hand a listener an event
// and ask a listener what Activator's settings would show for it. Everything goes through the runtime,
// so a listener sees exactly the messages Activator would send it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/image.h"
#include "platform/objc/runtime.h"

namespace activator {

// Whether Activator is installed in this runtime.
bool activatorInstalled(const objc::Runtime& runtime);

// The names listeners are registered under, in byte order; empty without Activator.
std::vector<std::string> registeredListenerNames(objc::Runtime& runtime);

// Makes a fresh LAEvent and sends the listener registered under the name
// activator:receiveEvent: (the shared LAActivator, the event). Returns whether the listener marked the
// event handled; none when Activator is not installed or no listener has that name.
std::optional<bool> sendEvent(objc::Runtime& runtime, const std::string& listenerName);

// The listener's answers to Activator's questions, each sent with the shared LAActivator and the
// listener name. None when Activator is not installed, no listener has that name, or the answer is
// missing or of another type (a text is std::string or const char*; the modes std::vector<std::string>).
std::optional<std::string> localizedGroup(objc::Runtime& runtime, const std::string& listenerName);
std::optional<std::string> localizedTitle(objc::Runtime& runtime, const std::string& listenerName);
std::optional<std::string> localizedDescription(objc::Runtime& runtime, const std::string& listenerName);
std::optional<std::vector<std::string>> compatibleEventModes(objc::Runtime& runtime, const std::string& listenerName);
// activator:requiresSmallIconForListenerName:scale:. The image travels as an imaging::ImageRef or a
// std::shared_ptr<imaging::Image>; null for no image.
imaging::ImageRef smallIcon(objc::Runtime& runtime, const std::string& listenerName, double scale);

}  // namespace activator
