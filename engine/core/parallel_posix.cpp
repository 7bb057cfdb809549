/*
 * Starts one thread per job and joins them all before returning.
 */
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/parallel.h"

namespace eng {

void run_in_parallel(int count, const std::function<void(int job)>& job) {
    std::vector<std::thread> workers(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        try {
            workers[static_cast<size_t>(i)] = std::thread(job, i);
        } catch (const std::system_error&) {
            // Runs on the caller's thread, delaying later jobs; the slot stays empty and the join
            // loop skips it.
            job(i);
        }
    }
    for (std::thread& w : workers)
        if (w.joinable())
            w.join();
}

}  // namespace eng
