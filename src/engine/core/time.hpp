#pragma once

namespace zk {

/// The frame clock. Scaled values stop while `time_scale` is 0.
struct Time {
    /// Scaled seconds of this frame (the fixed step while fixed callbacks run).
    float delta_time = 0;
    float unscaled_delta_time = 0;
    float fixed_delta_time = 0.02f;
    /// Longest frame the clock accepts; longer frames are slowed down, not skipped.
    float maximum_delta_time = 1.0f / 3.0f;
    float time_scale = 1;
    /// Scaled seconds since start.
    double time = 0;
    /// Unscaled seconds since start (real time).
    double real_time = 0;
    /// Scaled time of the current fixed step.
    double fixed_time = 0;
    unsigned long long frame_count = 0;
    /// Frames per second the driver aims for; -1 means as fast as it can.
    int target_frame_rate = -1;
    bool in_fixed_step = false;
};

} // namespace zk
