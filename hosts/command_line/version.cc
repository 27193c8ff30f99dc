/*
 * Hands out the version and release date macros as string views.
 */
#include "hosts/command_line/version.h"

namespace hosts {

std::string_view lumirollVersion() { return LUMIROLL_VERSION; }

std::string_view lumirollReleaseDate() { return LUMIROLL_RELEASE_DATE; }

}  // namespace hosts
