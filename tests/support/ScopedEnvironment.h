#pragma once
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace dobrelant::testing {

// Sets an environment variable (the resource bundle, the caches folder) for one scope and puts the
// old value back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::filesystem::path& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace dobrelant::testing
