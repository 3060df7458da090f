// The line reader on a pipe, where the idle handler runs before a read that
// would wait.
#include <gtest/gtest.h>
#include <unistd.h>

#include <new>
#include <string>

#include "LineReader.h"

namespace {

// The handler fails where the filter flushes its answers with no memory
// left; the failure is the filter's, and the line being read is neither
// lost nor called too long.
TEST(LineReader, AFailingIdleHandlerCostsNoLine) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string start = "first line\nsecond";
  ASSERT_EQ(::write(ends[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));
  bool failed = false;
  corvala::cli::LineReader reader(ends[0], [&] {
    if (failed) return;
    failed = true;
    const std::string rest = " line\n";
    ASSERT_EQ(::write(ends[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    ::close(ends[1]);
    throw std::bad_alloc();
  });
  std::string line;
  ASSERT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "first line");
  EXPECT_THROW(reader.Next(line), std::bad_alloc);
  ASSERT_TRUE(reader.Next(line));
  EXPECT_FALSE(reader.TooLong());
  EXPECT_EQ(line, "second line");
  EXPECT_FALSE(reader.Next(line));
  EXPECT_TRUE(reader.Error().empty());
  ::close(ends[0]);
}

}  // namespace
