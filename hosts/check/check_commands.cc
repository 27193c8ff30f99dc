/*
 * Provides the `check` and `keys` subcommands. checkDevice looks in turn at the device root, the
 * photos folder with its albums, and the preferences file, collecting findings in that order; an
 * unreadable root or a file without settings ends the run early. Each way out goes through one
 * lambda that words the summary, prints the result and turns it into the exit status. The settings
 * are checked against the album shelf, so the shelf has to be read first.
 */
#include "hosts/check/check_commands.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hosts/check/key_table_text.h"
#include "hosts/check/preferences_reading.h"
#include "hosts/command_line/standard_options.h"
#include "hosts/setting_checks/album_shelf.h"
#include "hosts/setting_checks/setting_findings.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/plist.h"
#include "platform/photos/folder_library.h"

namespace hosts::check {
namespace fs = std::filesystem;

namespace {

struct Finding {
  std::string key;  // the preferences key it is about; empty for the device's files and folders
  std::string text;
};

// Why a folder cannot be listed, or none when it can.
std::optional<std::string> unlistable(const fs::path& folder) {
  std::error_code ec;
  // Opening the folder is the whole test. The error_code overload reports a failure instead of
  // throwing, and a path that is not a directory fails as well.
  fs::directory_iterator listing(folder, ec);
  if (!ec) return std::nullopt;
  return ec.message();
}

// As text, each finding has a line and the summary comes last. As JSON, the same content and the
// paths looked at form one object on a single line.
void print(const fs::path& root, const fs::path& file, const fs::path& folder, const std::vector<Finding>& findings,
           const std::string& summary, std::size_t albums, bool json, std::ostream& out) {
  if (!json) {
    for (const Finding& f : findings) out << f.text << "\n";
    out << summary << "\n";
    return;
  }
  nlohmann::json all = nlohmann::json::array();
  for (const Finding& f : findings) {
    nlohmann::json one{{"finding", f.text}};
    // The key is left out rather than written empty, so its presence marks a finding about a
    // setting.
    if (!f.key.empty()) one["key"] = f.key;
    all.push_back(std::move(one));
  }
  // nlohmann::json sorts object keys by default, so the output starts with "albums" whatever the
  // order written here.
  out << nlohmann::json{{"root", root.string()},      {"preferences", file.string()}, {"photos", folder.string()},
                        {"albums", albums},           {"findings", std::move(all)},   {"summary", summary}}
             .dump()
      << "\n";
}

}  // namespace

int checkDevice(const fs::path& root, const std::optional<fs::path>& photos, std::ostream& out, bool json) {
  const foundation::DeviceRoot device(root);
  const fs::path file = device.resolve(preferences_file::kPath);
  const fs::path folder = photos.value_or(photos::FolderLibrary::defaultFolder(device));
  std::vector<Finding> findings;
  // The summary line: what holds when nothing was found, else how many findings, in `where`.
  const auto finish = [&](std::string summary, std::size_t albums, const fs::path& where) {
    if (!findings.empty()) {
      summary = std::to_string(findings.size()) + (findings.size() == 1 ? " finding" : " findings") + " in " +
                where.string() + (where == file ? "" : ": " + summary);
    }
    print(root, file, folder, findings, summary, albums, json, out);
    return findings.empty() ? 0 : 1;
  };
  if (auto why = unlistable(root)) {
    findings.push_back({"", "the device root " + root.string() + " cannot be read (" + *why + ")"});
    return finish("nothing on it could be looked at", 0, root);
  }

  // The photos folder: a folder given that cannot be read is a finding, as is one of the device's that
  // is there and cannot be read; a device without one yet has an empty library.
  const AlbumShelf albums = AlbumShelf::read(folder);
  std::error_code ec;
  // symlink_status doesn't follow links, so a link at the default place whose target is gone still
  // counts as being there and is reported. Only a default folder that is absent altogether passes
  // without a finding.
  if (albums.error && (photos || fs::exists(fs::symlink_status(folder, ec)))) {
    findings.push_back({"", "the photos folder " + folder.string() + " " + albums.error->substr(albums.error->find("cannot"))});
  }
  for (const auto& [album, why] : albums.unreadable) {
    findings.push_back({"", "the album '" + album + "' cannot be read (" + why + "): the tweak leaves it out"});
  }

  const PreferencesReading reading = readPreferences(file);
  // A missing file is no finding in itself: the status is still 0 unless the photos folder or an
  // album added one above.
  if (reading.missing) {
    return finish("no preferences file at " + file.string() + ": the tweak uses its built-in values", albums.names.size(),
                  root);
  }
  // Here the file exists but yields no settings, which is a finding, so the status is 1 and the
  // summary follows the count.
  if (!reading.settings) {
    findings.push_back({"", file.string() + " is no readable property list of settings (" + reading.reason +
                                "): the tweak reads none of it"});
    return finish("the tweak uses its built-in values", albums.names.size(), root);
  }
  for (const auto& [key, value] : *reading.settings) {
    // One setting can give several findings, each carrying the same key.
    for (const std::string& finding : settingFindings(key, value, albums, {.emptyAlbums = true})) {
      findings.push_back({key, finding});
    }
  }
  if (findings.empty()) {
    return finish("no mistakes found in " + file.string() + " (" + std::to_string(albums.names.size()) + " albums in " +
                      folder.string() + ")",
                  albums.names.size(), file);
  }
  // The empty summary is never shown: there are findings and `where` is the preferences file, so
  // finish writes its own text.
  return finish("", albums.names.size(), file);
}

namespace {

// What check's command line says.
struct CheckCommand {
  fs::path root;
  std::optional<fs::path> photos;
  bool json = false;
};

// The options write into `into` as the arguments are parsed, so it must outlive the returned
// CommandLine. checkMain sees to that by declaring its CheckCommand before the parse.
CommandLine checkCommandLine(CheckCommand& into) {
  CommandLine line{std::string(kCheck.name), std::string(kCheck.summary),
                   {rootOption(into.root), photosOption(into.photos)}};
  line.details =
      "Reports, one line each: keys the tweak does not know, values of the wrong type or outside their range\n"
      "or choices, albums that do not exist (naming the nearest) or hold no photo, an interval the tweak\n"
      "will replace by 60 seconds, and moments that are no times; and, with the reason, what it cannot\n"
      "look at: a root, photos folder or album that cannot be read, a preferences file that gives the\n"
      "tweak no settings (empty, cut short, no property list, no dictionary, a folder, unreadable).\n"
      "Exit status 0 when nothing was found, 1 when something was, 2 for a bad command line.";
  line.options.push_back({"--json", "", "prints the findings as one JSON object",
                          [&json = into.json](const std::string&) -> std::optional<std::string> {
                            // `json` is a reference to the caller's field, bound in the capture;
                            // returning none reports no error.
                            json = true;
                            return std::nullopt;
                          }});
  return line;
}

int checkMain(const Args& args) {
  CheckCommand given;
  // A status from the parser means the command ends here, and checkDevice is not run.
  if (auto status = parseCommandLine(checkCommandLine(given), args, std::cout, std::cerr)) return *status;
  return checkDevice(given.root, given.photos, std::cout, given.json);
}

CommandLine keysCommandLine() { return {std::string(kKeys.name), std::string(kKeys.summary)}; }

int keysMain(const Args& args) {
  if (auto status = parseCommandLine(keysCommandLine(), args, std::cout, std::cerr)) return *status;
  std::cout << keyTableText();
  return 0;
}

}  // namespace

// These objects are how the functions above, local to this file, are reached from outside. The
// functions read kCheck.name and kKeys.name only when called, so the definitions can come last.
const Subcommand kCheck{"check", "looks over a device's preferences file and photo albums for mistakes", checkMain,
                        rowsOf<CheckCommand, checkCommandLine>};
const Subcommand kKeys{"keys", "prints the preferences keys: type, built-in value, what the values mean, reload",
                       keysMain, keysCommandLine};

}  // namespace hosts::check
