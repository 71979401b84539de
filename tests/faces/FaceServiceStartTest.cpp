// Face services started at the same time, by threads of one host and by separate host processes:
// each start-up must open its own models, whatever the others do meanwhile.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "services/faces/HumanFaceHelper.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

extern char** environ;

using dobrelant::services::FaceHelperException;
using dobrelant::services::HumanFaceHelper;
using dobrelant::testing::ScopedEnvironment;
using dobrelant::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int kStartsPerWorker = 3;
const fs::path kBundle = dobrelant::testing::buildDir() / "resources";

bool haveModels() { return fs::exists(kBundle / "Norvelta_MTH_w600k_mbf_float16.norvelta"); }

// Starts the service again and again; the number of start-ups that failed.
int failedStarts() {
  int failed = 0;
  for (int i = 0; i < kStartsPerWorker; ++i) {
    std::optional<FaceHelperException> error;
    if (!HumanFaceHelper::initWithMainBundle("", nullptr, &error)) {
      ++failed;
      ADD_FAILURE() << error->GetDesription();
    }
  }
  return failed;
}

pid_t spawnStarter() {
  const std::string filter = "--gtest_filter=FaceServiceStart.DISABLED_StartsInThisProcess";
  char self[] = "/proc/self/exe";
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char* argv[] = {self, const_cast<char*>(filter.c_str()), alsoDisabled, nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ), 0);
  return pid;
}

class FaceServiceStart : public testing::Test {
 protected:
  void SetUp() override {
    if (!haveModels()) GTEST_SKIP() << "face model assets are not built";
  }
  TempDir caches_;
  ScopedEnvironment cachesEnvironment_{"DOBRELANT_CACHES_DIR", caches_.path()};
  ScopedEnvironment bundle_{"DOBRELANT_RESOURCES", kBundle};
};

}  // namespace

// The other half of StartsInTwoProcessesAtOnce, run in a process of its own.
TEST_F(FaceServiceStart, DISABLED_StartsInThisProcess) { EXPECT_EQ(failedStarts(), 0); }

TEST_F(FaceServiceStart, StartsInTwoProcessesAtOnce) {
  const pid_t first = spawnStarter();
  const pid_t second = spawnStarter();
  for (pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_TRUE(fs::is_empty(caches_.path()));  // no decrypted model left behind
}

TEST_F(FaceServiceStart, StartsOnFourThreadsAtOnce) {
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back([&] { failed += failedStarts(); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(fs::is_empty(caches_.path()));
}
