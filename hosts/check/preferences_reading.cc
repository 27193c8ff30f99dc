/*
 * Reads a preferences file and, when it yields no settings, works out a reason to show a person.
 * The kind of the file is settled first, and only the bytes of a regular file are parsed. The
 * helpers run after a failure, to look more closely at the path or at the bytes. Each reading has
 * exactly one of its three fields set: missing, settings or reason.
 */
#include "hosts/check/preferences_reading.h"

#include <sys/stat.h>

#include <system_error>

#include "hosts/setting_checks/setting_findings.h"
#include "platform/foundation/plist_readers.h"

namespace hosts::check {
namespace plist = foundation::plist;
namespace {

// A second look at the path, following symbolic links. If stat fails, for instance because the
// entry has gone since the read, the general wording is used.
std::string kindOfNonFile(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return "it is no regular file";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISFIFO(st.st_mode)) return "it is a pipe";
  if (S_ISSOCK(st.st_mode)) return "it is a socket";
  return "it is a device";
}

// Why bytes that do not parse are no property list.
std::string unparsedReason(const std::string& bytes) {
  // Bytes of nothing but white space count as empty too.
  if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) return "it is empty";
  // rfind with position 0 matches at the very start or not at all.
  if (bytes.rfind(plist::detail::kBinaryMagic, 0) == 0) return "it is a binary property list, cut short or damaged";
  // Either mark will do, anywhere in the bytes: "<plist><dict><key>a</dict></plist>" has no XML
  // declaration but still counts as XML, and as it has its end tag it is called malformed, not cut
  // short.
  const bool xml = bytes.find("<?xml") != std::string::npos || bytes.find("<plist") != std::string::npos;
  if (!xml) return "it is neither an XML nor a binary property list";
  if (bytes.find("</plist>") == std::string::npos) return "it is an XML property list cut short (no </plist>)";
  return "it is a malformed XML property list";
}

}  // namespace

PreferencesReading readPreferences(const std::filesystem::path& file) {
  PreferencesReading reading;
  const plist::FileRead read = plist::readRegularFile(file);
  switch (read.kind) {
    case plist::FileKind::Missing:
      reading.missing = true;
      return reading;
    case plist::FileKind::Unreadable:
      reading.reason = "it cannot be read: " + std::generic_category().message(read.error);
      return reading;
    case plist::FileKind::NotAFile:
      reading.reason = kindOfNonFile(file);
      return reading;
    case plist::FileKind::TooLarge:
      reading.reason = "it is larger than any preferences file (" + std::to_string(plist::kMaxFileBytes >> 20) + " MiB)";
      return reading;
    case plist::FileKind::Regular:
      break;
  }
  std::optional<plist::Value> value = plist::parse(read.bytes);
  if (!value) {
    reading.reason = unparsedReason(read.bytes);
  } else if (!value->is<plist::Dictionary>()) {
    reading.reason = "it holds a value of type " + std::string(typeName(*value)) + ", not a dictionary of settings";
  } else {
    reading.settings = std::move(*value->get<plist::Dictionary>());
  }
  return reading;
}

}  // namespace hosts::check
