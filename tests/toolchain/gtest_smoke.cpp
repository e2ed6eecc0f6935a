// Proves GoogleTest and GoogleMock as cross-built for another machine: a few tests that
// touch what the unit tests lean on (files in the working folder, threads, mocks), and
// one that must fail when asked for, so that a failure is seen to come through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int Now() = 0;
};

class FakeClock : public Clock {
 public:
  MOCK_METHOD(int, Now, (), (override));
};

int Elapsed(Clock& clock) {
  const int start = clock.Now();
  return clock.Now() - start;
}

}  // namespace

TEST(GtestSmoke, FileInWorkingFolderKeepsCrLf) {
  {
    std::ofstream out("gtest_smoke.dat", std::ios::binary);
    out << "12\r\n";
  }
  std::ifstream in("gtest_smoke.dat", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "12\r\n");
  in.close();
  EXPECT_EQ(std::remove("gtest_smoke.dat"), 0);
}

TEST(GtestSmoke, ThreadRunsAndJoins) {
  int value = 0;
  std::thread worker([&value] { value = 42; });
  worker.join();
  EXPECT_EQ(value, 42);
}

TEST(GtestSmoke, MockGivesScriptedAnswers) {
  FakeClock clock;
  EXPECT_CALL(clock, Now()).WillOnce(testing::Return(100)).WillOnce(testing::Return(117));
  EXPECT_EQ(Elapsed(clock), 17);
}

TEST(GtestSmokeMustFail, FailsWhenAskedFor) {
  EXPECT_EQ(1 + 1, 3) << "this test fails on purpose";
}
