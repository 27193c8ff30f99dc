// The user's own values of the desktop settings Lumiroll changes, kept in a file under the device
// root before the first change, so that `lumiroll desktop restore` can put each one back.
//
// Main thread only; one host per device root writes the file. The file is the truth: once a restore
// (another process) has removed or rewritten it, the values are read again before the next question,
// so a setting restored is saved again before it is changed again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct OriginalValue {
  std::string store;                 // "gsettings", "kconfig" or "plasma"
  std::string where;                 // a schema, a configuration file, a desktop
  std::string key;
  std::optional<std::string> value;  // none: the user had not set it (restore removes or resets it)
  bool operator==(const OriginalValue&) const = default;
};

class OriginalValues {
 public:
  // Reads the file when it exists. A file that cannot be understood is moved aside to
  // "<file>.unreadable" (and said in `warning`) rather than overwritten.
  explicit OriginalValues(std::filesystem::path file, std::string* warning = nullptr);

  bool has(const std::string& store, const std::string& where, const std::string& key) const;
  // Keeps the value unless one is kept already for that setting (the first one is the user's), and
  // writes the file. False when the file cannot be written: the caller must not change the setting.
  bool remember(const OriginalValue& value);
  // Keeps `value` as the user's own in place of the one kept for that setting (the user chose anew
  // while Lumiroll ran), and writes the file. False when the file cannot be written.
  bool replace(const OriginalValue& value);
  const std::vector<OriginalValue>& values() const {
    refresh();
    return values_;
  }
  // After a restore: forgets every value and removes the file. False when it cannot be removed.
  bool forget();
  // After a partial restore: keeps only these values (those not put back) and writes the file.
  bool keepOnly(std::vector<OriginalValue> values);

  const std::filesystem::path& file() const { return file_; }

 private:
  bool write() const;
  void read(std::string* warning) const;
  void refresh() const;

  std::filesystem::path file_;
  mutable std::vector<OriginalValue> values_;
  mutable std::optional<std::string> stamp_;  // the file as last read or written
};

}  // namespace desktop
