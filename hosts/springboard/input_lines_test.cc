/*
 * Drives InputLines through a real pipe and a real GLib loop. The handlers, the work they post and
 * the end of the input append to one list, `seen`, so comparing it checks the order as well as the
 * content.
 */
#include "hosts/springboard/input_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace hosts::springboard_host {
namespace {

using namespace std::chrono_literals;

// A pipe standing in for standard input.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    closeWriter();
    close(fds[0]);
  }
  void write(const std::string& bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Closing the writer is what gives the reader its end of file. The destructor calls this again,
  // and the -1 keeps that call from closing the same number twice.
  void closeWriter() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  int reader() const { return fds[0]; }
};

bool allPaced(const std::string&) { return true; }

// Each test makes its reader as a local, so the reader goes before the loop and the pipe it uses.
struct InputLinesTest : ::testing::Test {
  foundation::GlibRunLoop loop;
  Pipe input;
  std::vector<std::string> seen;
  bool ended = false;

  InputLines::EndHandler recordEnd() {
    return [this](const std::optional<std::string>& error) {
      seen.push_back(error ? "end: " + *error : "end");
      ended = true;
    };
  }
  void runToEnd() { ASSERT_TRUE(loop.runUntil([this] { return ended; }, 5s)); }
};

TEST_F(InputLinesTest, EachLineWaitsForTheWorkOfTheOneBefore) {
  InputLines lines(
      loop, input.reader(), allPaced,
      [this](const std::string& line) {
        seen.push_back(line);
        // Work that posts more work: all of it runs before the next line.
        loop.post([this, line] { loop.post([this, line] { seen.push_back("work of " + line); }); });
        return true;
      },
      recordEnd());
  // Covers a kept carriage return, an empty line, which is still handed over, and a last line
  // ended only by the end of file.
  input.write("a\nb\r\n\nlast without a line break");
  input.closeWriter();
  runToEnd();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "work of a", "b\r", "work of b\r", "", "work of ",
                                            "last without a line break", "work of last without a line break",
                                            "end"}));
}

TEST_F(InputLinesTest, UnpacedLinesFollowEachOtherAtOnceAndPacedOnesStandAlone) {
  InputLines lines(
      loop, input.reader(), [](const std::string& line) { return line.rfind("other", 0) != 0; },
      [this](const std::string& line) {
        seen.push_back(line);
        loop.post([this, line] { seen.push_back("work of " + line); });
        return line != "stop";
      },
      recordEnd());
  input.write("other 1\nother 2\nown\nother 3\nstop\nnever\n");
  input.closeWriter();
  // Once "stop" returns false no end is reported, so there is nothing to wait for: the loop runs
  // for a fixed time, in which neither "never" nor "end" may appear.
  loop.runUntil([] { return false; }, 100ms);
  // The first two lines share a dispatch, so the work of both follows them; "own" is paced and
  // waits for that work, and "other 3" waits for the work of "own".
  EXPECT_EQ(seen, (std::vector<std::string>{"other 1", "other 2", "work of other 1", "work of other 2", "own",
                                            "work of own", "other 3", "work of other 3", "stop", "work of stop"}));
}

TEST_F(InputLinesTest, LinesArriveAsTheyAreWritten) {
  InputLines lines(
      loop, input.reader(), allPaced,
      [this](const std::string& line) {
        seen.push_back(line);
        return true;
      },
      recordEnd());
  input.write("fir");
  loop.runUntil([] { return false; }, 30ms);
  EXPECT_TRUE(seen.empty());  // half a line is not a line yet
  input.write("st\nsecond\n");
  ASSERT_TRUE(loop.runUntil([this] { return seen.size() == 2; }, 5s));
  input.closeWriter();
  runToEnd();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "end"}));
}

TEST_F(InputLinesTest, AnOverlongLineEndsTheInputWithAnErrorAfterTheLinesBeforeIt) {
  InputLines lines(
      loop, input.reader(), allPaced,
      [this](const std::string& line) {
        seen.push_back(line);
        return true;
      },
      recordEnd(), 8);
  // Eight bytes are within the limit of 8, nine are not, and "after" is dropped with the long
  // line. The writer stays open, so the end can only come from the error.
  input.write("12345678\n123456789\nafter\n");
  runToEnd();
  EXPECT_EQ(seen, (std::vector<std::string>{"12345678", "end: a line longer than 8 bytes"}));
}

// The inner scope destroys the reader, and its destructor puts the saved flags back.
TEST_F(InputLinesTest, TheDescriptorIsNonBlockingWhileWatchedOnly) {
  const int before = fcntl(input.reader(), F_GETFL);
  {
    InputLines lines(loop, input.reader(), allPaced, [](const std::string&) { return true; }, recordEnd());
    EXPECT_TRUE(fcntl(input.reader(), F_GETFL) & O_NONBLOCK);
  }
  EXPECT_EQ(fcntl(input.reader(), F_GETFL), before);
}

// Counts on descriptor 1000 not being open, so reading its flags fails in the constructor. The
// error still arrives through the loop, as any other end does.
TEST_F(InputLinesTest, AnUnreadableDescriptorEndsWithAnError) {
  InputLines lines(loop, 1000, allPaced, [](const std::string&) { return true; }, recordEnd());
  runToEnd();
  ASSERT_EQ(seen.size(), 1u);
  // Only the start is compared, as the rest is the system's own error text.
  EXPECT_EQ(seen[0].rfind("end: cannot read", 0), 0u) << seen[0];
}

}  // namespace
}  // namespace hosts::springboard_host
