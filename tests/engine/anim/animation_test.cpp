// The small animation player: keyed clips sampled between keys, looping, playing at once
// and cross-fading, with the weight a clip leaves going to the part's starting pose.

#include "engine/anim/animation.hpp"
#include "engine/core/engine.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AnimationPlayer, KeysAreSampledLinearlyAndHeldPastTheEnds) {
    const std::vector<zk::Vec4> keys = {{0, 0, 10, 0}, {1, 20, 10, 0}, {3, 20, -10, 40}};
    struct Case {
        float t;
        zk::Vec3 want;
    };
    for (const Case& c : {Case{-1, {0, 10, 0}}, Case{0, {0, 10, 0}}, Case{0.25f, {5, 10, 0}}, Case{1, {20, 10, 0}},
                          Case{2, {20, 0, 20}}, Case{9, {20, -10, 40}}}) {
        SCOPED_TRACE(c.t);
        const zk::Vec3 v = zk::sample_keys(keys, c.t);
        EXPECT_NEAR(v.x, c.want.x, 1e-4f);
        EXPECT_NEAR(v.y, c.want.y, 1e-4f);
        EXPECT_NEAR(v.z, c.want.z, 1e-4f);
    }
    EXPECT_EQ(zk::sample_keys({}, 1), zk::Vec3(0));
}

struct Rig {
    Rig() {
        auto& root = engine.create_object("Figure");
        leg = &engine.create_object("Leg");
        leg->transform().set_parent(&root.transform(), false);
        leg->transform().set_local_euler_angles({10, 0, 0});
        anim = &root.add_component<zk::Animation>();
        zk::AnimationClip swing{"Swing", 1, true, {{"Leg", {{0, 40, 0, 0}, {0.5f, -40, 0, 0}, {1, 40, 0, 0}}, {}}}};
        zk::AnimationClip still{"Still", 1, false, {{"Leg", {{0, 0, 0, 0}}, {}}}};
        anim->clips = {swing, still};
        anim->play_automatically = false;
        engine.tick(dt); // starts the player: the leg's pose now is its bind pose
    }
    float pitch() const {
        float p = leg->transform().local_euler_angles().x;
        return p > 180 ? p - 360 : p;
    }
    zk::Engine engine{zk::EngineConfig{{}, 1, true}};
    zk::GameObject* leg = nullptr;
    zk::Animation* anim = nullptr;
    const float dt = 0.05f;
};

TEST(AnimationPlayer, PlayingAClipLoopsItsKeysOnThePart) {
    Rig r;
    r.anim->Play("Swing");
    EXPECT_NEAR(r.pitch(), 40, 0.01f);
    for (int i = 0; i < 5; ++i) r.engine.tick(r.dt); // 0.25 s
    EXPECT_NEAR(r.pitch(), 0, 0.01f);
    for (int i = 0; i < 20; ++i) r.engine.tick(r.dt); // 1.25 s: looped round once
    EXPECT_NEAR(r.pitch(), 0, 0.01f);
    EXPECT_TRUE(r.anim->IsPlaying("Swing"));
    EXPECT_FALSE(r.anim->IsPlaying("Still"));
    r.anim->Play("Nope"); // an unknown clip changes nothing
    EXPECT_TRUE(r.anim->IsPlaying("Swing"));
}

TEST(AnimationPlayer, CrossFadeBlendsFromTheBindPoseAndBetweenClips) {
    Rig r;
    // From nothing playing: half the fade in, half the weight is the clip's (40 at t=0
    // falling to 32 at 0.05 s ... sampled where the clip is) and half the bind pose (10).
    r.anim->CrossFade("Still", 0.2f);
    r.engine.tick(r.dt);
    r.engine.tick(r.dt);
    EXPECT_NEAR(r.anim->weight("Still"), 0.5f, 1e-4f);
    EXPECT_NEAR(r.pitch(), 0.5f * 0 + 0.5f * 10, 0.01f);
    r.engine.tick(r.dt);
    r.engine.tick(r.dt);
    EXPECT_NEAR(r.anim->weight("Still"), 1, 1e-4f);
    EXPECT_NEAR(r.pitch(), 0, 0.01f);
    // Into the swing: the still clip fades out as the swing fades in, and is dropped.
    r.anim->CrossFade("Swing", 0.1f);
    r.engine.tick(r.dt); // swing at 0.05 s: 32 degrees, weight 0.5
    EXPECT_NEAR(r.anim->weight("Swing"), 0.5f, 1e-4f);
    EXPECT_NEAR(r.anim->weight("Still"), 0.5f, 1e-4f);
    EXPECT_NEAR(r.pitch(), 0.5f * 32 + 0.5f * 0, 0.05f);
    r.engine.tick(r.dt);
    EXPECT_FALSE(r.anim->IsPlaying("Still"));
    EXPECT_EQ(r.anim->weight("Still"), 0);
    EXPECT_NEAR(r.pitch(), 24, 0.05f) << "the swing alone at 0.1 s";
    // Cross-fading to the clip already playing keeps its time.
    r.anim->CrossFade("Swing", 0.3f);
    r.engine.tick(r.dt);
    EXPECT_NEAR(r.pitch(), 16, 0.05f);
}

} // namespace
