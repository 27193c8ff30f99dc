/*
 * Makes blocking calls to the xfconf service, with callXfconf as the one path to the bus. Xfconf
 * borrows the connection without taking a reference, so its owner must outlive it. Reading takes
 * two calls, which lets an unset property be told from a failed one; writing and resetting take
 * one.
 */
#include "desktop/xfce/xfconf.h"

namespace desktop {
namespace {

constexpr const char* kPath = "/org/xfce/Xfconf";

VariantRef callXfconf(GDBusConnection* session, const char* method, GVariant* args, const GVariantType* reply,
                      std::string* why) {
  GError* raw = nullptr;
  // The call consumes the floating `args`. A reply that doesn't match `reply` is an error, a null
  // `reply` accepts any type, and the wait ends after 5000 ms.
  VariantRef result(g_dbus_connection_call_sync(session, kXfconfName, kPath, kXfconfName, method, args, reply,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
  ErrorRef error(raw);
  if (!result && why) *why = std::string("xfconf's ") + method + ": " + errorText(error.get());
  return result;
}

}  // namespace

VariantRef Xfconf::get(const std::string& channel, const std::string& property, std::string* why) const {
  if (!session_) return nullptr;
  std::string failed;
  VariantRef exists(callXfconf(session_, "PropertyExists", g_variant_new("(ss)", channel.c_str(), property.c_str()),
                               G_VARIANT_TYPE("(b)"), &failed));
  gboolean there = FALSE;
  if (exists) g_variant_get(exists.get(), "(b)", &there);
  if (!there) {
    // A failed call leaves a reason; a plain "no" from the service leaves `why` untouched, which
    // is how callers recognise an unset property.
    if (!exists && why) *why = failed;
    return nullptr;
  }
  VariantRef reply(callXfconf(session_, "GetProperty", g_variant_new("(ss)", channel.c_str(), property.c_str()),
                              G_VARIANT_TYPE("(v)"), why));
  if (!reply) return nullptr;
  // The reply is a tuple around a variant around the value, so (<5>,) is opened twice to reach 5.
  // Both getters return new references, which the VariantRefs own.
  VariantRef boxed(g_variant_get_child_value(reply.get(), 0));
  return VariantRef(g_variant_get_variant(boxed.get()));
}

std::optional<std::string> Xfconf::set(const std::string& channel, const std::string& property, GVariant* value) const {
  std::string why = "there is no session bus to reach xfconf";
  // Without a session the call is skipped and the text above stands; a failed call overwrites it.
  if (session_ && callXfconf(session_, "SetProperty", g_variant_new("(ssv)", channel.c_str(), property.c_str(), value),
                             nullptr, &why)) {
    return std::nullopt;
  }
  return why;
}

std::optional<std::string> Xfconf::reset(const std::string& channel, const std::string& property) const {
  std::string why = "there is no session bus to reach xfconf";
  // FALSE is the recursive flag: only this property is reset, not those below it.
  if (session_ && callXfconf(session_, "ResetProperty",
                             g_variant_new("(ssb)", channel.c_str(), property.c_str(), FALSE), nullptr, &why)) {
    return std::nullopt;
  }
  return why;
}

}  // namespace desktop
