// sway's IPC (and any wlroots compositor that speaks it) on its UNIX socket, $SWAYSOCK: one message
// sent, its reply read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace desktop {

enum class SwayMessage : std::uint32_t { RunCommand = 0, GetOutputs = 3 };

// The reply's payload (JSON), or none with the reason in `why`: no socket, no answer in five seconds.
std::optional<std::string> swayRequest(const std::filesystem::path& socket, SwayMessage type,
                                       const std::string& payload, std::string* why);

}  // namespace desktop
