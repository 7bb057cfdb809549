#pragma once
// Independent jobs run side by side where the platform has threads: each on a thread of its
// own on the desktop (or on the caller's, if the system will not start one); one after another
// on the caller's thread in a browser build, which has no threads. Returns when all are done.

#include <functional>

namespace eng {

void run_in_parallel(int count, const std::function<void(int job)>& job);

}  // namespace eng
