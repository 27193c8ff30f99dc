// Who is on a bus.
#pragma once

#include <gio/gio.h>

namespace desktop {

// Whether a process owns `name` on the bus now; false when the bus does not answer.
bool nameHasOwner(GDBusConnection* bus, const char* name);

}  // namespace desktop

#include <string>

namespace desktop {

// The unique name of `name`'s owner now; empty when none owns it or the bus does not answer.
std::string nameOwner(GDBusConnection* bus, const char* name);

}  // namespace desktop
