// The version of this build of lumiroll: the project's version in the build (CMakeLists.txt), the one
// the package carries and `lumiroll --version` prints.
#pragma once

#include <string_view>

namespace hosts {

std::string_view lumirollVersion();
// The date of that version's release (YYYY-MM-DD), as the changelog and the manual give it.
std::string_view lumirollReleaseDate();

}  // namespace hosts
