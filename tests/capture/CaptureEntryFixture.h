#pragma once
// A capture session's surroundings for tests: the output folder and the user's documents folder
// in temporary folders, the document settings at small pages, and the process-wide values reset.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "screens/review/CapturedPageCount.h"
#include "services/core/Config.h"
#include "services/core/OutputPathStore.h"
#include "services/imghelper/ImgHelper.h"
#include "tests/support/TempDir.h"

namespace dobrelant::testing {

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (previous_) {
      ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A disk that fills up, for the life of the object: every write past `bytes` of a file fails as on
// a full disk (the signal such a write raises is ignored meanwhile).
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit tiny = previous_;
    tiny.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  void (*previousHandler_)(int);
  rlimit previous_{};
};

class CaptureEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using services::Config;
    std::filesystem::create_directories(output);
    Config::CaptureSupport::setOutputPath(output.string());
    ASSERT_EQ(Config::CaptureSupport::OutputPath(), output.string());
    Config::CaptureSupport::setLastLogInfo("");
    Config::CaptureSupport::setCaptureMode(services::CaptureModes::ownCamera);
    Config::CaptureSupport::setMaxPage(0);
    Config::CaptureSupport::setShowCaptureCountAndLimit(false);
    Config::CaptureSupport::setDocumentCropping(services::CroppingType::liveDetection);
    auto& helper = services::ImgHelper::shared();
    helper.SetPageLayout(services::LayoutType::a6);
    helper.SetDPI(services::DPI::dpi100);
    helper.SetResizeMode(services::ResizeMode::aspectFit);
    screens::capturedPageCount = 0;
  }
  void TearDown() override {
    services::outputpath::store("");
    services::ImgHelper::shared().SetPageLayout(services::LayoutType::a4);
    services::ImgHelper::shared().SetDPI(services::DPI::dpi200);
  }

  TempDir folders;
  ScopedEnvironment documents{"DOBRELANT_DOCUMENTS_DIR", (folders.path() / "documents").string()};
  std::filesystem::path output = folders.path() / "pages";
};

}  // namespace dobrelant::testing
