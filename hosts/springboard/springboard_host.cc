#include "hosts/springboard/springboard_host.h"

#include <filesystem>
#include <ostream>
#include <string_view>
#include <variant>

#include "hosts/common/line_text.h"
#include "hosts/sim/home_screen_session.h"
#include "hosts/sim/script.h"
#include "hosts/springboard/input_lines.h"
#include "platform/foundation/clock_watch.h"
#include "platform/foundation/glib_run_loop.h"

namespace hosts::real {
namespace {

constexpr const char* kPrefix = "lumiroll springboard: ";

struct Quit {};

// `quit`, or a line of the simulator's language.
std::variant<Quit, sim::ParsedLine> parseHostLine(std::string_view line) {
  const std::string_view word = trimBlanks(line);
  if (word == "quit") return Quit{};
  if (word.substr(0, 5) == "quit " || word.substr(0, 5) == "quit\t") {
    return sim::ParsedLine{std::nullopt, "quit takes no argument"};
  }
  return sim::parseLine(line);
}

}  // namespace

std::optional<SpringboardOptions> parseSpringboardArguments(const std::vector<std::string>& args,
                                                            std::string* error) {
  return sim::parseHomeScreenArguments(args, {}, error);
}

int runSpringboard(const SpringboardOptions& options, int input, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(options.root, ec);
  if (ec) {
    err << kPrefix << "cannot create the device root " << options.root << ": " << ec.message() << '\n';
    return 1;
  }
  foundation::GlibRunLoop loop;
  sim::HomeScreenSession session(options, loop, out);
  if (auto error = session.loadTweak()) {
    err << kPrefix << *error << '\n';
    return 1;
  }
  foundation::ClockWatch clockWatch(loop);
  clockWatch.addListener([&session](foundation::ClockWatch::Change) { session.process().clockChanged(); });
  loop.runUntilIdle();
  // A real home screen launches by itself, once the substrate has loaded the tweak.
  session.process().launch();

  int status = 0;
  int number = 0;
  auto refuse = [&](const std::string& line, const std::string& why) {
    err << kPrefix << "line " << number << ": " << why << ": " << line << '\n';
    status = 2;
    loop.quit();
    return false;
  };
  InputLines lines(
      loop, input,
      // As in the simulator, the home screen's main loop runs before and after each of its own
      // commands, and the commands of other processes follow each other at once.
      [](const std::string& line) {
        auto parsed = parseHostLine(line);
        if (std::holds_alternative<Quit>(parsed)) return true;
        const std::optional<sim::Command>& command = std::get<sim::ParsedLine>(parsed).command;
        return command && !sim::HomeScreenSession::isOtherProcess(*command);
      },
      [&](const std::string& line) {
        ++number;
        auto parsed = parseHostLine(line);
        if (std::holds_alternative<Quit>(parsed)) {
          loop.quit();
          return false;
        }
        const sim::ParsedLine& command = std::get<sim::ParsedLine>(parsed);
        if (!command.error.empty()) return refuse(line, command.error);
        if (!command.command) return true;
        if (auto refused = session.run(*command.command)) return refuse(line, *refused);
        return true;
      },
      [&](const std::optional<std::string>& error) {
        if (error) {
          err << kPrefix << "input after line " << number << ": " << *error << '\n';
          status = 1;
        }
        loop.quit();
      });
  loop.run();
  return status;
}

}  // namespace hosts::real
