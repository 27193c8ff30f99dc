// The two modes a switcher serves.
#pragma once

namespace tweak {

enum class SwitcherMode { Lumiroll, Tempovue };

}  // namespace tweak
