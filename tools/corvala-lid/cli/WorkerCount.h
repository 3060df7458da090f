// How many worker threads to run by default: the processors this process may
// use (its CPU affinity), fewer when a cgroup quota grants less time.
#pragma once

namespace corvala::cli {

unsigned DefaultWorkerCount();

}  // namespace corvala::cli
