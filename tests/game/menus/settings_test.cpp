// The settings screen in the shipped scene: what a fresh and a stored profile show,
// each option stored the moment it changes, the stored options applied from the start
// of a run and seen in the shipped versus battle, and everything read back after a
// restart of the real binary.

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effects.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/terrain.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/desktop_controls.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/menus/settings.hpp"
#include "game/platform/device_report.hpp"
#include "game/profile/profile_keys.hpp"
#include "support/temp_content.hpp"

#include <nlohmann/json.hpp>

#include "support/run_command.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Drives the game's scenes in two ways: in process, through a Screen that owns an engine, fills
// the profile, loads a scene and ticks it by hand, and out of process, through sim, which runs the
// game binary and parses its JSON report. The in-process tests click buttons by object path, then
// compare the caption, the stored number and the static value the option controls. The profile,
// those statics and the screen size are shared by the whole process, so Screen's destructor and a
// few explicit resets put them back between tests. The binary test's runs share nothing but a
// profile file.
constexpr float kDt = 1.0f / 120.0f;
// Path prefixes of the two option groups in the settings scene. The binary test builds its click
// targets and dump names from them too, so a renamed panel changes both.
const std::string kG = "Canvas/Panel/Game/", kD = "Canvas/Panel/Desktop/";

// One run of a scene on an emptied profile. The event callback keeps this object's address, so a
// Screen must stay where it was built, and two should not be alive at once because they would
// share the profile and the statics.
struct Screen {
    std::unique_ptr<zk::Engine> engine;
    std::vector<std::string> loads;
    /// Opens `scene` in a new run on the test's profile, first storing `values`.
    Screen(const std::string& scene, std::initializer_list<std::pair<std::string_view, int>> values = {}) {
        // Order matters in this constructor: the old language object goes first, the callback is
        // set before the load it has to record, and the profile is filled before the scene starts
        // and reads it.
        zk::set_console_log(false);
        LocalizationManager::ResetSingleton();
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true});
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene) loads.push_back(e.text);
        };
        profile().clear();
        // An empty list stores nothing at all, which is how a test gets a fresh profile.
        if (values.size()) {
            EXPECT_TRUE(profile().set_all(values));
        }
        auto error = engine->load_scene_now(scene);
        EXPECT_FALSE(error) << error->text();
        // One frame lets the scene's scripts run before the test's first check.
        run(kDt);
    }
    // The profile is cleared first, since applying it earlier would bring this test's values back.
    // The engine is still alive here, because members are destroyed after the destructor's body.
    ~Screen() {
        profile().clear();
        ApplyStoredSettings(); // the next test starts from the defaults
        LocalizationManager::ResetSingleton();
    }
    void run(float seconds) {
        // The small margin absorbs float rounding in the sum. For run(kDt), t = 0 passes and t =
        // 0.00833 is not below 0.00823, so exactly one frame is ticked.
        for (float t = 0; t < seconds - 1e-4f; t += kDt) engine->tick(kDt);
    }
    void click(const std::string& path) {
        // An empty string means the click was delivered; otherwise it holds the error. A failed
        // ASSERT leaves only this function, so the calling test goes on without the extra frame.
        ASSERT_EQ(engine->subsystem<zk::UiSystem>().script_click(path), "");
        run(kDt);
    }
    // A wrong path gives a readable marker instead of an empty string, so it cannot pass for a
    // caption that is really empty, which one test expects.
    std::string text(const std::string& path) const {
        const zk::GameObject* go = engine->find(path);
        const auto* t = go ? go->get_component<zk::Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    // Without a main camera this gives -1, which no test expects, so the comparison fails instead
    // of a null pointer being followed.
    float far_clip() const { return zk::Camera::main() ? zk::Camera::main()->far_clip_plane : -1; }
};

} // namespace

TEST(Settings, AFreshProfileShowsTheDefaultsAndChangesNothing) {
    // The level is a process-wide value, so it is fixed before the scene opens. Finding 3 again
    // afterwards shows that opening the screen left it alone.
    zk::QualitySettings::set_level(3);
    Screen s("zolvek_settings");
    // A quality never stored is the engine's own level, the middle option.
    EXPECT_EQ(s.text(kG + "Quality/Value"), "Middle");
    EXPECT_EQ(zk::QualitySettings::level(), 3);
    EXPECT_EQ(s.text(kG + "PictureStyle/Value"), "bright");
    EXPECT_EQ(s.text(kG + "Grass/Toggle/Label"), "close");
    EXPECT_EQ(s.text(kG + "TrackMarks/Toggle/Label"), "关");
    EXPECT_EQ(s.text(kG + "Music/Toggle/Label"), "开");
    // The view distance never stored is 300, applied to the screen's camera.
    EXPECT_EQ(s.text(kG + "ViewDistance/Value"), "300");
    // The caption and the camera are checked separately: the text could read 300 while the camera
    // kept the distance saved in the scene.
    EXPECT_FLOAT_EQ(s.far_clip(), 300);
    EXPECT_EQ(s.text(kD + "Window/Value"), "Window");
    EXPECT_EQ(s.text(kD + "MouseSensitivity/Value"), "100%");
    EXPECT_EQ(s.text(kD + "Language/Value"), "System");
    // A default that was shown must not turn into a stored choice, or the profile could no longer
    // tell "never chosen" from "chosen".
    EXPECT_FALSE(profile().has(ProfileKey::quality)) << "opening the screen stores nothing";
    EXPECT_FALSE(profile().has(ProfileKey::shiye));
}

TEST(Settings, StoredValuesShowAndOneOutsideTheChoicesLeavesTheLevelAlone) {
    {
        // The inner block destroys this Screen before the next one is built, so their profiles and
        // statics do not mix.
        Screen s("zolvek_settings",
                 {{"quality", 2}, {"shiye", 800}, {"imageeffect", 1}, {"grassbool", 1}, {"trackbool", 1}, {"musicoff", 1}});
        EXPECT_EQ(s.text(kG + "Quality/Value"), "High");
        // The stored quality is the option's position, not the engine's level: these tests see 0
        // become level 1 and 2 become level 4, with level 3 showing as the middle option.
        EXPECT_EQ(zk::QualitySettings::level(), 4);
        EXPECT_EQ(s.text(kG + "ViewDistance/Value"), "800");
        EXPECT_FLOAT_EQ(s.far_clip(), 800) << "the stored distance is applied, not replaced by the camera's";
        EXPECT_EQ(s.text(kG + "PictureStyle/Value"), "movie");
        EXPECT_EQ(s.text(kG + "Grass/Toggle/Label"), "open");
        EXPECT_EQ(s.text(kG + "TrackMarks/Toggle/Label"), "开");
        // The key is inverted: musicoff = 1 means silence, so the caption reads off.
        EXPECT_EQ(s.text(kG + "Music/Toggle/Label"), "关");
        EXPECT_FALSE(s.engine->find("Music")->get_component<zk::AudioSource>()->is_playing());
    }
    // The block above ended up at level 4, so 3 is set again. Otherwise the check below could not
    // tell an ignored value from a leftover one.
    zk::QualitySettings::set_level(3);
    Screen s("zolvek_settings", {{"quality", 5}});
    EXPECT_EQ(s.text(kG + "Quality/Value"), "") << "no caption for a value outside 0..2";
    EXPECT_EQ(zk::QualitySettings::level(), 3);
    // The raw 5 still reaches this static although the engine's level stays as it was, so readers
    // of num can meet values outside 0..2.
    EXPECT_EQ(QualitySetting::num, 5);
}

TEST(Settings, EveryButtonStoresItsOptionAtOnceAndAppliesIt) {
    Screen s("zolvek_settings");
    // One click and what must be true a frame later: the number under `key` in the profile and the
    // caption at `caption_path`.
    struct Case {
        std::string button;
        const char* key;
        int stored;
        std::string caption_path, caption;
    };
    // The rows run in order on one screen, and later ones build on earlier ones. Percentages are
    // stored as percent + 1, with 0 for the default 100%: sensitivity goes 100 to 75 (76), back to
    // 100 (0), then to 150 (151). Moving or removing a row shifts the expected values after it.
    const Case cases[] = {
        {kG + "Quality/Low", "quality", 0, kG + "Quality/Value", "Low"},
        {kG + "Quality/High", "quality", 2, kG + "Quality/Value", "High"},
        {kG + "ViewDistance/D100", "shiye", 100, kG + "ViewDistance/Value", "100"},
        {kG + "ViewDistance/D800", "shiye", 800, kG + "ViewDistance/Value", "800"},
        {kG + "PictureStyle/Realistic", "imageeffect", 2, kG + "PictureStyle/Value", "realistic"},
        {kG + "Grass/Toggle", "grassbool", 1, kG + "Grass/Toggle/Label", "open"},
        {kG + "TrackMarks/Toggle", "trackbool", 1, kG + "TrackMarks/Toggle/Label", "开"},
        {kG + "FrameRate/Next", "showfps", 1, kG + "FrameRate/Value", "on"},
        {kD + "Window/Next", "fullscreen", 1, kD + "Window/Value", "Full screen"},
        {kD + "Resolution/Next", "resolution", 1, kD + "Resolution/Value", "1280x720"},
        // "<" lowers and ">" raises the value, from the default in the middle of the list.
        {kD + "MouseSensitivity/Prev", "mousesens", 76, kD + "MouseSensitivity/Value", "75%"},
        {kD + "MouseSensitivity/Next", "mousesens", 0, kD + "MouseSensitivity/Value", "100%"},
        {kD + "MouseSensitivity/Next", "mousesens", 151, kD + "MouseSensitivity/Value", "150%"},
        {kD + "InvertY/Next", "inverty", 1, kD + "InvertY/Value", "on"},
        {kD + "MasterVolume/Next", "mastervolume", 0, kD + "MasterVolume/Value", "100%"}, // already the loudest
        {kD + "MasterVolume/Prev", "mastervolume", 76, kD + "MasterVolume/Value", "75%"},
        {kD + "EffectsVolume/Prev", "effectsvolume", 76, kD + "EffectsVolume/Value", "75%"},
        {kD + "EffectsVolume/Prev", "effectsvolume", 51, kD + "EffectsVolume/Value", "50%"},
        {kD + "DisplayScale/Prev", "uiscale", 76, kD + "DisplayScale/Value", "75%"},
        {kD + "DisplayScale/Next", "uiscale", 0, kD + "DisplayScale/Value", "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        s.click(c.button);
        EXPECT_EQ(profile().get(c.key), c.stored);
        EXPECT_EQ(s.text(c.caption_path), c.caption);
    }
    // From here on the checks see what the last click on each option left behind: High for
    // quality, 800 for distance, 150% for sensitivity, 75% for the master volume and 50% for
    // effects.
    EXPECT_EQ(zk::QualitySettings::level(), 4);
    EXPECT_FLOAT_EQ(s.far_clip(), 800);
    EXPECT_EQ(EffectCtrl::num, 2);
    EXPECT_EQ(GrassBool::grasskaiguan, 1);
    EXPECT_EQ(trackbool::trackkaiguan, 1);
    EXPECT_FLOAT_EQ(DesktopControls::MouseSensitivity, 1.5f);
    EXPECT_TRUE(DesktopControls::InvertY);
    EXPECT_TRUE(ShowFps2::show) << "the frame-rate display is on";
    // This is a static that outlives the Screen, so it is switched off by hand for the tests that
    // follow.
    ShowFps2::show = false;
    EXPECT_FLOAT_EQ(zk::AudioListener::volume, 0.75f);
    EXPECT_FLOAT_EQ(zk::AudioSource::effects_volume, 0.5f);
    // The scale went down to 75% and back up, so a return to exactly 1 shows that the stored 0 is
    // applied as the default.
    EXPECT_FLOAT_EQ(zk::CanvasScaler::display_scale, 1);
    // Music: stored at once like the others, and the battles' music follows it.
    auto* music_source = s.engine->find("Music")->get_component<zk::AudioSource>();
    // No row above touches the music, so it must still be playing before the first toggle. Without
    // this check the silence after the click would prove nothing.
    EXPECT_TRUE(music_source->is_playing());
    s.click(kG + "Music/Toggle");
    EXPECT_FALSE(music_source->is_playing());
    EXPECT_EQ(s.text(kG + "Music/Toggle/Label"), "关");
    EXPECT_EQ(profile().get(ProfileKey::musicoff), 1);
    EXPECT_FLOAT_EQ(zk::AudioSource::music_volume, 0) << "the battles' music follows the switch";
    // The second click has to undo everything the first did: the source, the stored key and the
    // volume.
    s.click(kG + "Music/Toggle");
    EXPECT_TRUE(music_source->is_playing());
    EXPECT_EQ(profile().get(ProfileKey::musicoff), 0);
    EXPECT_FLOAT_EQ(zk::AudioSource::music_volume, 1);
    // The language: the screen opens again in it.
    s.loads.clear();
    // The list was just emptied, so it will hold only what this click loads. One step on from
    // "System" is Chinese, stored as 1.
    s.click(kD + "Language/Next");
    // click already ran one frame; this second one gives the reopened scene time to fill in its
    // captions.
    s.run(kDt);
    EXPECT_EQ(s.loads, std::vector<std::string>{"zolvek_settings"});
    EXPECT_EQ(LocalizationManager::GetSingleton()->Language(), "chinese");
    // The quality chosen earlier is still High after the reload, now captioned in Chinese.
    EXPECT_EQ(s.text(kG + "Quality/Value"), "高");
    EXPECT_EQ(s.text("Canvas/Title"), "设置");
}

TEST(Settings, StoredOptionsHoldFromTheStartOfARunAndShowInTheBattle) {
    // Starting from 3 makes the change to level 1 visible as the work of the stored option.
    zk::QualitySettings::set_level(3);
    // No settings screen in this run: the versus battle opens straight away.
    Screen battle("zolvek_duikang", {{"quality", 0}, {"shiye", 800}, {"imageeffect", 1}, {"grassbool", 1},
                                     {"trackbool", 1}, {"mousesens", 201}, {"uiscale", 151}, {"language", 1},
                                     {"musicoff", 1}});
    EXPECT_EQ(zk::QualitySettings::level(), 1);
    EXPECT_EQ(QualitySetting::num, 0) << "no shell marks at the low option";
    EXPECT_FLOAT_EQ(battle.far_clip(), 800);
    const zk::Camera* cam = zk::Camera::main();
    ASSERT_NE(cam, nullptr);
    const auto* curves = cam->get_component<zk::ColorCorrectionCurves>();
    ASSERT_NE(curves, nullptr) << "the movie style's colour curves";
    EXPECT_TRUE(curves->enabled());
    const auto* terrain = battle.engine->find_object_of_type<zk::Terrain>();
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(terrain->draw_trees_and_foliage) << "grass \"开\" draws the grass";
    // Stored 201 is 200%, so the factor is 2; in the same way the stored 151 gives a display scale
    // of 1.5.
    EXPECT_FLOAT_EQ(DesktopControls::MouseSensitivity, 2);
    EXPECT_FLOAT_EQ(zk::CanvasScaler::display_scale, 1.5f);
    EXPECT_EQ(LocalizationManager::GetSingleton()->Language(), "chinese");
    EXPECT_FALSE(music::playing);
    EXPECT_FLOAT_EQ(zk::AudioSource::music_volume, 0) << "the battle's music track is silent";
}

TEST(Settings, TheBattleDefaultsWithNothingStored) {
    zk::QualitySettings::set_level(3);
    Screen battle("zolvek_duikang");
    EXPECT_EQ(zk::QualitySettings::level(), 3);
    // With nothing stored the option's number is 1, the middle choice, while the engine's level is
    // left at 3.
    EXPECT_EQ(QualitySetting::num, 1);
    EXPECT_FLOAT_EQ(battle.far_clip(), 300);
    const auto* curves = zk::Camera::main()->get_component<zk::ColorCorrectionCurves>();
    // Either form of "no colour curves" is accepted: the component may be absent or present but
    // disabled.
    EXPECT_TRUE(!curves || !curves->enabled());
    EXPECT_FALSE(battle.engine->find_object_of_type<zk::Terrain>()->draw_trees_and_foliage);
    EXPECT_TRUE(music::playing);
    EXPECT_FLOAT_EQ(zk::AudioSource::music_volume, 1);
}

namespace {

// Output alone is returned, so a run that went wrong shows up in sim as text that does not parse.
std::string run(const std::string& cmd) { return zk::test::run_command(cmd).output; }

nlohmann::json sim(const std::string& args) {
    // Error output is merged into the same text, so a failed parse prints the binary's own
    // messages. The paths are in single quotes because the command passes through a shell, and
    // callers quote their arguments likewise.
    const std::string out = run(std::string(ZOLVEK_BINARY) + " sim --content '" ZOLVEK_SOURCE_DIR "/content' " + args + " 2>&1");
    nlohmann::json report;
    // A parse failure is recorded without stopping here, and the caller then receives a null
    // value.
    EXPECT_NO_THROW(report = nlohmann::json::parse(out)) << out;
    return report;
}

} // namespace

TEST(SettingsBinary, ChosenOnTheScreenReadBackAfterARestartAndSeenInTheBattle) {
    zk::test::TempContent dir;
    // The three processes below have only this file in common, so whatever the later ones show
    // must have been read from it.
    const std::string store = (dir.dir() / "profile.sqlite").string();
    nlohmann::json events = nlohmann::json::array();
    // The counter is raised before use, so the clicks land on frames 4, 6, 8 and so on. The 22
    // clicks end at frame 46, well inside the 70 frames run below. The two-frame gap also gives
    // the screen time to reopen between the two language clicks.
    int frame = 2;
    for (const std::string& b : {kG + "Quality/High", kG + "ViewDistance/D800", kG + "PictureStyle/Realistic",
                                kG + "Grass/Toggle", kG + "TrackMarks/Toggle", kG + "Music/Toggle", kD + "Window/Next",
                                kD + "MouseSensitivity/Prev", kD + "MouseSensitivity/Prev",
                                kD + "MouseSensitivity/Prev", kD + "InvertY/Next",
                                kD + "MasterVolume/Prev", kD + "MasterVolume/Prev", kD + "MasterVolume/Prev",
                                kD + "MasterVolume/Prev", kD + "EffectsVolume/Prev", kD + "EffectsVolume/Prev",
                                kD + "EffectsVolume/Prev", kD + "EffectsVolume/Prev", kD + "DisplayScale/Next",
                                kD + "Language/Next", kD + "Language/Next"})
        events.push_back({{"frame", frame += 2}, {"click", b}});
    dir.write("choose.json", nlohmann::json{{"events", events}}.dump());
    sim("--scene zolvek_settings --frames 70 --profile '" + store + "' --script '" + (dir.dir() / "choose.json").string() + "'");

    // A new process: the battle, with no settings screen in between.
    const nlohmann::json battle = sim(
        "--scene zolvek_duikang --frames 3 --profile '" + store +
        "' --dump QualitySettings.level --dump QualitySetting.num --dump 'Main Camera/Camera.far_clip_plane'"
        " --dump EffectCtrl.num --dump 'Map/Terrain/Terrain.draw_trees_and_foliage'"
        " --dump trackbool.trackkaiguan --dump music.playing --dump AudioSource.musicVolume --dump DesktopControls.MouseSensitivity --dump DesktopControls.InvertY"
        " --dump AudioListener.volume --dump AudioSource.effectsVolume --dump CanvasScaler.displayScale"
        " --dump LocalizationManager.Language");
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(battle["dumps"].empty()) << battle.dump();
    // The last dump is used, when the battle's start-up has had the most frames to apply the
    // options.
    const nlohmann::json v = battle["dumps"].back()["values"];
    EXPECT_EQ(v["QualitySettings.level"], 4);
    EXPECT_EQ(v["QualitySetting.num"], 2);
    EXPECT_EQ(v["Main Camera/Camera.far_clip_plane"], 800);
    EXPECT_EQ(v["EffectCtrl.num"], 2) << "realistic: the tone mapping (its applier is tested in the battle above)";
    EXPECT_EQ(v["Map/Terrain/Terrain.draw_trees_and_foliage"], true);
    EXPECT_EQ(v["trackbool.trackkaiguan"], 1);
    EXPECT_EQ(v["music.playing"], false);
    EXPECT_EQ(v["AudioSource.musicVolume"], 0);
    // Three steps down from 100% pass 75 and 50 and end at 25.
    EXPECT_FLOAT_EQ(v["DesktopControls.MouseSensitivity"].get<float>(), 0.25f);
    EXPECT_EQ(v["DesktopControls.InvertY"], true);
    // Four steps down end at 0%, which must come back as silence and not as the default 100%,
    // although the default is stored as 0.
    EXPECT_EQ(v["AudioListener.volume"], 0);
    EXPECT_EQ(v["AudioSource.effectsVolume"], 0);
    // One step up from 100% is 125%.
    EXPECT_FLOAT_EQ(v["CanvasScaler.displayScale"].get<float>(), 1.25f);
    EXPECT_EQ(v["LocalizationManager.Language"], "american") << "English, chosen over the system's";

    // And the screen shows them again, in English.
    const nlohmann::json screen = sim("--scene zolvek_settings --frames 3 --profile '" + store + "' --language ChineseSimplified" +
                                      " --dump '" + kG + "Quality/Value/Text.text' --dump '" + kD +
                                      "Window/Value/Text.text' --dump '" + kD + "Language/Value/Text.text'" +
                                      " --dump '" + kG + "Music/Toggle/Label/Text.text'");
    const nlohmann::json w = screen["dumps"].back()["values"];
    EXPECT_EQ(w[kG + "Quality/Value/Text.text"], "High");
    EXPECT_EQ(w[kD + "Window/Value/Text.text"], "Full screen");
    // This run is told that the system's language is Chinese, so an English caption can only come
    // from the stored choice.
    EXPECT_EQ(w[kD + "Language/Value/Text.text"], "English");
    // The toggle's caption is the same Chinese word with English chosen.
    EXPECT_EQ(w[kG + "Music/Toggle/Label/Text.text"], "关");
}

TEST(Settings, TheBattleHudHonoursTheDisplayScaleAsFarAsItsSmallestLayout) {
    struct Case {
        int w, h, stored;
        float factor; // the HUD canvas's pixels per unit over its own scaler's
    };
    // The HUD's canvas keeps 1280x720 units on any 16:9 screen, so enlarging stops at
    // 1.2 there (800x600 units); on 800x600 its units are 1109x831, room for x1.386.
    const Case cases[] = {{3840, 2160, 116, 1.15f}, {3840, 2160, 76, 0.75f}, {3840, 2160, 151, 1.2f},
                          {1280, 720, 201, 1.2f},   {800, 600, 201, 1.3856f}};
    // Below the limit the stored percentage is used as it is: 116 gives 1.15 and 76 gives 0.75.
    // Above it the layout decides: 151 asks for 1.5 and gets 720 / 600 = 1.2, while on 800x600 a
    // request for 2 gets 831 / 600, about 1.386.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " stored " + std::to_string(c.stored));
        // The size is set before the battle is built, so its canvas is laid out for this screen
        // from the first frame.
        zk::Screen::set_size(c.w, c.h);
        Screen battle("zolvek_duikang", {{"uiscale", c.stored}});
        const auto* canvas = battle.engine->find("Canvas")->get_component<zk::Canvas>();
        const auto* scaler = canvas->get_component<zk::CanvasScaler>();
        ASSERT_NE(scaler, nullptr);
        // Dividing by the scaler's own factor for this size takes the resolution out, leaving only
        // the display scale's share.
        EXPECT_NEAR(canvas->scale_factor() / scaler->scale_for(zk::Vec2(c.w, c.h)), c.factor, 1e-3f);
    }
    // The screen size is static as well, so 1280x720 is put back for later tests.
    zk::Screen::set_size(1280, 720);
}
