#pragma once
// Allocations made for something go where it lies: while an AllocateBeside lives on this
// thread, operator new takes memory from the stage's memory when `owner` is in it, and from
// the ordinary heap when it is not. What a world holds (its handle table, its lists, the
// objects it makes on first use) grows beside the world whoever asks, inside a frame or out
// of one (a dump, a test, the renderer's drawing), so that a snapshot of the stage holds all
// of it and a world outside the stage never has a part in it.

#include <optional>

#include "engine/core/stage_memory.h"

namespace eng {

class AllocateBeside {
public:
    explicit AllocateBeside(const void* owner) {
        if (stage_memory::owns(owner))
            stage_.emplace();
        else
            outside_.emplace();
    }
    AllocateBeside(const AllocateBeside&) = delete;
    AllocateBeside& operator=(const AllocateBeside&) = delete;

private:
    std::optional<stage_memory::Scope> stage_;
    std::optional<stage_memory::Outside> outside_;
};

}  // namespace eng
