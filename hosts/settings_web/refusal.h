// Why the web Settings app turns a request down, by kind; nothing has changed when it does. The kind
// alone decides the HTTP status (`httpStatus`), so one refusal is answered alike by every route.
#pragma once

#include <string>

#include "hosts/settings_app/page_stack.h"
#include "hosts/settings_web/web_server.h"

namespace hosts::web {

enum class RefusalKind {
  Malformed,    // the request is none the app takes: no JSON object, no tab, an unknown op, a field missing
  Unsuitable,   // the row or page cannot take it: a value of the wrong type, a time that is none, no such action
  Outdated,     // the page the request was made on has changed or gone: show it again
  NotStored,    // the preferences file could not be written
  HostMissing,  // the home-screen host cannot be reached, or failed the call
  HostSilent,   // the home-screen host did not answer in time
  HostGarbled,  // the home-screen host's answer makes no sense
};

struct Refused {
  RefusalKind kind;
  std::string reason;
};

// 400, 422, 409, 500, 503, 504, 502.
int httpStatus(RefusalKind kind);

// The plain-text answer of a refusal.
Response refusalResponse(const Refused& refused);

// What the Settings app itself cannot do (a row or page that cannot do what was asked), as a refusal.
Refused refusalOf(const settings_app::Refusal& refusal);

}  // namespace hosts::web
