/*
 * Plays keyed clips on a tree of transforms and blends those that overlap. bind() turns track
 * paths into indices in parts_ and records the pose each part has at that moment; Play() and
 * CrossFade() then only edit states_, which update() advances in time and weight before apply()
 * writes the mix to the transforms. States and track_part_ refer to clips by index, so clips and
 * their tracks must stay as they are once bound.
 */
#include "engine/anim/animation.hpp"

#include "engine/core/engine.hpp"

#include <algorithm>

namespace zk {

ZK_REFLECT_NAMED(Animation, Component, "Animation") {
    t.field("clips", &Animation::clips).field("clip", &Animation::clip);
    t.field("play_automatically", &Animation::play_automatically);
}

Vec3 sample_keys(const std::vector<Vec4>& keys, float t) {
    if (keys.empty()) return Vec3(0);
    // Past this test t lies after the first key, so the loop stops at the first key whose time is
    // not below t. Two keys sharing a time make a step: with times 0, 1, 1, 2, t = 1 takes the
    // first of the pair and t = 1.1 starts from the second.
    if (t <= keys.front().x) return Vec3(keys.front().y, keys.front().z, keys.front().w);
    for (size_t i = 1; i < keys.size(); ++i) {
        const Vec4& a = keys[i - 1];
        const Vec4& b = keys[i];
        if (t > b.x) continue;
        const float f = b.x > a.x ? (t - a.x) / (b.x - a.x) : 1.0f;
        return glm::mix(Vec3(a.y, a.z, a.w), Vec3(b.y, b.z, b.w), f);
    }
    return Vec3(keys.back().y, keys.back().z, keys.back().w);
}

int Animation::find_clip(const std::string& name) const {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

// Finds the state of a clip or adds one at time 0 and weight 0. The pointer goes into states_, so
// adding or erasing a state invalidates it.
Animation::State* Animation::state(int c) {
    for (State& s : states_)
        if (s.clip == c) return &s;
    states_.push_back({c, 0, 0, 0, 0});
    return &states_.back();
}

void Animation::bind() {
    bound_ = true;
    parts_.clear();
    track_part_.assign(clips.size(), {});
    for (size_t c = 0; c < clips.size(); ++c)
        for (const AnimationTrack& tr : clips[c].tracks) {
            Transform* t = tr.path.empty() || tr.path == "." ? &transform() : transform().find(tr.path);
            int index = -1;
            for (size_t p = 0; p < parts_.size(); ++p)
                if (parts_[p].transform.get() == t) index = static_cast<int>(p);
            if (index < 0 && t) {
                parts_.push_back({t, t->local_euler_angles(), t->local_position()});
                index = static_cast<int>(parts_.size()) - 1;
            }
            // An unresolved path still stores -1, which keeps this list in step with the clip's
            // tracks; apply() skips those entries.
            track_part_[c].push_back(index);
        }
}

void Animation::start() {
    if (!bound_) bind();
    if (play_automatically && !clip.empty()) Play(clip);
}

void Animation::Play(const std::string& name) {
    const int c = find_clip(name);
    if (c < 0) return;
    if (!bound_) bind();
    states_.clear();
    // Time 0, weight 1 and target 1, so there is no fade, and apply() shows the first pose without
    // waiting for update().
    states_.push_back({c, 0, 1, 1, 0});
    apply();
}

void Animation::CrossFade(const std::string& name, float fade) {
    const int c = find_clip(name);
    if (c < 0) return;
    if (!bound_) bind();
    // With no fade time, the huge rate lets the next update() with a normal time step reach the
    // target at once.
    const float rate = fade > 0 ? 1.0f / fade : 1e9f;
    // Every state is sent towards 0 first, the wanted one included, and its target is then put
    // back to 1. Its weight is kept, so a clip caught at 0.4 while fading out rises from 0.4.
    for (State& s : states_) {
        s.target = 0;
        s.rate = rate;
    }
    State* s = state(c);
    s->target = 1;
    s->rate = rate;
}

// A clip that is fading out counts as stopped although it still adds to the pose, while a finished
// clip that doesn't loop still counts as playing.
bool Animation::IsPlaying(const std::string& name) const {
    const int c = find_clip(name);
    for (const State& s : states_)
        if (s.clip == c && s.target > 0) return true;
    return false;
}

float Animation::weight(const std::string& name) const {
    const int c = find_clip(name);
    for (const State& s : states_)
        if (s.clip == c) return s.weight;
    return 0;
}

void Animation::update() {
    if (states_.empty()) return;
    const float dt = time().delta_time;
    for (State& s : states_) {
        const AnimationClip& clip = clips[static_cast<size_t>(s.clip)];
        s.time += dt;
        // A looping clip of length 0 takes the other branch, because fmod by zero would give NaN.
        if (clip.loop && clip.length > 0) s.time = std::fmod(s.time, clip.length);
        else s.time = std::min(s.time, clip.length);
        if (s.weight < s.target) s.weight = std::min(s.target, s.weight + s.rate * dt);
        else if (s.weight > s.target) s.weight = std::max(s.target, s.weight - s.rate * dt);
    }
    // Dropping a fully faded state also forgets its time, so a later CrossFade() to that clip
    // begins at 0.
    states_.erase(std::remove_if(states_.begin(), states_.end(), [](const State& s) { return s.target <= 0 && s.weight <= 0; }),
                  states_.end());
    apply();
}

void Animation::apply() {
    // Weighted sums per part; what the clips leave of the weight keeps the bind pose.
    std::vector<Vec3> euler(parts_.size(), Vec3(0)), pos(parts_.size(), Vec3(0));
    std::vector<float> wr(parts_.size(), 0), wp(parts_.size(), 0);
    float total = 0;
    for (const State& s : states_) total += s.weight;
    // Only an excess is scaled down: weights 0.9 and 0.6 become 0.6 and 0.4, while a lone 0.3
    // stays and leaves 0.7 to the bind pose.
    const float scale = total > 1 ? 1 / total : 1;
    for (const State& s : states_) {
        const float w = s.weight * scale;
        const AnimationClip& clip = clips[static_cast<size_t>(s.clip)];
        for (size_t t = 0; t < clip.tracks.size(); ++t) {
            const int p = track_part_[static_cast<size_t>(s.clip)][t];
            if (p < 0) continue;
            const AnimationTrack& tr = clip.tracks[t];
            if (!tr.rotation.empty()) {
                euler[static_cast<size_t>(p)] += w * sample_keys(tr.rotation, s.time);
                wr[static_cast<size_t>(p)] += w;
            }
            if (!tr.position.empty()) {
                pos[static_cast<size_t>(p)] += w * sample_keys(tr.position, s.time);
                wp[static_cast<size_t>(p)] += w;
            }
        }
    }
    for (size_t p = 0; p < parts_.size(); ++p) {
        Transform* t = parts_[p].transform.get();
        if (!t) continue;
        // With weight 0.25, a clip angle of 40 and a bind angle of 20, the result is 10 + 15 = 25.
        // A part without rotation weight is not written, so other code may turn it.
        if (wr[p] > 0) t->set_local_euler_angles(euler[p] + (1 - wr[p]) * parts_[p].bind_euler);
        if (wp[p] > 0) t->set_local_position(pos[p] + (1 - wp[p]) * parts_[p].bind_position);
    }
}

} // namespace zk
