#pragma once
// The clocks of one world. Scaled time drives the simulation; unscaled time drives fades,
// button feedback and anything that must go on while the game is paused.

#include <cstdint>

namespace eng {

class Time {
public:
    // Seconds of this frame: the fixed step while a physics step runs, else the frame's
    // scaled time.
    float delta() const { return inFixedStep_ ? fixedStep_ : delta_; }
    float unscaled_delta() const { return unscaledDelta_; }
    // Scaled seconds since the world started (the start of the current step in a step).
    float time() const {
        return inFixedStep_ ? static_cast<float>(fixedTime_) : static_cast<float>(time_);
    }
    float unscaled_time() const { return static_cast<float>(unscaledTime_); }
    // Real seconds since start-up: the frames' lengths as they came, before unscaled time
    // clamps a long frame to kMaxFrameTime (so after a stall it runs ahead of unscaled time).
    float realtime_since_startup() const { return static_cast<float>(realTime_); }
    uint64_t frame_count() const { return frameCount_; }

    float time_scale() const { return timeScale_; }
    // Negative or non-finite scales are refused; 0 stops every physics step.
    void set_time_scale(float scale);

    // The physics step in scaled seconds, and its length in real seconds.
    float fixed_step() const { return fixedStep_; }
    float fixed_unscaled_step() const {
        return timeScale_ > 0.0f ? fixedStep_ / timeScale_ : fixedStep_;
    }
    // Steps outside [kMinFixedStep, kMaxFixedStep] are refused (one log line): a frame takes
    // at most kMaxFrameTime / step physics steps, so the lower bound bounds a frame's work.
    void set_fixed_step(float seconds);
    static constexpr double kMinFixedStep = 1e-4;
    static constexpr double kMaxFixedStep = 1.0;

    bool in_fixed_step() const { return inFixedStep_; }

    static constexpr float kMaxFrameTime = 1.0f / 3.0f;

private:
    friend class World;
    float delta_ = 0.0f;
    float unscaledDelta_ = 0.0f;
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    double unscaledTime_ = 0.0;
    double realTime_ = 0.0;
    double accumulator_ = 0.0;
    uint64_t frameCount_ = 0;
    float timeScale_ = 1.0f;
    float fixedStep_ = 0.02f;
    bool inFixedStep_ = false;
};

}  // namespace eng
