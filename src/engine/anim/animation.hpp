#pragma once
// A small animation player for figures built from parts: named clips of keyed local
// rotations and positions of child objects, played and cross-faded by name. Each frame
// the parts take the weighted blend of the clips playing, the rest of the weight going
// to the pose they had when the player started.

#include "engine/core/component.hpp"
#include "engine/core/reflection.hpp"
#include "engine/core/transform.hpp"

#include <string>
#include <vector>

namespace zk {

struct AnimationTrack {
    /// Child path of the part from the player's object ("" or "." for the object itself).
    std::string path;
    /// Keys (time in seconds, pitch, yaw, roll in degrees) of the part's local rotation.
    std::vector<Vec4> rotation;
    /// Keys (time, x, y, z) of the part's local position.
    std::vector<Vec4> position;
    static void describe(RecordBuilder<AnimationTrack>& r) {
        r.field("path", &AnimationTrack::path).field("rotation", &AnimationTrack::rotation);
        r.field("position", &AnimationTrack::position);
    }
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = true;
    std::vector<AnimationTrack> tracks;
    static void describe(RecordBuilder<AnimationClip>& r) {
        r.field("name", &AnimationClip::name).field("length", &AnimationClip::length);
        r.field("loop", &AnimationClip::loop).field("tracks", &AnimationClip::tracks);
    }
};

/// Value of keys (time, value...) at `t`, linear between keys, held past the ends.
Vec3 sample_keys(const std::vector<Vec4>& keys, float t);

class Animation : public Component {
public:
    std::vector<AnimationClip> clips;
    /// Clip played when the player starts, if `play_automatically`.
    std::string clip;
    bool play_automatically = true;

    /// Plays `name` at full weight at once, stopping the others.
    void Play(const std::string& name);
    /// Fades `name` in to full weight and every other clip out over `fade` seconds; a
    /// clip already playing keeps its time.
    void CrossFade(const std::string& name, float fade = 0.3f);
    bool IsPlaying(const std::string& name) const;
    /// Weight (0..1) of a clip now.
    float weight(const std::string& name) const;

    void start() override;
    void update() override;

private:
    struct State {
        int clip = -1;
        float time = 0, weight = 0, target = 0, rate = 0;
    };
    struct Part {
        Ref<Transform> transform;
        Vec3 bind_euler{0}, bind_position{0};
    };
    int find_clip(const std::string& name) const;
    State* state(int clip);
    void bind();
    void apply();

    std::vector<State> states_;
    std::vector<Part> parts_; // one per distinct track path, in order of first use
    std::vector<std::vector<int>> track_part_; // clip -> track -> part index
    bool bound_ = false;
};

} // namespace zk
