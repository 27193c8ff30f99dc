/*
 * Follows one raw descriptor number through moves, release and close, and asks the kernel after
 * each step whether it is still open. The first test opens its descriptors directly; the second
 * goes through a file system told to fail one call.
 */
#include "platform/foundation/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

#include "testing/faulty_file_system.h"

namespace foundation {
namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesOnceWhereverOwnershipEnds) {
  const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor first(raw);
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    FileDescriptor third;
    third = std::move(second);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));

  FileDescriptor released(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int kept = released.release();
  // Move assignment closes what the target holds. After release it holds -1, so kept must stay
  // open.
  released = FileDescriptor();
  EXPECT_TRUE(isOpen(kept));
  ::close(kept);
}

TEST(FileDescriptor, ClosesThroughTheFileSystemThatOpenedItAndTellsAFailedClose) {
  testing::FaultyFileSystem files;
  // Calls count from zero: the open is call 0 and the close call 1, as calls()[1] below confirms.
  files.failCall(1, EIO);  // the close, after the open
  FileDescriptor fd(files, files.open("/dev/null", O_RDONLY | O_CLOEXEC, 0));
  ASSERT_TRUE(fd.valid());
  const int raw = fd.get();
  EXPECT_FALSE(fd.close());
  EXPECT_FALSE(isOpen(raw));
  ASSERT_EQ(files.calls().size(), 2u);
  EXPECT_EQ(files.calls()[1].kind, testing::FaultyFileSystem::Kind::Close);
  EXPECT_TRUE(fd.close());  // nothing left to close
}

}  // namespace
}  // namespace foundation
