/*
 * Ties preference keys to snapshot fields through one constant table per mode, and fills new
 * snapshots from those tables. A snapshot's constructor walks its table and copies each key's
 * built-in value into the member its row points at, so the snapshot is usable before a preferences
 * file is read. The accessors hand out the same rows, so row order here is also reload order.
 */
#include "tweak/runtime/key_bindings.h"

#include <type_traits>

#include "tweak/triggers/lock_trigger.h"

namespace tweak {
namespace {

using preferences_file::keyNamed;
using L = LumirollSnapshot;
using T = TempovueSnapshot;

// cycleWindow has no row, since it is computed from the two cycle texts and not read from a key.
constexpr Binding<L> kLumiroll[] = {
    {keyNamed("lumirollGeneralEnabled"), &L::masterSwitch},
    {keyNamed("lumirollEnabled"), &L::enabled},
    {keyNamed("wallpaperModeLumiroll"), &L::wallpaperMode},
    {keyNamed("blurEnabledLumiroll"), &L::blurEnabled},
    {keyNamed("blurStrengthLumiroll"), &L::blurStrength},
    {keyNamed("blurModeLumiroll"), &L::blurMode},
    {keyNamed("perspectiveZoomLumiroll"), &L::perspectiveZoom},
    {keyNamed("shuffleLumiroll"), &L::shuffle},
    {keyNamed("cycleEnabledLumiroll"), &L::cycleEnabled},
    {keyNamed("cycleStartTime"), &L::cycleStart},
    {keyNamed("cycleEndTime"), &L::cycleEnd},
    {keyNamed("albumNameLockscreenLumiroll"), &L::lockAlbum, OnRead::AlbumName},
    {keyNamed("albumNameHomescreenLumiroll"), &L::homeAlbum, OnRead::AlbumName},
};

// tempovueEnabled stands before tempovueTime: a reload that turns the mode on and changes 60 to 90
// restarts the timer twice, and the last restart sees both new values.
constexpr Binding<T> kTempovue[] = {
    {keyNamed("lumirollGeneralEnabled"), &T::masterSwitch},
    {keyNamed("tempovueEnabled"), &T::enabled, OnRead::RestartTimer},
    {keyNamed("tempovueTime"), &T::interval, OnRead::RestartTimer},
    {keyNamed("tempovueMomentsEnabled"), &T::momentsEnabled},
    {keyNamed("moments"), &T::pendingMoments},
    {keyNamed("wallpaperModeTempovue"), &T::wallpaperMode},
    {keyNamed("blurEnabledTempovue"), &T::blurEnabled},
    {keyNamed("blurStrengthTempovue"), &T::blurStrength},
    {keyNamed("blurModeTempovue"), &T::blurMode},
    {keyNamed("perspectiveZoomTempovue"), &T::perspectiveZoom},
    {keyNamed("shuffleTempovue"), &T::shuffle},
    {keyNamed("albumNameLockscreenTempovue"), &T::lockAlbum, OnRead::AlbumName},
    {keyNamed("albumNameHomescreenTempovue"), &T::homeAlbum, OnRead::AlbumName},
};

// Each field takes its key's built-in value; a key without one leaves a field of none.
template <typename Snapshot>
void applyBuiltIns(Snapshot& snapshot, std::span<const Binding<Snapshot>> bindings) {
  for (const Binding<Snapshot>& b : bindings) {
    std::visit(
        [&](auto member) {
          auto& field = snapshot.*member;
          using FieldType = std::remove_reference_t<decltype(field)>;
          const preferences_file::BuiltIn& builtIn = b.key.builtIn;
          if constexpr (std::is_same_v<FieldType, bool> || std::is_same_v<FieldType, std::int32_t>) {
            // std::get throws if the built-in holds another type, so a row must pair its key with
            // a member of the built-in's type.
            field = std::get<FieldType>(builtIn);
          } else if constexpr (std::is_same_v<FieldType, std::string>) {
            field = std::string(std::get<std::string_view>(builtIn));
          } else {
            // Both optional types end up here without a look at builtIn, so a built-in given to
            // such a key would have no effect.
            field.reset();
          }
        },
        b.field);
  }
}

}  // namespace

std::span<const Binding<LumirollSnapshot>> lumirollBindings() { return kLumiroll; }
std::span<const Binding<TempovueSnapshot>> tempovueBindings() { return kTempovue; }

LumirollSnapshot::LumirollSnapshot() {
  applyBuiltIns(*this, lumirollBindings());
  // Must follow the built-ins, which fill both texts; without it the window would stay 0 to 0
  // until a Lumiroll reload.
  cycleWindow = cycleWindowOf(cycleStart, cycleEnd);
}
TempovueSnapshot::TempovueSnapshot() { applyBuiltIns(*this, tempovueBindings()); }

}  // namespace tweak
