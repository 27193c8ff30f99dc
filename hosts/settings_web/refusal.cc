#include "hosts/settings_web/refusal.h"

namespace hosts::web {

int httpStatus(RefusalKind kind) {
  switch (kind) {
    case RefusalKind::Malformed:
      return 400;
    case RefusalKind::Unsuitable:
      return 422;
    case RefusalKind::Outdated:
      return 409;
    case RefusalKind::NotStored:
      return 500;
    case RefusalKind::HostMissing:
      return 503;
    case RefusalKind::HostSilent:
      return 504;
    case RefusalKind::HostGarbled:
      return 502;
  }
  return 500;
}

Response refusalResponse(const Refused& refused) { return errorResponse(httpStatus(refused.kind), refused.reason); }

// The page stack refuses what its row or page cannot do, as the row checks of the web host do.
Refused refusalOf(const settings_app::Refusal& refusal) { return {RefusalKind::Unsuitable, refusal.message}; }

}  // namespace hosts::web
