/*
 * Ticks an engine built from temporary sound descriptions and checks what an audio source reports:
 * playing or stopped, voice count, volume and pan. The fixture writes two short clips and creates
 * one speaker object whose source is set to the half-second clip; the tests advance time through
 * run() in 10 ms frames. Play state therefore depends on ticked time, not on how long the test
 * really takes.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/core/engine.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

class HeadlessAudio : public ::testing::Test {
protected:
    HeadlessAudio() {
        // 0.5 s and 0.1 s placeholder sounds, described as data.
        dir.write("scenes/scenes.json", R"({"scenes": []})");
        dir.write("sounds/half.json", R"({"duration": 0.5, "wave": "sine", "frequency": 440})");
        dir.write("sounds/blip.json", R"({"duration": 0.1, "wave": "square", "frequency": 900})");
        engine = std::make_unique<Engine>(EngineConfig{dir.dir(), 1, true});
        auto& go = engine->create_object("Speaker");
        source = &go.add_component<AudioSource>();
        source->clip = "half";
        source->play_on_awake = false;
    }
    // Adding 0.5 before the cast rounds to the nearest frame count, so float error in the product
    // cannot drop a frame: 0.15 s gives 15 ticks.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5f); ++i) engine->tick(0.01f);
    }
    // Declared before the engine, so it is destroyed after it and the content directory object
    // outlives its user.
    test::TempContent dir;
    std::unique_ptr<Engine> engine;
    AudioSource* source = nullptr;
};

TEST_F(HeadlessAudio, PlayStateFollowsTheClipLengthAndPitch) {
    EXPECT_FALSE(engine->subsystem<AudioSystem>().device_open());
    source->play();
    EXPECT_TRUE(source->is_playing());
    run(0.4f);
    EXPECT_TRUE(source->is_playing());
    EXPECT_NEAR(source->time(), 0.4f, 0.02f);
    run(0.2f);
    EXPECT_FALSE(source->is_playing());

    // At pitch 2 the 0.5 s clip lasts 0.25 s, so 0.3 s runs past its end.
    source->pitch = 2;
    source->play();
    run(0.3f);
    EXPECT_FALSE(source->is_playing()) << "twice the pitch, half the length";

    source->pitch = 1;
    source->loop = true;
    source->play();
    run(2);
    EXPECT_TRUE(source->is_playing());
    source->stop();
    EXPECT_FALSE(source->is_playing());
}

TEST_F(HeadlessAudio, OneShotsPlayBesideTheClipAndMissingClipsAreLogged) {
    auto& audio = engine->subsystem<AudioSystem>();
    source->play_one_shot("blip");
    EXPECT_FALSE(source->is_playing()) << "a one-shot is not the source's clip";
    EXPECT_EQ(audio.voice_count(), 1);
    run(0.15f);
    EXPECT_EQ(audio.voice_count(), 0);

    std::vector<std::string> logs;
    engine->on_event = [&](const EngineEvent& e) {
        if (e.kind == EngineEvent::Kind::Log) logs.push_back(e.text);
    };
    source->clip = "nothing";
    source->play();
    EXPECT_FALSE(source->is_playing());
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("sounds/nothing"), std::string::npos) << logs.back();
}

TEST_F(HeadlessAudio, SpatialBlendFadesWithDistanceFromTheListener) {
    auto& ears = engine->create_object("Ears");
    ears.add_component<AudioListener>();
    source->spatial_blend = 1;
    source->min_distance = 2;
    source->max_distance = 50;
    struct Case {
        float x, volume;
    };
    // Volume is full inside min_distance, then falls as min_distance / distance: 2/4 = 0.5 and
    // 2/20 = 0.1. At 60, beyond max_distance, it is 0.
    for (const Case& c : {Case{1, 1}, Case{4, 0.5f}, Case{20, 0.1f}, Case{60, 0}}) {
        source->transform().set_position({c.x, 0, 0});
        EXPECT_NEAR(source->effective_volume(), c.volume, 1e-4f) << "at " << c.x;
    }
    source->transform().set_position({10, 0, 0});
    EXPECT_GT(source->pan(), 0.99f) << "to the listener's right";
    source->spatial_blend = 0;
    EXPECT_FLOAT_EQ(source->effective_volume(), 1) << "a flat sound ignores distance";
}

} // namespace
