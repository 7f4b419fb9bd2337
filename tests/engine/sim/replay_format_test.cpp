// The replay file: every kind of input change survives writing and reading bit for bit,
// a file whose check sum is right but whose insides lie is still refused, and the
// recorder keeps only the newest replays of the folder: 20, or as many as the setting says.

#include "engine/core/engine.hpp"
#include "engine/sim/replay.hpp"
#include "engine/store/profile_store.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <optional>
#include <cstring>
#include <limits>

namespace {

using namespace zk;
namespace fs = std::filesystem;
using K = ReplayEvent::Kind;

// Sets kind, name and a; the other members keep their defaults until the caller fills them, as
// sample() does for b, w, h, flag, text and touches.
ReplayEvent ev(K kind, std::string name = {}, float a = 0) {
    ReplayEvent e;
    e.kind = kind;
    e.name = std::move(name);
    e.a = a;
    return e;
}

// The test of forged files searches for byte patterns of this replay: the first frame's dt, the
// one-letter name W, the scene name, LeftY and true. Change one of them here and its search there
// must change too.
Replay sample() {
    Replay r;
    r.content_version = "0123456789abcdef";
    // The top bit is set, so a reader that keeps fewer than 64 bits of the seed is caught.
    r.seed = 0xfedcba9876543210ull;
    r.scene = "zolvek_duikang";
    r.mode = "versus";
    r.map = "战场"; // names are UTF-8
    r.result = "gameover_shibai";
    r.date = 1798000000;
    r.seconds = 95.0333382897079;
    r.final_hash = "d0beeb1e5290306b";
    r.ended_by_unload = true;
    r.screen_width = 3840;
    r.screen_height = 2160;
    r.fixed_step_remainder = 0.013333333333333;
    r.statics_json = R"({"TankGame.Money":120,"AIDifficulty.Level":"hard"})";
    r.profile = {{"Money", 5000}, {"caizhi", -3}};
    ReplayFrame f1;
    f1.dt = 1.0f / 120;
    f1.events = {ev(K::Hold, "W"), ev(K::Tap, "Space"), ev(K::Axis, "Mouse X", -2.75f),
                 ev(K::PadAxis, "LeftY", 0.5f), ev(K::PadClear)};
    ReplayEvent mouse = ev(K::Mouse, {}, 640.5f);
    mouse.b = 360.25f;
    ReplayEvent touches = ev(K::Touches);
    Touch t;
    t.finger_id = 7;
    t.phase = TouchPhase::Moved;
    t.position = {100, 80};
    t.delta_position = {-3.5f, 1};
    t.from_mouse = true;
    touches.touches = {t, Touch{}};
    ReplayEvent in_use = ev(K::TouchInUse);
    in_use.flag = true;
    ReplayEvent screen = ev(K::Screen);
    screen.w = 1920;
    screen.h = 1080;
    ReplayEvent action = ev(K::Action, "autopilot");
    action.text = "true";
    ReplayFrame f2;
    f2.dt = 0.0171234f;
    // W is let go and held again within one frame, so the order of events inside a frame has to
    // survive as well as the events.
    f2.events = {mouse, touches, in_use, screen, action, ev(K::Release, "W"), ev(K::Hold, "W")};
    // A frame without events still has to keep its place and its time.
    r.frames = {f1, f2, ReplayFrame{0.5f, {}}};
    return r;
}

void expect_same(const ReplayEvent& a, const ReplayEvent& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.name, b.name);
    // Bits are compared because == would take -0.0 for 0.0 and would refuse a NaN that came back
    // unchanged.
    EXPECT_EQ(std::bit_cast<uint32_t>(a.a), std::bit_cast<uint32_t>(b.a));
    EXPECT_EQ(std::bit_cast<uint32_t>(a.b), std::bit_cast<uint32_t>(b.b));
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.h, b.h);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.text, b.text);
    // Leaves this helper on a size mismatch, so the loop below cannot index past the shorter list;
    // the calling test goes on.
    ASSERT_EQ(a.touches.size(), b.touches.size());
    for (size_t i = 0; i < a.touches.size(); ++i) {
        EXPECT_EQ(a.touches[i].finger_id, b.touches[i].finger_id);
        EXPECT_EQ(a.touches[i].phase, b.touches[i].phase);
        EXPECT_EQ(a.touches[i].position, b.touches[i].position);
        EXPECT_EQ(a.touches[i].delta_position, b.touches[i].delta_position);
        EXPECT_EQ(a.touches[i].from_mouse, b.touches[i].from_mouse);
    }
}

// 64-bit FNV-1a: XOR in the byte, then multiply, wrapping at 64 bits. It has to agree with the sum
// the decoder checks, or the forged files would be refused for their sum and not for their
// insides.
uint64_t fnv(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Unsigned, because a signed byte above 0x7f, as in the UTF-8 map name, would be widened with
    // ones and disturb the upper bits of h.
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

/// Puts a right check sum on bytes changed inside.
std::string resum(std::string bytes) {
    // The sum is the last eight bytes, so the old one is cut off before hashing. Input shorter
    // than eight bytes would wrap the subtraction.
    bytes.resize(bytes.size() - 8);
    uint64_t h = fnv(bytes);
    // Low byte first whatever the host's order: a sum of 0x0102 is stored as 02 01 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((h >> (8 * i)) & 0xff));
    return bytes;
}

TEST(ReplayFormat, EveryInputChangeSurvivesWritingAndReading) {
    const Replay in = sample();
    const std::string bytes = encode_replay(in);
    Replay out;
    // decode_replay returns the reason for a refusal, and an empty text when it took the file.
    ASSERT_EQ(decode_replay(bytes, out), "");
    EXPECT_EQ(out.content_version, in.content_version);
    EXPECT_EQ(out.seed, in.seed);
    EXPECT_EQ(out.scene, in.scene);
    EXPECT_EQ(out.map, in.map);
    EXPECT_EQ(out.result, in.result);
    EXPECT_EQ(out.date, in.date);
    EXPECT_EQ(std::bit_cast<uint64_t>(out.seconds), std::bit_cast<uint64_t>(in.seconds));
    EXPECT_EQ(out.final_hash, in.final_hash);
    EXPECT_TRUE(out.ended_by_unload);
    EXPECT_EQ(out.screen_width, 3840);
    EXPECT_EQ(std::bit_cast<uint64_t>(out.fixed_step_remainder), std::bit_cast<uint64_t>(in.fixed_step_remainder));
    EXPECT_EQ(out.statics_json, in.statics_json);
    EXPECT_EQ(out.profile, in.profile);
    ASSERT_EQ(out.frames.size(), in.frames.size());
    for (size_t i = 0; i < in.frames.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(out.frames[i].dt), std::bit_cast<uint32_t>(in.frames[i].dt));
        ASSERT_EQ(out.frames[i].events.size(), in.frames[i].events.size()) << "frame " << i;
        for (size_t k = 0; k < in.frames[i].events.size(); ++k) expect_same(out.frames[i].events[k], in.frames[i].events[k]);
    }
    // The list reads the header and checks the frames without keeping them.
    Replay head;
    ASSERT_EQ(decode_replay(bytes, head, true), "");
    // The frames are still counted, but the second, which has seven events in sample(), comes back
    // with none.
    EXPECT_EQ(head.frames.size(), 3u);
    EXPECT_TRUE(head.frames[1].events.empty());
}

TEST(ReplayFormat, InsidesThatLieAreRefusedEvenWithARightCheckSum) {
    const std::string good = encode_replay(sample());
    // Each changes one thing inside the file, then mends the check sum.
    auto patched = [&](const std::string& find, const std::string& put) {
        std::string b = good;
        const size_t at = b.find(find);
        // ASSERT_NE cannot stand here, since it returns no value and the lambda must return a
        // string. A missing pattern makes replace() throw std::out_of_range next.
        EXPECT_NE(at, std::string::npos) << find;
        b.replace(at, find.size(), put);
        return resum(b);
    };
    // A frame time that is not a number, and a name that is no key.
    std::string nan_dt = good;
    // Must stay the same value as f1.dt in sample(), as the frame is found by the four bytes of
    // its time.
    const float dt = 1.0f / 120;
    char dt_bytes[4];
    std::memcpy(dt_bytes, &dt, 4);
    const size_t at = nan_dt.find(std::string(dt_bytes, 4));
    ASSERT_NE(at, std::string::npos);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Overwrites four bytes in place, so nothing after them shifts and the time is the one thing
    // wrong.
    std::memcpy(&nan_dt[at], &nan, 4);
    // Two names are patched together with the length byte in front: 0x0e is the 14 characters of
    // zolvek_duikang, and 0x7f claims 127. In the last case the x goes in before the old sum,
    // which resum() then cuts off, so x becomes the last byte the new sum covers.
    const std::pair<const char*, std::string> cases[] = {
        {"frame time not a number", resum(nan_dt)},
        {"unknown key name", patched(std::string("\x01W", 2), std::string("\x01\x7f", 2))},
        {"scene name of the wrong length", patched(std::string("\x0ezolvek_duikang", 15), std::string("\x7fzolvek_duikang", 15))},
        {"unknown axis of the pad", patched("LeftY", "LeftQ")},
        {"action value not JSON", patched("true", "tru{")},
        {"bytes after the frames", resum(good.substr(0, good.size() - 8) + "x" + good.substr(good.size() - 8))},
    };
    for (const auto& [name, bytes] : cases) {
        Replay r;
        EXPECT_NE(decode_replay(bytes, r), "") << name;
    }
}

TEST(ReplayFormat, TheRecorderKeepsOnlyTheNewestBattles) {
    // Real battle scenes; a scene without a battle manager (the menu) is not recorded.
    const fs::path dir = test::fresh_dir("replay-keep");
    {
        // The engine lives in an inner block, so it is gone before the folder is read.
        Engine engine(EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 3, true});
        ReplayRecorder& rec = engine.subsystem<ReplayRecorder>();
        rec.folder = dir;
        rec.keep = 2;
        // Three battles, of which two may stay. Another scene follows each battle, so none is
        // still running at the end.
        for (const char* scene : {"TargetRange", "zolvek_menu", "Battlefield", "zolvek_duikang", "zolvek_menu"}) {
            ASSERT_FALSE(engine.load_scene_now(scene)) << scene;
            for (int i = 0; i < 5; ++i) {
                // Goes before the tick with the same step; five rounds per scene make the five
                // frames expected below.
                rec.before_tick(engine, 1.0f / 60);
                engine.tick(1.0f / 60);
            }
        }
        // written() still lists the file of TargetRange, which the limit of 2 has removed from the
        // folder.
        EXPECT_EQ(rec.written().size(), 3u);
        EXPECT_EQ(rec.error(), "");
    }
    const auto kept = list_replays(dir);
    ASSERT_EQ(kept.size(), 2u);
    Replay newest, older;
    ASSERT_EQ(load_replay(kept[0], newest, true), "");
    ASSERT_EQ(load_replay(kept[1], older, true), "");
    EXPECT_EQ(newest.scene, "zolvek_duikang");
    // Loading the menu ended this battle, and the result is the name of that scene.
    EXPECT_EQ(newest.result, "zolvek_menu");
    EXPECT_EQ(newest.mode, "versus");
    EXPECT_EQ(newest.frames.size(), 5u);
    EXPECT_EQ(older.scene, "Battlefield");
    fs::remove_all(dir);
}

TEST(ReplayFormat, TheNewestTwentyAreKeptOrAsManyAsTheSettingSays) {
    const fs::path dir = test::fresh_dir("replay-setting");
    Engine engine(EngineConfig{std::string(ZOLVEK_SOURCE_DIR) + "/content", 5, true});
    ProfileStore& store = engine.subsystem<StoreSubsystem>().store();
    // A value already in the store would decide the first step, which is meant to run on the
    // default.
    store.remove(kReplaysKeptKey);
    ReplayRecorder& rec = engine.subsystem<ReplayRecorder>();
    // keep is left alone here, unlike in the test above, so the setting decides the limit.
    rec.folder = dir;
    auto battle = [&] {
        for (const char* scene : {"TargetRange", "zolvek_menu"}) {
            ASSERT_FALSE(engine.load_scene_now(scene)) << scene;
            for (int i = 0; i < 3; ++i) {
                rec.before_tick(engine, 1.0f / 60);
                engine.tick(1.0f / 60);
            }
        }
    };
    battle();
    ASSERT_EQ(rec.written().size(), 1u);
    const fs::path first = rec.written()[0];
    // Nineteen older battles beside it (copies written an hour and more before).
    const auto now = fs::last_write_time(first);
    std::vector<fs::path> older;
    // Times rise with i: older-0 lies 120 minutes back and older-18 lies 102, so older[0] must be
    // the first to go.
    for (int i = 0; i < 19; ++i) {
        older.push_back(dir / ("older-" + std::to_string(i) + ".zkreplay"));
        fs::copy_file(first, older.back());
        fs::last_write_time(older.back(), now - std::chrono::hours(2) + std::chrono::minutes(i));
    }
    // The folder starts with 20 files. The first step makes 21 and older[0] goes; the second makes
    // 21 again and 3 stay; the third writes nothing and deletes nothing, so a setting of 0 does
    // not empty the folder.
    struct Step {
        std::optional<int> setting;
        // written is the running total, with the battle before the loop; kept is the number of
        // files in the folder.
        size_t written, kept;
    };
    // Never set: 20 (the oldest copy goes); then 3; then 0 records nothing.
    for (const Step& step : {Step{std::nullopt, 2, 20}, Step{3, 3, 3}, Step{0, 3, 3}}) {
        SCOPED_TRACE(step.setting ? std::to_string(*step.setting) : "never set");
        if (step.setting) store.set(kReplaysKeptKey, *step.setting);
        battle();
        EXPECT_EQ(rec.written().size(), step.written);
        const auto kept = list_replays(dir);
        ASSERT_EQ(kept.size(), step.kept);
        // In the last step back() is still the file of the step before.
        EXPECT_EQ(kept[0], rec.written().back()) << "the newest first";
    }
    EXPECT_FALSE(fs::exists(older[0]));
    const auto kept = list_replays(dir);
    // kept[0] is the third and last file written, so the other two follow by age, and the copies
    // are gone.
    EXPECT_EQ(kept[1], rec.written()[1]);
    EXPECT_EQ(kept[2], first);
    store.remove(kReplaysKeptKey);
    fs::remove_all(dir);
}

} // namespace
