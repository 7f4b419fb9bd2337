// Hostile input through the game's entry points: the command line of the real binary,
// harness values, input scripts and language files. Each is a clear error (exit code
// 2 and one message naming what was wrong), never a crash, a hang or a silent success.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/sim/value_path.hpp"
#include "game/menus/localization_manager.hpp"

#include "support/run_command.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zk;

namespace {

// Feeds malformed values to the game by two routes and checks how they are reported. The
// command-line tests start the real binary through a shell with run_zolvek and look at its exit
// code and output; the script, language and folder tests call the engine's functions inside this
// process. The tables pair an input with a fragment of the expected message, so the wording around
// that fragment can change without breaking a test. The sim rows run on the SimTest scene from
// kContent.
const std::filesystem::path kContent = std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content";

using ProcessRun = zk::test::CommandRun;

/// Runs the real binary with shell-quoted arguments; a run that does not end within a
/// minute is killed (and fails the case).
ProcessRun run_zolvek(const std::string& args) {
    // The dummy drivers let the binary run without a display or sound device, and 2>&1 puts its
    // error messages into the output that the tests search. KILL is used because a hung process
    // cannot catch or ignore it. The arguments reach the shell as they are, so quotes and $(...)
    // in a case take effect there.
    return zk::test::run_command(
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
        std::string(ZOLVEK_BINARY) + " " + args + " 2>&1");
}

// The expected exit code is the same for all rows of a table, so it stands in the loop and not
// here.
struct CliCase {
    const char* args;
    const char* message;
};

} // namespace

TEST(HostileInput, CommandLineMistakesExitWithCodeTwoAndSayWhat) {
    // Supplies a valid content folder and scene, so the option under test is the only mistake on
    // the line.
    const std::string sim = "sim --content " + kContent.string() + " --scene SimTest ";
    // The row with 80000 seconds is about two values together: at 0.000001 seconds a frame it asks
    // for 80,000,000,000 frames, far above the limit of 10,000,000.
    const CliCase cases[] = {
        {"bogus", "unknown verb 'bogus'"},
        {"sim --no-such-option", "--no-such-option"},
        {"sim --frames -1", "--frames"},
        {"sim --frames 1e23", "--frames"},
        {"sim --frames 1000000000000", "--frames"},
        {"sim --seconds inf", "--seconds"},
        {"sim --seconds 1e300", "--seconds"},
        {"sim --seconds -5", "--seconds"},
        {"sim --seconds nan", "--seconds"},
        {"sim --frame-time 1e-300", "--frame-time"},
        {"sim --frame-time nan", "--frame-time"},
        {"sim --frame-time 0", "--frame-time"},
        {"sim --dump-every -1", "--dump-every"},
        {"sim --seconds 80000 --frame-time 0.000001", "more than 10000000 frames"},
        {"play --frames -1", "--frames"},
        {"play --seconds nan", "--seconds"},
        {"play --skip-seconds inf", "--skip-seconds"},
        {"play --width 0", "--width"},
    };
    for (const auto& c : cases) {
        // rfind with position 0 tests for a prefix. For sim rows, args + 4 skips "sim " so the
        // common options can go in between: "sim --frames -1" becomes "sim --content ... --scene
        // SimTest --frames -1". Other rows are passed on unchanged.
        const ProcessRun r =
            run_zolvek(std::string(c.args).rfind("sim", 0) == 0 ? sim + (c.args + 4) : c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    EXPECT_EQ(run_zolvek("sim --help").code, 0) << "help asked for is no mistake";
}

TEST(HostileInput, SetValuesOutOfRangeOrNotUtf8AreRefused) {
    const std::string sim = "sim --content " + kContent.string() + " --scene SimTest --frames 1 ";
    // 4294967296 is 2^32 and would turn into 0 if cut to 32 bits. 1e308 fits a double but not a
    // float, and 1e999 fits neither. Single quotes keep the shell from reading the brackets as a
    // file pattern; double quotes let it run printf, whose \377 is the byte 0xFF, which never
    // occurs in UTF-8.
    const CliCase cases[] = {
        {"--set Clock/Ticker.count=1e18", "expected an integer in -2147483648..2147483647"},
        {"--set Clock/Ticker.count=4294967296", "expected an integer in"},
        {"--set 'Turntable/Transform.position=[1e308,0,0]'", "out of range for a float"},
        {"--set 'Turntable/Spinner.speed=[1e999,0,0]'", "the number 1e999 is too large"},
        {"--set Turntable/GameObject.layer=4294967296", "layer"},
        {"--set \"Clock/Ticker.text=$(printf 'ab\\377')\"", "not valid UTF-8"},
        {"--set Clock/Ticker.count", "needs path=value"},
    };
    for (const auto& c : cases) {
        const ProcessRun r = run_zolvek(sim + c.args);
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // A scene name that is not UTF-8 is still reported, not a crash of the report writer.
    const ProcessRun bad_name =
        run_zolvek("sim --content " + kContent.string() + " --scene \"$(printf 'x\\377')\"");
    // The expected code is 1 here, not the 2 of the rows above.
    EXPECT_EQ(bad_name.code, 1) << bad_name.output;
}

TEST(HostileInput, ScriptValuesOutsideTheirTypesAreErrors) {
    // Several values would pass if merely converted: 4294967296 cut to 32 bits is 0, a valid
    // button number. 1e300 is a legal double, so it has to be caught on the way to an int or a
    // float, while 1e999 is already too large for the JSON number itself.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"events": [{"frame": 1, "touches": [{"id": "x", "phase": "Began"}]}]})",
         "\"id\" needs a whole number"},
        {R"({"events": [{"frame": 1, "touches": [{"id": 1e300, "phase": "Began"}]}]})",
         "\"id\" needs a whole number"},
        {R"({"events": [{"frame": 1, "touches": [{"id": -1, "phase": "Began"}]}]})",
         "\"id\" needs a whole number"},
        {R"({"events": [{"frame": 1, "axes": {"Mouse X": 1e999}}]})",
         "the number 1e999 is too large"},
        {R"({"events": [{"frame": 1, "axes": {"Mouse X": 1e300}}]})", "needs a number"},
        {R"({"events": [{"frame": 1, "mouse_position": [1e300, 0]}]})", "out of range for a float"},
        {R"({"events": [{"frame": 1e30}]})", "expected a frame number"},
        {R"({"events": [{"frame": -1}]})", "expected a frame number"},
        {R"({"events": [{"time": -1}]})", "expected seconds"},
        {R"({"events": [{"frame": 1, "mouse_down": [4294967296]}]})", "button numbers 0..6"},
    };
    for (auto [text, message] : cases) {
        // parse() returns either a script or an error. The assertion has to come first, since
        // std::get throws when the variant holds the other type.
        auto r = InputScript::parse(text, "s.json");
        ASSERT_TRUE(std::holds_alternative<ContentError>(r)) << text;
        EXPECT_NE(std::get<ContentError>(r).text().find(message), std::string::npos)
            << text << ": " << std::get<ContentError>(r).text();
    }
}

TEST(HostileInput, ManyWaitingScriptEventsStayInOrder) {
    // Many events far in the future wait behind cursors; those due apply in the
    // file's order whether given by frame or by time.
    std::string text =
        R"({"events": [{"frame": 3, "keys_down": ["A"]}, {"time": 0.0, "keys_down": ["B"]},)";
    // This frame number is 2^64 - 1, so these events never come due. They stand between the first
    // two events and the last two, and reading that stopped at the first event not yet due would
    // never reach the end of the file.
    for (int i = 0; i < 200000; ++i)
        text += R"({"frame": 18446744073709551615},)";
    // Both events fall on frame 2, and only the file's order, release before press, leaves B held.
    text += R"({"frame": 2, "keys_up": ["B"]}, {"frame": 2, "keys_down": ["B"]}]})";
    auto parsed = InputScript::parse(text, "long.json");
    ASSERT_TRUE(std::holds_alternative<InputScript>(parsed))
        << std::get<ContentError>(parsed).text();
    auto& script = std::get<InputScript>(parsed);
    Engine engine{EngineConfig{}};
    // At frame 1 and time 0.0 only the event given by time is due. In each step apply() comes
    // before tick(), and the keys are read after both.
    script.apply(engine, 1, 0.0);
    engine.tick(0.01f);
    EXPECT_TRUE(engine.input.get_key("B"));
    script.apply(engine, 2, 0.01);
    engine.tick(0.01f);
    EXPECT_TRUE(engine.input.get_key("B")) << "released, then pressed again, in the file's order";
    EXPECT_FALSE(engine.input.get_key("A"));
    // A is due at frame 3, the first pass of this loop; the other passes find nothing new. Looking
    // through all 200000 waiting events on each of the 1997 calls would cost about 400 million
    // checks.
    for (unsigned long long f = 3; f < 2000; ++f)
        script.apply(engine, f, static_cast<double>(f) / 100.0);
    engine.tick(0.01f);
    EXPECT_TRUE(engine.input.get_key("A"));
}

TEST(HostileInput, LanguageLinesThatAreNotUtf8AreSkippedAndNamed) {
    // 0xC3 opens a two-byte sequence but 0x28 cannot continue it. ED A0 80 is well formed in its
    // bits but encodes the surrogate U+D800, which UTF-8 forbids, so a check of lead and
    // continuation bytes alone would let it through.
    const LanguageTable t = parse_language_file(
        "Good=好\nBad=\xc3\x28\nSurrogate=\xed\xa0\x80\nAlso=ok\n", "Localization/x");
    EXPECT_EQ(t.entries.size(), 2u);
    EXPECT_EQ(t.entries.count("Good"), 1u);
    EXPECT_EQ(t.entries.count("Also"), 1u);
    ASSERT_GE(t.errors.size(), 2u);
    EXPECT_EQ(t.errors[0].place, "line 2");
    EXPECT_NE(t.errors[0].message.find("not valid UTF-8"), std::string::npos);
    EXPECT_EQ(t.errors[1].place, "line 3");
}

TEST(HostileInput, KilledHarnessRunsLeaveNoThrowawayFolderBehind) {
    // A run killed outright cannot clean up; the next run removes what it left.
    const pid_t child = fork();
    // The child exists only to yield a process id that is no longer in use. _exit skips the exit
    // handlers and stream buffers it inherited from the test process.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child remains as a zombie whose id still counts as
    // existing, so its folder could pass for a living run's.
    waitpid(child, nullptr, 0);
    const auto left =
        std::filesystem::temp_directory_path() / ("zolvek-sim-" + std::to_string(child) + "-123");
    std::filesystem::create_directories(left);
    // A file inside means the folder can only go by a recursive removal.
    std::ofstream(left / "profile.sqlite") << "x";
    // Carries this test's own process id, which is alive during the whole run, so the clean-up
    // must pass it over.
    const auto mine = std::filesystem::temp_directory_path() /
                      ("zolvek-sim-" + std::to_string(getpid()) + "-456");
    std::filesystem::create_directories(mine);

    SimOptions o;
    o.content_dir = kContent;
    o.scene = "SimTest";
    o.frames = 1;
    std::ostringstream out, err;
    // Runs in this process, after both folders exist, so the clean-up meets them together and has
    // to tell them apart by the id in the name.
    ASSERT_EQ(run_sim(o, out, err), 0) << err.str();
    EXPECT_FALSE(std::filesystem::exists(left)) << "the dead run's folder is removed";
    EXPECT_TRUE(std::filesystem::exists(mine)) << "a living process's folder stays";
    std::filesystem::remove_all(mine);
}
