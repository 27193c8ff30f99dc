// Property-list values as the hosts print them in JSON. Integers stay integers; arrays and
// dictionaries keep their order. Only dates and data, which JSON has no type for, differ by style.
#pragma once

#include "hosts/device_plumbing/event_stream.h"
#include "platform/foundation/plist.h"

namespace hosts {

enum class PlistJsonStyle {
  Tagged,  // a date as {"date": seconds since 2001}, data as {"data": hex}
  Plain,   // a date as its seconds since 2001, data as an array of bytes
};

Json plistJson(const foundation::plist::Value& value, PlistJsonStyle style);

}  // namespace hosts
