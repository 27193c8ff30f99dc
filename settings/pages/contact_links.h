// The maker's profiles that the root page's contact rows open. They are settings of the bundle: the
// bundle uses kContactLinks, and a SettingsBundle made with other links (as tests do) uses those.
#pragma once

#include <string>

namespace settings {

struct ContactLinks {
  std::string twitterHandle;      // without the "@"; the Twitter clients' deep links name it
  std::string twitterWebProfile;  // opened when no Twitter client is installed
  std::string githubProfile;      // opened by the GitHub row, and its label
};

inline const ContactLinks kContactLinks{"quillorbat", "https://twitter.com/quillorbat",
                                        "https://github.com/quillorbat"};

}  // namespace settings
