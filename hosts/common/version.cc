/*
 * Returns the version text the build supplies as the LUMIROLL_VERSION macro.
 */
#include "hosts/common/version.h"

namespace hosts {

std::string_view lumirollVersion() { return LUMIROLL_VERSION; }

}  // namespace hosts
