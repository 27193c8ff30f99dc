/*
 * Plays the story script on a simulated device and turns the simulator's JSON events into
 * sentences and a gallery of pictures. runScriptedDemo fills a device root with sample albums,
 * then runs the script line by line. After each command it drains the shared event buffer into the
 * Narrator, which remembers what set off the next wallpaper. The order within a step matters:
 * command() resets the trigger and the count, run() produces the events, events() tells them, and
 * commandDone() looks at the count. The shots gathered on the way become the contact sheet.
 */
#include "hosts/demo/scripted_demo.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/demo/sample_photos.h"
#include "hosts/demo/story_script.h"
#include "hosts/demo/temporary_root.h"
#include "hosts/home_screen/script.h"
#include "hosts/sim/simulator.h"
#include "platform/foundation/time_of_day.h"

namespace hosts::demo {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// A code other than 1 and 2 still gets a name: 3 gives "screen 3".
std::string screenName(int code) { return code == 2 ? "lock screen" : code == 1 ? "home screen" : "screen " + std::to_string(code); }

// One wallpaper kept for the contact sheet.
struct Shot {
  std::string file;     // in the gallery
  std::string caption;  // trigger, time, screen, album and photo
};

// Makes text fit both for element content and for a double-quoted attribute. Single quotes pass
// through unchanged, so the page must keep its attributes in double quotes.
std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Replaces the sheet of an earlier run. A failed open or write leaves the stream in a failed
// state, so the one test after the final flush covers them all.
bool writeContactSheet(const fs::path& gallery, const std::vector<Shot>& shots) {
  std::ofstream html(gallery / "index.html", std::ios::trunc);
  html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Lumiroll demo: "
          "the wallpapers</title>\n<style>body{font:14px system-ui,sans-serif;margin:2em;background:#f2f2f7}"
          "main{display:grid;grid-template-columns:repeat(auto-fill,minmax(180px,1fr));gap:1.2em}"
          "figure{margin:0;background:#fff;border-radius:10px;padding:8px;box-shadow:0 1px 3px #0002}"
          "img{width:100%;border-radius:6px;display:block}figcaption{margin-top:6px;color:#333}</style></head>\n"
          "<body><h1>Lumiroll demo: every wallpaper written, in order</h1>\n<main>\n";
  for (const Shot& s : shots) {
    // The source is the bare file name, relative to index.html, so the gallery folder can be moved
    // as a whole.
    html << "<figure><img src=\"" << htmlEscape(s.file) << "\" alt=\"" << htmlEscape(s.caption) << "\"><figcaption>"
         << htmlEscape(s.caption) << "</figcaption></figure>\n";
  }
  html << "</main></body></html>\n";
  return static_cast<bool>(html.flush());
}

// Tells the simulator's events as a person reads them, and keeps the wallpapers in the gallery.
class Narrator {
 public:
  // Keeps only a reference to `out`, which must outlive the narrator.
  Narrator(std::ostream& out, fs::path root, fs::path gallery) : out_(out), root_(std::move(root)), gallery_(std::move(gallery)) {}

  // Call before the command runs. A lock is only noted as the trigger, since whether it switches
  // anything shows in its events; the other commands are told at once, stamped with the last
  // event's time. The cuts at 4 and 8 characters count on the command word and one space opening
  // the line.
  void command(const home_screen::Command& c, const std::string& line) {
    trigger_ = "";
    if (std::holds_alternative<home_screen::Lock>(c)) trigger_ = "the device locked";
    if (std::holds_alternative<home_screen::Unlock>(c)) say("the device unlocks");
    if (std::holds_alternative<home_screen::Set>(c)) say("setting  " + line.substr(4));
    if (std::holds_alternative<home_screen::Post>(c)) say("the Settings app posts its reload");
    if (std::holds_alternative<home_screen::Advance>(c)) say("time passes: " + line.substr(8));
    // Counts per command, so that commandDone can tell a lock that switched nothing.
    wallpapers_ = 0;
  }

  // Expects whole lines, one JSON object on each; a line that does not parse throws.
  void events(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) event(Json::parse(line));
    }
  }

  // Call after the command's events were told: a lock that did switch has by then been named in
  // the wallpaper's own sentence.
  void commandDone(const home_screen::Command& c) {
    if (std::holds_alternative<home_screen::Lock>(c) && wallpapers_ == 0) say("the device locked: nothing switched");
  }

  const std::vector<Shot>& shots() const { return shots_; }

 private:
  void say(const std::string& text) { out_ << time_ << "  " << text << "\n"; }

  void event(const Json& e) {
    // Drops the date and the T: 2026-06-01T08:00:00 leaves 08:00:00.
    time_ = e.value("t", std::string()).substr(11);
    const std::string name = e["event"];
    // A timer that fired is the cause of what follows, so it is kept as the trigger and not told
    // by itself; one that was armed is told at once.
    if (name == "timer" && e["action"] == "fired") trigger_ = "the interval timer fired";
    if (name == "timer" && e["action"] == "armed") say("the interval timer is set for " + e["fire"].get<std::string>().substr(11));
    if (name == "moment") trigger_ = "the moment " + e["time"].get<std::string>() + " came";
    if (name == "activator") {
      trigger_ = "an Activator gesture (" + e["listener"].get<std::string>() + ")";
      if (!e["handled"].get<bool>()) say(trigger_ + " was not handled");
    }
    if (name == "warning") say("warning: " + e["text"].get<std::string>());
    if (name == "log") say("log: " + e["text"].get<std::string>());
    if (name == "wallpaper") wallpaper(e);
    if (name == "state") state(e);
  }

  // Tells one switch and copies its picture. The event's index counts from 0 and the story from 1,
  // so index 0 reads as "photo 1".
  void wallpaper(const Json& e) {
    ++wallpapers_;
    const std::string screen = screenName(e["screen"].get<int>());
    const fs::path file = root_ / e["path"].get<std::string>();
    std::string photo = e["album"].get<std::string>() + ", photo " + std::to_string(e["index"].get<int>() + 1) + " (" +
                        e["asset"].get<std::string>() + ")";
    std::string blur = e["blurred"].get<bool>() ? ", blurred at radius " + e["radius"].dump() : ", not blurred";
    char number[8];
    // Padded to two digits so that the files sort in order. The third shot, on the lock screen,
    // becomes 03-lock.jpg.
    std::snprintf(number, sizeof number, "%02zu", shots_.size() + 1);
    const std::string copy = std::string(number) + "-" + (e["screen"].get<int>() == 2 ? "lock" : "home") + ".jpg";
    std::error_code ec;
    // Overwriting lets a second run reuse the gallery folder. A failure lands in `ec` and is told
    // in the story, and the demo goes on.
    fs::copy_file(file, gallery_ / copy, fs::copy_options::overwrite_existing, ec);
    say((trigger_.empty() ? std::string("switched") : trigger_) + ": the " + screen + " shows " + photo + blur);
    out_ << "          written to " << file.string() << (ec ? " (not kept: " + ec.message() + ")" : "") << "\n";
    // Only a copy that succeeded enters the sheet. The next number comes from the size of this
    // list, so a failed copy leaves no gap.
    if (!ec) shots_.push_back({copy, "#" + std::string(number) + " " + time_ + ", " + screen + ": " + photo + blur});
  }

  void state(const Json& e) {
    const Json& l = e["lumiroll"];
    const Json& t = e["tempovue"];
    // Comparing with true, where a conversion could throw, makes a value that is not a boolean
    // read as "off".
    say(std::string("in the end: Lumiroll mode is ") + (l["lumirollEnabled"] == true ? "on" : "off") +
        ", Tempovue mode " + (t["tempovueEnabled"] == true ? "on, every " + t["tempovueTime"].dump() + " s" : "off"));
  }

  std::ostream& out_;
  fs::path root_, gallery_;
  // Eight blanks, the width of a time such as 08:00:00, keep the column aligned until the first
  // event.
  std::string time_ = "        ";
  // What the next wallpaper is put down to; empty makes the sentence say "switched".
  std::string trigger_;
  int wallpapers_ = 0;
  std::vector<Shot> shots_;
};

}  // namespace

int runScriptedDemo(const ScriptedDemoOptions& options, std::ostream& out, std::ostream& err) {
  // Only a root made here may be deleted; one the caller gave stays, whatever `keep` says.
  const bool temporary = !options.root;
  std::string why;
  std::optional<fs::path> root = options.root ? options.root : makeTemporaryRoot(&why);
  if (!root) {
    err << "lumiroll demo: " << why << '\n';
    return 1;
  }
  std::error_code ec;
  root = fs::absolute(*root, ec);
  // In JSON mode `out` carries nothing but the events, so the remarks for people go to `err`.
  std::ostream& story = options.json ? err : out;
  story << "The device root is " << root->string() << "\n";
  // Declared before the simulator that writes into it, so it is destroyed after it.
  std::stringstream events;
  // Optional so that cleanUp can end it before the root goes; resetting it while still empty does
  // nothing.
  std::optional<sim::Simulator> simulator;
  auto cleanUp = [&] {
    // The device's process ends first. Its workers are not waited for: one may still be staging the
    // next wallpaper ahead beside its file, so a removal can meet a file made meanwhile (the worker
    // drops it again once it sees the store closed); the removal is tried again until it holds.
    simulator.reset();
    if (temporary && !options.keep) {
      // At most 50 tries with 20 ms between them, so about a second of waiting.
      for (int attempt = 0; attempt < 50; ++attempt) {
        fs::remove_all(*root, ec);
        if (!ec && !fs::exists(*root, ec)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (fs::exists(*root, ec)) {
        err << "lumiroll demo: cannot remove the temporary device root " << root->string() << ": " << ec.message() << "\n";
      } else {
        story << "The temporary device root is removed (--keep keeps it).\n";
      }
    } else {
      story << "The device root is kept at " << root->string() << "\n";
    }
  };
  if (auto why = writeSampleAlbums(*root / "var/mobile/Media/Albums", {{"Travel", 4}, {"Family", 3}})) {
    err << "lumiroll demo: " << *why << "\n";
    cleanUp();
    return 1;
  }
  const fs::path gallery = fs::absolute(options.gallery, ec);
  // A folder that already exists is no error here.
  fs::create_directories(gallery, ec);
  if (ec) {
    err << "lumiroll demo: cannot make the gallery " << gallery.string() << ": " << ec.message() << "\n";
    cleanUp();
    return 1;
  }
  sim::SimOptions simOptions;
  simOptions.root = *root;
  // A fixed start time and seed, instead of the real clock and chance, keep the story the same
  // from run to run.
  simOptions.clock = foundation::parseLocalTimestamp("2026-06-01T08:00");
  simOptions.seed = 1;
  simulator.emplace(simOptions, events);
  // In --json mode the story is not told, but the gallery is still kept.
  std::ostream silent(nullptr);
  std::ostream& told = options.json ? silent : out;
  Narrator narrator(told, *root, gallery);
  // Takes the events written since the last call and empties the buffer, so none is told twice.
  // The narrator gets them in JSON mode too, because reading them is what fills the gallery.
  auto flush = [&] {
    const std::string text = events.str();
    events.str("");
    if (options.json) out << text;
    narrator.events(text);
  };
  if (auto why = simulator->loadTweak()) {
    err << "lumiroll demo: " << *why << "\n";
    cleanUp();
    return 1;
  }
  // Tells what loading the tweak caused before the first command resets the trigger.
  flush();
  std::istringstream script{std::string(kStoryScript)};
  for (std::string line; std::getline(script, line);) {
    // Lines opening with "# " are the story's headings, printed without the mark; other lines that
    // give no command are passed over.
    if (line.rfind("# ", 0) == 0) {
      told << "\n" << line.substr(2) << "\n";
      continue;
    }
    home_screen::ParsedLine parsed = home_screen::parseLine(line);
    if (!parsed.command) continue;
    narrator.command(*parsed.command, line);
    if (auto why = simulator->run(*parsed.command)) {
      err << "lumiroll demo: " << *why << ": " << line << "\n";
      cleanUp();
      return 2;
    }
    flush();
    narrator.commandDone(*parsed.command);
  }
  // Finishing can still write events, so the buffer is drained once more before the shots are
  // read.
  simulator->finish();
  flush();
  {
    if (writeContactSheet(gallery, narrator.shots())) {
      story << "\n" << narrator.shots().size() << " wallpapers are kept in " << gallery.string()
          << "; the contact sheet is " << (gallery / "index.html").string() << "\n";
    } else {
      err << "lumiroll demo: cannot write the contact sheet in " << gallery.string() << "\n";
    }
  }
  cleanUp();
  return 0;
}

}  // namespace hosts::demo
