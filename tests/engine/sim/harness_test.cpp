/*
 * Runs small scenes through run_sim, which plays frames with scripted input, sets and dumps values
 * by path, writes JSON to one stream and errors to another, and returns an exit code. Driver is a
 * component made for these tests: it turns input, random numbers and a reference into fields, and
 * its reflection entry lets scene files and paths reach them by name. The Harness fixture writes
 * the content, and its run() checks the code and parses the result. The InputScript tests use the
 * parser directly, without run_sim.
 */
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/sim/value_path.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace zk;
using nlohmann::json;

namespace {

/// Counts presses of W and follows a partner, for the harness to read.
class Driver : public Component {
public:
    int presses = 0;
    float throttle = 0;
    float mouse_x = 0;
    int lucky = 0;
    Ref<Driver> partner;
    // Static, so it belongs to no object and keeps its value from one run to the next in the same
    // process.
    static int Wins;
    // Drawn from the engine's generator, so the value shows which seed a run had.
    void start() override { lucky = rng().range(0, 1000000); }
    void update() override {
        if (input().get_key_down("W")) ++presses;
        throttle = input().get_axis("Vertical");
        // Summed, not stored: an axis value that lasted longer than one frame would be counted
        // again and give more than 1.5.
        mouse_x += input().get_axis("Mouse X");
        if (input().get_key_down("Q")) log("quit asked");
        // In the test scene only Car has a partner, so the check keeps the other Driver from
        // following an empty reference.
        if (input().get_key_down("K") && partner) engine()->destroy(partner->game_object());
    }
};
int Driver::Wins = 0;

} // namespace

// These strings are the names that scene files, --set and --dump paths use. A field that is not
// listed here cannot be reached by them.
ZK_REFLECT(Driver, Component) {
    t.field("presses", &Driver::presses).field("throttle", &Driver::throttle).field("mouse_x", &Driver::mouse_x);
    t.field("lucky", &Driver::lucky).field("partner", &Driver::partner);
}
ZK_STATIC("Driver.Wins", &Driver::Wins);

class Harness : public ::testing::Test {
protected:
    void SetUp() override {
        content.write("scenes/scenes.json", R"({"scenes": [{"name": "Drive", "file": "drive.json"}]})");
        content.write("scenes/drive.json", R"({"objects": [
            {"name": "Car", "position": [1, 2, 3], "components": [{"type": "Driver", "partner": "Other"}]},
            {"name": "Other", "components": [{"type": "Driver"}]}]})");
        // Events may be placed by frame or by time. W is released at frame 5 so that pressing it
        // again at 0.05 s counts as a new press. At 120 steps a second, frame 7 starts after 6 /
        // 120 = 0.05 s.
        content.write("script.json", R"({"events": [
            {"frame": 2, "keys_down": ["W"]},
            {"frame": 5, "keys_up": ["W"], "axes": {"Mouse X": 1.5}},
            {"time": 0.05, "keys_down": ["W", "Q"]},
            {"frame": 12, "keys_down": ["K"]}]})");
    }
    // Takes the options by value so that it can fill in the content directory. The error text is
    // kept in last_error for the caller, and a failed run gives back a null JSON value, since
    // there is then no result to parse.
    json run(SimOptions o, int expected_code = 0) {
        o.content_dir = content.dir();
        std::ostringstream out, err;
        const int code = run_sim(o, out, err);
        EXPECT_EQ(code, expected_code) << err.str();
        last_error = err.str();
        return code == 0 ? json::parse(out.str()) : json();
    }
    test::TempContent content;
    std::string last_error;
};

TEST_F(Harness, ScriptDrivesInputAndDumpsFollowReferences) {
    SimOptions o;
    o.scene = "Drive";
    o.script = (content.dir() / "script.json").string();
    o.frames = 20;
    // The forms a path can take: a field of a named object's component, a field of a component
    // type without an object, a path that goes on through a reference, a static value and the
    // engine's time.
    o.dumps = {"Car/Driver.presses", "Driver.mouse_x", "Car/Transform.position", "Car/Driver.partner.presses",
               "Driver.Wins", "Time.frameCount"};
    // Driver never writes Wins, so the 3 set here must still be there in the last dump.
    o.sets = {"Car/Driver.throttle=0.5", "Driver.Wins=3"};
    json r = run(o);
    // The last dump holds the state after all 20 frames.
    const json& v = r["dumps"].back()["values"];
    EXPECT_EQ(v["Car/Driver.presses"], 2); // frame 2, and again at 0.05 s (frame 7)
    EXPECT_FLOAT_EQ(v["Driver.mouse_x"].get<float>(), 1.5f) << "axes last one frame";
    EXPECT_EQ(v["Car/Transform.position"], json::array({1.0, 2.0, 3.0}));
    // A path through a reference to a destroyed object gives null; it does not end the run with an
    // error.
    EXPECT_TRUE(v["Car/Driver.partner.presses"].is_null()) << "the partner was destroyed at frame 12";
    EXPECT_EQ(v["Driver.Wins"], 3);
    EXPECT_EQ(v["Time.frameCount"], 20);
    // Without this flag the loop would also pass if the message had never been logged.
    bool logged = false;
    for (auto& e : r["events"])
        if (e.value("log", "") == "quit asked") {
            logged = true;
            EXPECT_EQ(e["frame"], 7);
        }
    EXPECT_TRUE(logged);
}

// Calls run_sim directly because the raw text is compared, not the parsed values. Anything that
// varies from run to run, such as a clock time in the output, would break this.
TEST_F(Harness, SameSeedSameBytes) {
    SimOptions o;
    o.scene = "Drive";
    o.script = (content.dir() / "script.json").string();
    o.frames = 30;
    o.dump_every = 10;
    o.dumps = {"Car/Driver.lucky", "Driver.presses"};
    o.content_dir = content.dir();
    std::ostringstream a, b, c, err;
    run_sim(o, a, err);
    run_sim(o, b, err);
    o.seed = 2;
    run_sim(o, c, err);
    EXPECT_EQ(a.str(), b.str());
    EXPECT_NE(a.str(), c.str()) << "the seed reaches the random generator";
}

// A wrong path or value gives exit code 2, and a scene that cannot be loaded gives 1. The message
// must name the part that is wrong.
TEST_F(Harness, BadPathsAreClearErrors) {
    struct Case {
        std::vector<std::string> sets, dumps;
        const char* message;
    };
    const Case cases[] = {
        {{}, {"Nobody/Driver.presses"}, "no object 'Nobody'"},
        {{}, {"Car/Motor.presses"}, "has no component 'Motor'"},
        {{}, {"Car/Driver.pressed"}, "Driver has no field 'pressed'"},
        {{}, {"Engine.power"}, "no component type or static value 'Engine'"},
        {{"Car/Driver.presses=lots"}, {}, "expected an integer"},
        {{"Car/Transform.position=[1,2]"}, {}, "expected a list of 3 numbers"},
        {{"Car/Driver.throttle"}, {}, "--set needs path=value"},
    };
    for (const Case& c : cases) {
        SimOptions o;
        o.scene = "Drive";
        // One frame is enough, as these errors do not depend on how long the run lasts.
        o.frames = 1;
        o.sets = c.sets;
        o.dumps = c.dumps;
        run(o, 2);
        EXPECT_NE(last_error.find(c.message), std::string::npos) << last_error;
    }
    SimOptions o;
    o.scene = "Missing";
    run(o, 1);
    EXPECT_NE(last_error.find("unknown scene name 'Missing'"), std::string::npos);
}

TEST(InputScript, RejectsMalformedEvents) {
    // Each pair is a script and a piece of the expected message. The last script is cut off in the
    // middle, so it fails as JSON before its events are looked at.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"events": [{"keys_down": ["W"]}]})", "needs \"frame\" or \"time\""},
        {R"({"events": [{"frame": 1, "keys_down": ["Wubble"]}]})", "unknown key name"},
        {R"({"events": [{"frame": 1, "jump": true}]})", "unknown key 'jump'"},
        {R"({"events": [{"frame": 1, "touches": [{"phase": "Wiggle"}]}]})", "phase"},
        {R"({"events": [{"frame": 1, "axes": {"Mouse X": "left"}}]})", "needs a number"},
        {R"({"events": )", "bad JSON"},
    };
    for (auto [text, message] : cases) {
        auto r = InputScript::parse(text, "s.json");
        // Must be an ASSERT: std::get below would throw if the script had been accepted.
        ASSERT_TRUE(std::holds_alternative<ContentError>(r)) << text;
        EXPECT_NE(std::get<ContentError>(r).text().find(message), std::string::npos)
            << std::get<ContentError>(r).text();
    }
}

TEST(InputScript, TouchesCarryOverAsStationary) {
    Engine engine{EngineConfig{}};
    auto parsed = InputScript::parse(
        R"({"events": [{"frame": 1, "touches": [{"id": 3, "phase": "Began", "position": [10, 20]}]},
                       {"frame": 3, "touches": [{"id": 3, "phase": "Ended", "position": [12, 20]}]}]})",
        "t.json");
    auto& script = std::get<InputScript>(parsed);
    std::vector<TouchPhase> phases;
    // Only frames 1 and 3 have events. In frame 2 the finger is still down and reads Stationary;
    // after Ended in frame 3 it is gone by frame 4.
    for (unsigned long long f = 1; f <= 4; ++f) {
        // Applied before the tick, so that the tick sees this frame's touches. The time can stay 0
        // because these events go by frame.
        script.apply(engine, f, 0);
        engine.tick(0.01f);
        // Canceled marks a frame without touches; the script itself never uses that phase.
        phases.push_back(engine.input.touch_count() ? engine.input.get_touch(0).phase : TouchPhase::Canceled);
    }
    EXPECT_EQ(phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Ended,
                                               TouchPhase::Canceled /* none left */}));
}

TEST(HarnessOnGameContent, SimTestSceneChangesOverTime) {
    SimOptions o;
    o.content_dir = std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content";
    o.scene = "SimTest";
    o.seconds = 1;
    // One second gives two dumps, at frames 60 and 120, so they show the scene after 0.5 s and
    // after 1 s.
    o.dump_every = 60;
    o.dumps = {"Turntable/Transform.eulerAngles", "Ticker.count"};
    std::ostringstream out, err;
    ASSERT_EQ(run_sim(o, out, err), 0) << err.str();
    const json r = json::parse(out.str());
    ASSERT_EQ(r["dumps"].size(), 2u);
    // The turntable turns 45 degrees a second about y: 22.5 at the first dump and 45 at the
    // second.
    EXPECT_NEAR(r["dumps"][0]["values"]["Turntable/Transform.eulerAngles"][1].get<double>(), 22.5, 0.01);
    EXPECT_NEAR(r["dumps"][1]["values"]["Turntable/Transform.eulerAngles"][1].get<double>(), 45, 0.01);
    EXPECT_EQ(r["dumps"][1]["values"]["Ticker.count"], 1);
}

TEST_F(Harness, RunsNeverTouchTheRealProfileUnlessAsked) {
    const char* before = std::getenv("ZOLVEK_PROFILE");
    // Copied before the run, because the pointer from getenv may not survive a change to the
    // environment. An unset variable counts as an empty string on both sides.
    const std::string saved = before ? before : "";
    SimOptions o;
    o.scene = "Drive";
    o.frames = 1;
    o.dumps = {"Time.frameCount"};
    run(o);
    const char* after = std::getenv("ZOLVEK_PROFILE");
    EXPECT_EQ(after ? std::string(after) : "", saved) << "the harness puts the environment back";
}
