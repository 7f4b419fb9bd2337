/*
 * Checks an engine sound that starts with W and keeps playing while another movement key is held,
 * by setting the key states, ticking one frame and reading the audio source.
 */
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "game/battle/wasd.hpp"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ForwardSound, StartsOnWAndStopsWhenNoKeyIsHeld) {
    zk::Engine engine{zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content"}};
    auto& go = engine.create_object("Tank");
    auto& sound = go.add_component<zk::AudioSource>();
    sound.clip = "engine";
    // Looping keeps the clip from ending by itself, so a stop must come from the keys.
    sound.loop = true;
    sound.play_on_awake = false;
    go.add_component<wasd>().qianjin = &sound;
    auto frame = [&](std::initializer_list<const char*> held) {
        // Releasing the four keys first makes the list the complete state, so an empty list means
        // none is held.
        for (const char* k : {"W", "A", "S", "D"})
            engine.input.set_key(k, false);
        for (const char* k : held)
            engine.input.set_key(k, true);
        engine.tick(1.0f / 60);
    };
    frame({"D"});
    EXPECT_FALSE(sound.is_playing()) << "only W starts it";
    frame({"D", "W"});
    ASSERT_TRUE(sound.is_playing());
    frame({"D"});
    EXPECT_TRUE(sound.is_playing()) << "another key still held";
    frame({});
    EXPECT_FALSE(sound.is_playing());
}
