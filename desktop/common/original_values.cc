/*
 * Keeps a list of recorded settings in memory in step with a JSON file that another process may
 * rewrite or remove. Lookups first compare the file's stamp with the one last seen and read the
 * file again when they differ. Changes are made in memory and then written out whole, and the
 * stamp is taken anew after each write, so the object's own writes cause no rereading.
 */
#include "desktop/common/original_values.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/foundation/replace_file.h"

namespace desktop {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// What tells one state of the file from another: none when it does not exist.
std::optional<std::string> stampOf(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  // Size and time alone could match for two quick writes; the inode also tells a file replaced by
  // another from the one seen before.
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

OriginalValues::OriginalValues(fs::path file, std::string* warning) : file_(std::move(file)) { read(warning); }

void OriginalValues::refresh() const {
  if (stampOf(file_) != stamp_) read(nullptr);
}

void OriginalValues::read(std::string* warning) const {
  values_.clear();
  // Taken before the text is read: a change that lands in between leaves an older stamp, so the
  // next refresh reads again.
  stamp_ = stampOf(file_);
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions off, broken text gives a discarded value, which is no object and so ends in
  // the move aside below.
  const Json json = Json::parse(text, nullptr, false);
  bool understood = json.is_object() && json.contains("values") && json["values"].is_array();
  std::vector<OriginalValue> read;
  if (understood) {
    for (const Json& v : json["values"]) {
      if (!v.is_object() || !v.contains("store") || !v["store"].is_string() || !v.contains("where") ||
          !v["where"].is_string() || !v.contains("key") || !v["key"].is_string() || !v.contains("value") ||
          !(v["value"].is_string() || v["value"].is_null())) {
        // One malformed entry rejects the whole file; the entries gathered so far stay in the
        // local list and never reach `values_`.
        understood = false;
        break;
      }
      OriginalValue o{v["store"], v["where"], v["key"], std::nullopt};
      if (v["value"].is_string()) o.value = v["value"].get<std::string>();
      read.push_back(std::move(o));
    }
  }
  if (understood) {
    values_ = std::move(read);
    return;
  }
  fs::path aside = file_;
  aside += ".unreadable";
  std::error_code ec;
  fs::rename(file_, aside, ec);
  // With the file moved away the stamp is normally none, matching the empty list until a new file
  // appears.
  stamp_ = stampOf(file_);
  if (warning) *warning = "the saved desktop settings in " + file_.string() + " cannot be read; kept as " + aside.string();
}

bool OriginalValues::has(const std::string& store, const std::string& where, const std::string& key) const {
  refresh();
  for (const auto& v : values_) {
    if (v.store == store && v.where == where && v.key == key) return true;
  }
  return false;
}

bool OriginalValues::remember(const OriginalValue& value) {
  if (has(value.store, value.where, value.key)) return true;
  values_.push_back(value);
  if (write()) return true;
  // Taken out again, so that a later call does not find the value in memory and report it as
  // saved.
  values_.pop_back();
  return false;
}

bool OriginalValues::replace(const OriginalValue& value) {
  const std::vector<OriginalValue> before = values_;
  bool found = false;
  for (auto& v : values_) {
    if (v.store == value.store && v.where == value.where && v.key == value.key) {
      v.value = value.value;
      found = true;
    }
  }
  if (!found) values_.push_back(value);
  if (write()) return true;
  values_ = before;
  return false;
}

bool OriginalValues::forget() {
  values_.clear();
  std::error_code ec;
  // Removing a file that does not exist sets no error, so forgetting twice still succeeds.
  fs::remove(file_, ec);
  stamp_ = stampOf(file_);
  return !ec;
}

bool OriginalValues::keepOnly(std::vector<OriginalValue> values) {
  values_ = std::move(values);
  return write();
}

bool OriginalValues::write() const {
  Json list = Json::array();
  for (const auto& v : values_) {
    // A setting the user never set is stored as null, which stays distinct from an empty string
    // when read back.
    list.push_back({{"store", v.store}, {"where", v.where}, {"key", v.key},
                    {"value", v.value ? Json(*v.value) : Json(nullptr)}});
  }
  const std::string text = Json{{"values", list}}.dump(2) + "\n";
  // Whole file or none, so a crash never loses the values saved before.
  const bool written = !foundation::replaceFile(file_, text);
  stamp_ = stampOf(file_);
  return written;
}

}  // namespace desktop
