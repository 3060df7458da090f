/*
 * Picks the default worker count: the processors in this process's affinity mask, capped by the
 * cgroup CPU quota rounded up to whole processors.
 */
#include "WorkerCount.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace corvala::cli {

namespace {

unsigned AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  // Reached when the affinity call fails or reports none; hardware_concurrency may return 0, hence
  // the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

// Processors' worth of time the cgroup (v2 "cpu.max": "QUOTA PERIOD", or v1
// cfs files) allows, or 0 for no limit.
unsigned QuotaProcessors() {
  long long quota = -1;
  long long period = 0;
  std::ifstream v2("/sys/fs/cgroup/cpu.max");
  std::string quotaText;
  if (v2 >> quotaText >> period) {
    if (quotaText == "max") return 0;
    quota = std::atoll(quotaText.c_str());
  } else {
    std::ifstream quotaFile("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
    std::ifstream periodFile("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    // If neither the v2 file nor the v1 files can be read, there is no known limit.
    if (!(quotaFile >> quota) || !(periodFile >> period)) return 0;
  }
  if (quota <= 0 || period <= 0) return 0;
  // Example: quota 150000 over period 100000 is 1.5 processors, rounded up to 2.
  return static_cast<unsigned>(std::max(1.0, std::ceil(static_cast<double>(quota) / static_cast<double>(period))));
}

}  // namespace

unsigned DefaultWorkerCount() {
  const unsigned allowed = AllowedProcessors();
  const unsigned quota = QuotaProcessors();
  return quota == 0 ? allowed : std::min(allowed, quota);
}

}  // namespace corvala::cli
