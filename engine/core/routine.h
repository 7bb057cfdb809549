#pragma once
// Routines: behaviour spread over several frames, written as C++20 coroutines owned by a
// component. Every wait names its clock:
//
//   Routine Fade() {
//       co_await next_frame();            // resume next frame
//       co_await wait_seconds(0.5f);      // 0.5 s of scaled (game) time
//       co_await wait_real_seconds(1.0f); // 1 s of unscaled time, also while paused
//       co_await end_of_frame();          // after this frame has been rendered
//   }
//
// A routine starts running at once when it is started and stops for good when its
// component is destroyed or its object deactivated. Take parameters by value and do not
// write routines as capturing lambdas: the coroutine frame outlives the caller.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory_resource>
#include <utility>

#include "engine/core/stage_memory.h"

namespace eng {

namespace detail {
// Where routine frames live: freed frames are kept by size and handed to the next routine,
// so a routine started again and again (a blink on every refused press) allocates nothing
// once warm. Never destroyed, so a routine ended at program exit still has its pool. In an
// AddressSanitizer build every frame is its own allocation, so a use of a finished routine
// is still reported.
inline std::pmr::memory_resource& routine_frames() {
#if defined(__SANITIZE_ADDRESS__)
    return *std::pmr::new_delete_resource();
#else
    static auto* pool = new std::pmr::synchronized_pool_resource();
    return *pool;
#endif
}
}  // namespace detail

enum class WaitKind { NextFrame, ScaledSeconds, RealSeconds, EndOfFrame };

struct Wait {
    WaitKind kind = WaitKind::NextFrame;
    float seconds = 0.0f;
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // A routine started in a stage lives in the stage's memory (its snapshots hold it).
        static void* operator new(std::size_t size) {
            if (stage_memory::in_stage())
                return stage_memory::take_block(size);
            return detail::routine_frames().allocate(size);
        }
        static void operator delete(void* frame, std::size_t size) {
            if (stage_memory::owns(frame))
                stage_memory::give_block(frame);
            else
                detail::routine_frames().deallocate(frame, size);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};

inline WaitAwaiter next_frame() {
    return {{WaitKind::NextFrame, 0.0f}};
}
inline WaitAwaiter wait_seconds(float s) {
    return {{WaitKind::ScaledSeconds, s}};
}
inline WaitAwaiter wait_real_seconds(float s) {
    return {{WaitKind::RealSeconds, s}};
}
inline WaitAwaiter end_of_frame() {
    return {{WaitKind::EndOfFrame, 0.0f}};
}

}  // namespace eng
