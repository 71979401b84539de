#pragma once
// Runs a road that takes a picture in a forked child, so its peak memory is the road's alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace dobrelant::bench {

// Runs `road` in a child and prints `name`, `roadName`, whether the road took the picture, its wall
// time and the child's peak memory.
inline void measureInChild(const char* name, const char* roadName, const std::function<bool()>& road) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) _exit(road() ? 0 : 1);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-32s %-24s %-8s %7.1f s %7.0f MB peak\n", name, roadName,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "taken" : "REFUSED", seconds,
              static_cast<double>(usage.ru_maxrss) / 1024);
  std::fflush(stdout);
}

}  // namespace dobrelant::bench
