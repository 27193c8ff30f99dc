/*
 * Carries out two command-line subcommands, one that looks a device's settings over for mistakes
 * and one that prints the key table. For the first, the device root gives the preferences file
 * and, unless a photos folder was named, the default folder as well. Each stored setting then goes
 * through settingFindings with the albums found, and the count of findings decides the exit
 * status. The command line is parsed before anything else runs.
 */
#include "hosts/check/check_commands.h"

#include <iostream>

#include "hosts/check/album_shelf.h"
#include "hosts/check/key_table_text.h"
#include "hosts/check/setting_findings.h"
#include "hosts/common/standard_options.h"
#include "platform/foundation/device_root.h"
#include "platform/foundation/plist.h"
#include "platform/photos/folder_library.h"

namespace hosts::check {
namespace fs = std::filesystem;

int checkDevice(const fs::path& root, const std::optional<fs::path>& photos, std::ostream& out) {
  const foundation::DeviceRoot device(root);
  const fs::path file = device.resolve(preferences_file::kPath);
  const fs::path folder = photos.value_or(photos::FolderLibrary::defaultFolder(device));
  std::error_code ec;
  // The error_code overload does not throw. A device without the file counts as having no
  // mistakes, so the status is 0.
  if (!fs::exists(file, ec)) {
    out << "no preferences file at " << file.string() << ": the tweak uses its built-in values\n";
    return 0;
  }
  // A file that exists but cannot be read ends the check with status 1, before the photos folder
  // is scanned.
  const std::optional<foundation::plist::Dictionary> settings = foundation::plist::readDictionaryFile(file);
  if (!settings) {
    out << file.string() << " is no readable property list of settings: the tweak reads none of it\n";
    return 1;
  }
  const AlbumShelf albums = AlbumShelf::read(folder);
  std::size_t found = 0;
  for (const auto& [key, value] : *settings) {
    // emptyAlbums is off by default; here an album without photos is to be reported too.
    for (const std::string& finding : settingFindings(key, value, albums, {.emptyAlbums = true})) {
      out << finding << "\n";
      ++found;
    }
  }
  if (found == 0) {
    out << "no mistakes found in " << file.string() << " (" << albums.names.size() << " albums in " << folder.string()
        << ")\n";
    return 0;
  }
  out << found << (found == 1 ? " finding" : " findings") << " in " << file.string() << "\n";
  return 1;
}

namespace {

int checkMain(const Args& args) {
  fs::path root;
  std::optional<fs::path> photos;
  CommandLine line{std::string(kCheck.name), std::string(kCheck.summary), {rootOption(root), photosOption(photos)}};
  line.details =
      "Reports, one line each: keys the tweak does not know, values of the wrong type or outside their range\n"
      "or choices, albums that do not exist (naming the nearest) or hold no photo, an interval the tweak\n"
      "will replace by 60 seconds, and moments that are no times. Exit status 0 when nothing was found,\n"
      "1 when something was, 2 for a bad command line.";
  // Parsing fills root and photos through the options made above, so neither may be used before
  // this line. A returned status ends the command.
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr)) return *status;
  return checkDevice(root, photos, std::cout);
}

int keysMain(const Args& args) {
  CommandLine line{std::string(kKeys.name), std::string(kKeys.summary)};
  if (auto status = parseCommandLine(line, args, std::cout, std::cerr)) return *status;
  std::cout << keyTableText();
  return 0;
}

}  // namespace

// The header's extern declaration gives these const objects external linkage and lets checkMain
// read kCheck before its definition here.
const Subcommand kCheck{"check", "looks over a device's preferences file and photo albums for mistakes", checkMain};
const Subcommand kKeys{"keys", "prints the preferences keys: type, built-in value, what the values mean, reload",
                       keysMain};

}  // namespace hosts::check
