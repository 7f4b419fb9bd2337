// The device and window utilities: the capability threshold, the device report, the
// frame-rate display and its stored switch, the periodic heap trim, the canvas match by
// aspect, the draggable panel, the stray-canvas removal, the fading image, the
// transparent window without a display, and the device report on the real main menu.

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/device/device.hpp"
#include "engine/render/screen.hpp"
#include "engine/store/profile_store.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/menus/start_battle.hpp"
#include "game/platform/device_report.hpp"
#include "game/profile/profile_keys.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sixty ticks make about one second of game time; the frame counts in the tests below are worked
// out from this step.
constexpr float kDt = 1.0f / 60;

// getline drops each line ending, and a final newline adds no empty entry, so the size of the
// result is the number of text lines. An empty string gives an empty vector.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The capability flag, the display switch and the profile live outside the engine, so a new engine
// alone doesn't reset them. The constructor clears all three once the engine member has been
// built; the destructor resets the two flags so that they don't carry into the next test.
struct Fixture {
    zk::Engine engine{zk::EngineConfig{std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content"}};
    Fixture() {
        zk::set_console_log(false);
        MobileCtrl::MobilePeizhi = false;
        ShowFps2::show = false;
        profile().clear();
    }
    ~Fixture() {
        MobileCtrl::MobilePeizhi = false;
        ShowFps2::show = false;
    }
    // Makes a new object for each label. The engine owns it, so the reference must not be used
    // after the fixture is gone.
    zk::Text& text(const std::string& name, const std::string& initial = "") {
        auto& t = engine.create_object(name).add_component<zk::Text>();
        t.text = initial;
        return t;
    }
};

} // namespace

TEST(MobileCtrl, MemoryAtTheThresholdIsHighConfigurationOneMegabyteLessIsNot) {
    struct Case {
        int memory_mb;
        bool capable;
        const char* text_after;
    };
    // 5632 MB is 5.5 x 1024 and already counts as capable; 5631 falls just short. Zero memory is
    // treated as an ordinary low value.
    const Case cases[] = {
        {5632, true, "高配置"}, {5631, false, "普通"}, {16384, true, "高配置"}, {0, false, "普通"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory_mb);
        Fixture f;
        // Has to be set before the first tick, because the flag, label and report are all checked
        // after that single frame.
        f.engine.subsystem<zk::Device>().info.system_memory_mb = c.memory_mb;
        zk::Text& label = f.text("Label", "普通");
        zk::Text& report = f.text("Report", "old");
        auto& ctrl = f.engine.create_object("Device").add_component<MobileCtrl>();
        ctrl.text = &label;
        ctrl.messageText = &report;
        f.engine.tick(kDt);
        EXPECT_EQ(MobileCtrl::MobilePeizhi, c.capable);
        EXPECT_EQ(label.text, c.text_after) << "an incapable device keeps the scene text";
        // The label began as "old", so equality with info also shows that the report was really
        // written.
        EXPECT_EQ(report.text, ctrl.info);
    }
}

TEST(MobileCtrl, TheReportHasTheHeadingAndFifteenEntriesInOrder) {
    // Filled in by hand, so the expected text doesn't depend on the machine running the test. The
    // numbers all differ, which makes two swapped entries show up.
    zk::DeviceInfo d;
    d.model = "ThinkStation P3";
    d.name = "tank-box";
    d.type = zk::DeviceType::Desktop;
    d.system_memory_mb = 7890;
    d.operating_system = "Linux 6.1 Debian GNU/Linux 12";
    d.unique_identifier = "0123456789abcdef0123456789abcdef01234567";
    zk::GraphicsDeviceInfo g;
    g.id = 7;
    g.name = "llvmpipe (LLVM 15.0.6, 256 bits)";
    g.type = "OpenGLCore";
    g.vendor = "Mesa";
    g.vendor_id = 4098;
    g.version = "OpenGL 4.5 (Core Profile) Mesa 22.3.6";
    g.memory_mb = 2048;
    g.multithreaded = true;
    g.render_targets = 8;
    const std::vector<std::string> want = {
        "设备与系统信息:",
        "设备模型:ThinkStation P3",
        "设备名称:tank-box",
        "设备类型（PC电脑，掌上型）:Desktop",
        "系统内存大小MB:7890",
        "操作系统:Linux 6.1 Debian GNU/Linux 12",
        "设备唯一标识符:0123456789abcdef0123456789abcdef01234567",
        "显卡ID:7",
        "显卡名称:llvmpipe (LLVM 15.0.6, 256 bits)",
        "显卡类型:OpenGLCore",
        "显卡供应商:Mesa",
        "显卡供应唯一ID:4098",
        "显卡版本号:OpenGL 4.5 (Core Profile) Mesa 22.3.6",
        "显存大小MB:2048",
        "显卡是否支持多线程渲染:True",
        "支持的渲染目标数量:8",
    };
    // Comparing whole vectors catches a missing, extra or misplaced line as well as a wrong value.
    EXPECT_EQ(lines_of(DeviceReport(d, g)), want);
    g.multithreaded = false;
    d.type = zk::DeviceType::Handheld;
    const auto lines = lines_of(DeviceReport(d, g));
    // Stops here if the count is off, since the checks below index straight into the vector.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[3], "设备类型（PC电脑，掌上型）:Handheld");
    EXPECT_EQ(lines[14], "显卡是否支持多线程渲染:False");
}

// A release is a change between frames, so the key must be down for one tick and up for the next.
// The first check makes sure that holding it doesn't quit yet.
TEST(MobileCtrl, ReleasingEscapeQuits) {
    Fixture f;
    f.engine.create_object("Device").add_component<MobileCtrl>();
    f.engine.input.set_key("Escape", true);
    f.engine.tick(kDt);
    EXPECT_FALSE(f.engine.quit_requested()) << "held, not yet released";
    f.engine.input.set_key("Escape", false);
    f.engine.tick(kDt);
    EXPECT_TRUE(f.engine.quit_requested());
}

TEST(StartBattle, ACapableDeviceTogglesTheModePanelAnIncapableOneShowsTheRefusalForAWhile) {
    for (const bool capable : {true, false}) {
        SCOPED_TRACE(capable);
        Fixture f;
        // Set directly, with no MobileCtrl in the scene, so the outcome depends on the flag and
        // not on this machine's memory.
        MobileCtrl::MobilePeizhi = capable;
        auto& mode = f.engine.create_object("Mode");
        mode.set_active(false);
        zk::Text& tip = f.text("Tip");
        auto& button = f.engine.create_object("Start").add_component<zk::Button>();
        auto& start = f.engine.create_object("Entry").add_component<StartBattle>();
        // The references and the display time are filled in before the first tick, so the
        // component has them from its first frame.
        start.mode = &mode;
        start.tishiText = &tip;
        start.musicBtn = &button;
        start.xiaoshitime = 1.5f;
        f.engine.tick(kDt);
        EXPECT_FALSE(start.kaiguan);
        button.click();
        f.engine.tick(kDt);
        if (capable) {
            EXPECT_TRUE(mode.active_self()) << "the first click shows the panel";
            button.click();
            f.engine.tick(kDt);
            EXPECT_FALSE(mode.active_self()) << "the second hides it";
            EXPECT_EQ(tip.text, "");
            // The rest of the loop body deals with the refusal text, which a capable device
            // doesn't show.
            continue;
        }
        EXPECT_FALSE(mode.active_self());
        EXPECT_NE(tip.text, "");
        // With the tick right after the click this makes 81 frames, about 1.35 s, which is still
        // inside the 1.5 s. The 20 frames that follow bring it to 101, about 1.68 s, and past the
        // end.
        for (int i = 0; i < 80; ++i)
            f.engine.tick(kDt);
        EXPECT_NE(tip.text, "") << "still within 1.5 s";
        for (int i = 0; i < 20; ++i)
            f.engine.tick(kDt);
        EXPECT_EQ(tip.text, "") << "gone after 1.5 s";
        // The countdown has to be switched off as well as the text cleared.
        EXPECT_FALSE(start.timer);
    }
}

TEST(ShowFps2, ShowsTheRateOnceASecondOnlyWhenSwitchedOnAndF3SwitchesAndStoresIt) {
    Fixture f;
    // Stored before the component exists, since the fixture has just emptied the profile and set
    // the static switch to false; the value true seen later can then only come from here.
    profile().set("showfps", 1);
    zk::Text& label = f.text("Fps");
    for (int i = 0; i < 4; ++i)
        f.engine.tick(kDt);
    // Starts on frame 5: a multiple of 5, so it also sets the target frame rate.
    auto& fps = f.engine.create_object("FpsHolder").add_component<ShowFps2>();
    fps.spdText = &label;
    // About 1.17 s: long enough to finish the first one-second interval, too short to finish a
    // second.
    for (int i = 0; i < 70; ++i)
        f.engine.tick(kDt);
    EXPECT_TRUE(ShowFps2::show) << "read from the stored setting";
    // The first interval counts the frame it started on too: 60 or 61 frames in it.
    EXPECT_TRUE(label.text == " FPS= 60 " || label.text == " FPS= 61 ") << label.text;
    EXPECT_TRUE(fps.gui) << "the FPS Display object is made at the first interval";
    EXPECT_EQ(f.engine.time.target_frame_rate, 120);

    // The key is down for exactly one tick, so the switch flips once. The checks below read the
    // result of that frame; the release is seen by the next tick.
    f.engine.input.set_key("F3", true);
    f.engine.tick(kDt);
    f.engine.input.set_key("F3", false);
    EXPECT_FALSE(ShowFps2::show);
    EXPECT_EQ(profile().get("showfps"), 0);
    EXPECT_EQ(label.text, "");
    // Two more seconds, enough for further intervals to end, so a rate still being written while
    // switched off would show here.
    for (int i = 0; i < 120; ++i)
        f.engine.tick(kDt);
    EXPECT_EQ(label.text, "") << "switched off, nothing is shown";

    // Confirms that the display object still exists while merely switched off, so its absence at
    // the end is due to disabling the component.
    zk::GameObject* display = fps.gui.get();
    ASSERT_TRUE(display);
    fps.set_enabled(false);
    f.engine.tick(kDt);
    EXPECT_FALSE(fps.gui);
}

// 200 frames hold four multiples of 50: 50, 100, 150 and 200.
TEST(GCcollect, TrimsOnEveryFiftiethFrame) {
    Fixture f;
    auto& gc = f.engine.create_object("GC").add_component<GCcollect>();
    for (int i = 0; i < 200; ++i)
        f.engine.tick(kDt);
    EXPECT_EQ(gc.collections, 4);
}

TEST(UguiAuto, TheCanvasMatchesTheHeightUnlessTheScreenIsNarrowerThanTheDesign) {
    struct Case {
        int w, h;
        float match;
    };
    // The design is 800 x 600, an aspect of 4:3. 1024 x 768 has the same aspect and still matches
    // the height (1); 800 x 601 is about 1.331, just narrower, and matches the width (0).
    const Case cases[] = {
        {1920, 1080, 1}, {1024, 768, 1}, {800, 800, 0}, {800, 601, 0}, {800, 600, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(UguiAuto::MatchFor(c.w, c.h, 800, 600), c.match);
        Fixture f;
        // The screen size is static and not part of the engine, so it outlasts the fixture. It is
        // set before the tick that runs UguiAuto and put back to 1280 x 720 after the loop.
        zk::Screen::set_size(c.w, c.h);
        auto& canvas = f.engine.create_object("Canvas");
        canvas.add_component<zk::RectTransform>();
        canvas.add_component<zk::Canvas>();
        auto& scaler = canvas.add_component<zk::CanvasScaler>();
        // Starts halfway, so a result of 0 or 1 must have been written by the component.
        scaler.match_width_or_height = 0.5f;
        canvas.add_component<UguiAuto>();
        f.engine.tick(kDt);
        EXPECT_EQ(scaler.match_width_or_height, c.match);
    }
    zk::Screen::set_size(1280, 720);
}

TEST(chuangkoutuodong, DraggingMovesThePanelByThePointerAndAPointerThatCannotBeConvertedLeavesIt) {
    Fixture f;
    zk::Screen::set_size(1280, 720);
    auto& canvas = f.engine.create_object("Canvas");
    canvas.add_component<zk::RectTransform>();
    canvas.add_component<zk::Canvas>();
    auto& parent_go = f.engine.create_object("Parent");
    parent_go.transform().set_parent(&canvas.transform(), false);
    auto& parent = parent_go.add_component<zk::RectTransform>();
    parent.size_delta = {600, 400};
    auto& panel_go = f.engine.create_object("Panel");
    panel_go.transform().set_parent(&parent_go.transform(), false);
    auto& panel = panel_go.add_component<zk::RectTransform>();
    panel.size_delta = {200, 100};
    panel.anchored_position = {-50, 20};
    auto& drag = panel_go.add_component<chuangkoutuodong>();
    // A second child of the same parent, created after the panel. Without it the panel would
    // already be last and the change of order on pointer down couldn't be seen.
    auto& other = f.engine.create_object("Other");
    other.transform().set_parent(&parent_go.transform(), false);
    other.add_component<zk::RectTransform>();
    // Both rectangle references are left unset above; this first frame lets the component find
    // them.
    f.engine.tick(kDt);
    ASSERT_EQ(drag.targetRectTransform.get(), &panel) << "its own rectangle when no target is set";
    ASSERT_EQ(drag.parentRectTransform.get(), &parent);

    zk::PointerEvent e;
    e.position = {600, 380}; // over the panel: centre (640, 360) + (-50, 20)
    // Movement is measured from here. The pointer goes down at (600, 380), and a drag shifts the
    // panel by the pointer's distance from that point instead of centring it on the pointer.
    const zk::Vec3 start = panel.local_position();
    ASSERT_EQ(panel.sibling_index(), 0);
    drag.on_pointer_down(e);
    EXPECT_EQ(panel.sibling_index(), 1) << "moved in front of its sibling";
    // From (600, 380) to (700, 300) is +100 across and -80 down, one panel unit per pixel as this
    // canvas has no scaler.
    e.position = {700, 300};
    drag.on_drag(e);
    EXPECT_NEAR(panel.local_position().x, start.x + 100, 1e-3f);
    EXPECT_NEAR(panel.local_position().y, start.y - 80, 1e-3f);
    // 2000 - 600 = 1400 to the right, still counted from the pointer-down point and not from the
    // last drag position.
    e.position = {2000, -500}; // off the screen: still converts, no clamping
    drag.on_drag(e);
    EXPECT_NEAR(panel.local_position().x, start.x + 1400, 1e-3f);

    const zk::Vec3 before = panel.local_position();
    // A zero scale has no inverse, so a screen point can't be turned into the parent's
    // coordinates.
    parent_go.transform().set_local_scale({0, 0, 0}); // squashed flat: no conversion
    // A normal drag to this point would put the panel 50 to the right of its start and 10 below
    // it, so staying at the previous place shows the event was ignored.
    e.position = {650, 370};
    drag.on_drag(e);
    EXPECT_NEAR(panel.local_position().x, before.x, 1e-3f);
    EXPECT_NEAR(panel.local_position().y, before.y, 1e-3f);
}

TEST(xiaochucanvas, DestroysTheObjectNamedCanvas2AndNothingElse) {
    Fixture f;
    // This name is the beginning of the other one, so its survival shows that the whole name is
    // compared.
    f.engine.create_object("Canvas");
    f.engine.create_object("Canvas2");
    f.engine.create_object("Remover").add_component<xiaochucanvas>();
    f.engine.tick(kDt);
    f.engine.tick(kDt);
    EXPECT_EQ(f.engine.find("Canvas2"), nullptr);
    EXPECT_NE(f.engine.find("Canvas"), nullptr);
    Fixture g; // no Canvas2: nothing happens
    g.engine.create_object("Remover").add_component<xiaochucanvas>();
    g.engine.tick(kDt);
    // The component's own object must survive when there is nothing to remove.
    EXPECT_NE(g.engine.find("Remover"), nullptr);
}

TEST(tupianxiaoshi, PlaysItsSoundAndFadesOutOverTwoSeconds) {
    Fixture f;
    auto& go = f.engine.create_object("Intro");
    auto& sound = go.add_component<zk::AudioSource>();
    sound.clip = "prompt";
    // With automatic play off, the sound can only be playing because the component started it.
    sound.play_on_awake = false;
    auto& fade = go.add_component<tupianxiaoshi>();
    fade.jingche = &sound;
    fade.blackScreen = "gallery_banner";
    fade.blackScreen_en = "gallery_banner_en";
    f.engine.tick(kDt);
    EXPECT_TRUE(sound.is_playing());
    for (int i = 0; i < 60; ++i)
        f.engine.tick(kDt);
    // 61 frames have run by now, hence 1 s plus one step; two frames of tolerance cover where
    // counting begins.
    EXPECT_NEAR(fade.fadeOutTimer, 1.0f + kDt, 2 * kDt);
    // Brings the total to 181 frames, about 3 s. A timer still running would be far above the
    // upper bound, which allows only the one frame that carries it past 2.
    for (int i = 0; i < 120; ++i)
        f.engine.tick(kDt);
    EXPECT_GE(fade.fadeOutTimer, 2.0f);
    EXPECT_LT(fade.fadeOutTimer, 2.0f + 1.5f * kDt) << "the timer stops once the fade is over";
}

TEST(TransparentWindow, WithoutAWindowSaysSoOnceAndChangesNothing) {
    Fixture f;
    std::vector<std::string> logs;
    // Installed before the component is created, so a message from its very first frame is caught.
    // Other kinds of event are ignored.
    f.engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.kind == zk::EngineEvent::Kind::Log) logs.push_back(e.text);
    };
    auto& w = f.engine.create_object("Window").add_component<TransparentWindow>();
    // Several frames, so that a message repeated on each of them would make the count differ from
    // one.
    for (int i = 0; i < 5; ++i)
        f.engine.tick(kDt);
    EXPECT_EQ(w.result, "none");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("TransparentWindow"), std::string::npos);
}

TEST(MainMenuDeviceReport, TheMenuSetsTheFlagFromMemoryAndItsButtonOpensTheSixteenLineReport) {
    for (const int memory : {5632, 5631}) {
        SCOPED_TRACE(memory);
        Fixture f;
        // Replaces the detected memory before the scene loads, so the menu's own components work
        // from the test's number.
        f.engine.subsystem<zk::Device>().info.system_memory_mb = memory;
        auto e = f.engine.load_scene_now("zolvek_menu");
        ASSERT_FALSE(e) << e->text();
        f.engine.tick(kDt);
        EXPECT_EQ(MobileCtrl::MobilePeizhi, memory >= 5632);
        // A closed panel is recognised by find returning null; the check after the close button
        // relies on the same thing.
        EXPECT_EQ(f.engine.find("DeviceCanvas/DevicePanel"), nullptr) << "closed at first";
        f.engine.find("DeviceCanvas/DeviceButton")->get_component<zk::Button>()->click();
        f.engine.tick(kDt);
        zk::GameObject* report = f.engine.find("DeviceCanvas/DevicePanel/Report");
        ASSERT_TRUE(report);
        const auto lines = lines_of(report->get_component<zk::Text>()->text);
        ASSERT_EQ(lines.size(), 16u);
        EXPECT_EQ(lines[0], "设备与系统信息:");
        // Ties the report to the value set above: the same number decides the flag and appears in
        // the text.
        EXPECT_EQ(lines[4], "系统内存大小MB:" + std::to_string(memory));
        // This label is empty in the scene, and an incapable device leaves it as it was.
        EXPECT_EQ(
            f.engine.find("DeviceCanvas/DevicePanel/Capability")->get_component<zk::Text>()->text,
            memory >= 5632 ? "高配置" : "");
        f.engine.find("DeviceCanvas/DevicePanel/CloseButton")->get_component<zk::Button>()->click();
        f.engine.tick(kDt);
        EXPECT_EQ(f.engine.find("DeviceCanvas/DevicePanel"), nullptr);
    }
}

TEST(MainMenuDeviceReport, TheBattleListOpensOnlyOnACapableDevice) {
    for (const int memory : {5632, 5631}) {
        SCOPED_TRACE(memory);
        Fixture f;
        f.engine.subsystem<zk::Device>().info.system_memory_mb = memory;
        auto e = f.engine.load_scene_now("zolvek_menu");
        ASSERT_FALSE(e) << e->text();
        f.engine.tick(kDt);
        // Checked before the click, so that finding the versus button afterwards is due to the
        // click.
        ASSERT_EQ(f.engine.find("Canvas/Mode"), nullptr) << "the battle list starts closed";
        f.engine.find("Canvas/Battles")->get_component<zk::Button>()->click();
        f.engine.tick(kDt);
        const std::string tip = f.engine.find("Canvas/Tishi")->get_component<zk::Text>()->text;
        if (memory >= 5632) {
            EXPECT_NE(f.engine.find("Canvas/Mode/VersusButton"), nullptr);
            EXPECT_EQ(tip, "");
        } else {
            EXPECT_EQ(f.engine.find("Canvas/Mode"), nullptr);
            // The refusal depends on the current language, which this test doesn't set, so either
            // wording is accepted.
            EXPECT_TRUE(tip == "检测到您的配置不能满足需求，无法进入" ||
                        tip == "Your configuration can't meet the demand, unable to enter")
                << tip;
        }
    }
}

TEST(MainMenuDeviceReport, EscapeQuitsFromTheMainMenuOnly) {
    struct Case {
        const char* scene;
        bool quits;
    };
    // The key sequence is the same in each scene, so a difference in the result comes from what
    // the scene contains.
    for (const Case c : {Case{"zolvek_menu", true}, Case{"zolvek_gallery", false},
                         Case{"zolvek_settings", false}}) {
        SCOPED_TRACE(c.scene);
        Fixture f;
        auto e = f.engine.load_scene_now(c.scene);
        ASSERT_FALSE(e) << e->text();
        f.engine.tick(kDt);
        // Press and release each get a tick of their own; changing both before one tick would
        // leave no release to notice, and the two scenes that stay open would pass without being
        // tested.
        f.engine.input.set_key("Escape", true);
        f.engine.tick(kDt);
        f.engine.input.set_key("Escape", false);
        f.engine.tick(kDt);
        EXPECT_EQ(f.engine.quit_requested(), c.quits);
    }
}
