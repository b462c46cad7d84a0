#include "io/file_descriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace quorle {
namespace {

// Closing is where some file systems report a lost write: a close that
// fails must say so, and the descriptor is given up whichever way it went.
TEST(FileDescriptor, CloseReportsWhatTheSystemSays) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  FileDescriptor kept(ends[0]);
  FileDescriptor closedBehindItsBack(ends[1]);
  ASSERT_EQ(::close(ends[1]), 0);

  EXPECT_FALSE(closedBehindItsBack.close());
  EXPECT_FALSE(closedBehindItsBack.valid());
  EXPECT_TRUE(closedBehindItsBack.close()) << "a descriptor given up is not closed again";

  EXPECT_TRUE(kept.close());
  EXPECT_FALSE(kept.valid());
  EXPECT_EQ(fcntl(ends[0], F_GETFD), -1) << "the descriptor is still open";
}

}  // namespace
}  // namespace quorle
