#include "hosts/sim/simulator.h"

#include <chrono>
#include <filesystem>
#include <istream>
#include <map>
#include <ostream>
#include <variant>

#include "hosts/sim/home_screen_session.h"
#include "hosts/sim/script.h"
#include "platform/foundation/time_of_day.h"
#include "platform/foundation/virtual_run_loop.h"

namespace hosts::sim {
namespace fs = std::filesystem;
namespace {

// The running simulation: the home-screen session on the virtual clock.
class Simulation {
 public:
  Simulation(const SimOptions& options, std::ostream& out)
      : loop_(options.clock.value_or(std::chrono::floor<std::chrono::seconds>(foundation::Clock::now()))),
        session_(options, loop_, out) {}

  // Installs the deliverables into the root and loads the tweak from there. An error text, or none.
  std::optional<std::string> loadTweak() {
    if (auto error = session_.loadTweak()) return error;
    loop_.drain();
    return std::nullopt;
  }

  // Runs one command; an error text for a command the simulated device refuses. The home screen's main
  // loop runs before and after each of its own commands. The commands of other processes do not run
  // it: what they post is delivered at the next home-screen command (or the end of the script), so
  // posts in a row may coalesce as on the device.
  std::optional<std::string> run(const Command& command) {
    const bool otherProcess = HomeScreenSession::isOtherProcess(command);
    if (!otherProcess) loop_.drain();
    std::optional<std::string> error;
    if (const auto* advance = std::get_if<Advance>(&command)) {
      loop_.advance(advance->by);
    } else {
      error = session_.run(command);
    }
    if (!otherProcess) loop_.drain();
    return error;
  }
  // The end of the script: what is still queued is delivered.
  void finish() { loop_.drain(); }

 private:
  foundation::VirtualRunLoop loop_;
  HomeScreenSession session_;
};

}  // namespace

std::optional<SimOptions> parseSimArguments(const std::vector<std::string>& args, std::string* error) {
  SimOptions o;
  const std::map<std::string, ExtraOption> own = {
      {"--clock", [&o](const std::string& v) -> std::optional<std::string> {
         o.clock = foundation::parseLocalTimestamp(v);
         if (!o.clock) return "--clock takes YYYY-MM-DDTHH:MM, not '" + v + "'";
         return std::nullopt;
       }}};
  std::optional<HomeScreenHostOptions> common = parseHomeScreenArguments(args, own, error);
  if (!common) return std::nullopt;
  static_cast<HomeScreenHostOptions&>(o) = *common;
  return o;
}

int runSimulator(const SimOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  fs::create_directories(options.root, ec);
  if (ec) {
    err << "lumiroll sim: cannot create the device root " << options.root << ": " << ec.message() << '\n';
    return 1;
  }
  Simulation simulation(options, out);
  if (auto error = simulation.loadTweak()) {
    err << "lumiroll sim: " << *error << '\n';
    return 1;
  }
  std::string line;
  for (int number = 1; std::getline(script, line); ++number) {
    ParsedLine parsed = parseLine(line);
    if (!parsed.error.empty()) {
      err << "lumiroll sim: line " << number << ": " << parsed.error << ": " << line << '\n';
      return 2;
    }
    if (!parsed.command) continue;
    if (auto refused = simulation.run(*parsed.command)) {
      err << "lumiroll sim: line " << number << ": " << *refused << ": " << line << '\n';
      return 2;
    }
  }
  simulation.finish();
  return 0;
}

}  // namespace hosts::sim
