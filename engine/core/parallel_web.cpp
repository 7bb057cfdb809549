#include "engine/core/parallel.h"

namespace eng {

// A browser build has no threads (they would need the page served cross-origin isolated and
// every library built for them): the jobs run here, in order.
void run_in_parallel(int count, const std::function<void(int job)>& job) {
    for (int i = 0; i < count; ++i)
        job(i);
}

}  // namespace eng
