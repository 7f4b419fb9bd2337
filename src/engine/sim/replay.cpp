/*
 * Records battles as replay files and plays them back by giving the engine the same starting
 * values, frame times and inputs. In recording, scene_adopting snapshots what a scene starts from,
 * scene_loaded keeps that if the scene is a battle, before_tick stores the input changes of a
 * frame, and scene_unloading or finish takes the state hash before write encodes it all. In
 * playback, decode_replay checks the file, start restores the snapshot and loads the scene, and
 * step applies one frame's events and ticks. The encoder and decoder must agree byte for byte, so
 * a change to one needs its match in the other.
 */
#include "engine/sim/replay.hpp"

#include "engine/content/content.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/sim/harness.hpp"
#include "engine/sim/input_script.hpp"
#include "engine/store/profile_store.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

namespace zk {

namespace {

// Eight characters and no terminating zero, so it is written and compared with sizeof, never as a
// C string.
constexpr char kMagic[8] = {'Z', 'K', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Limits a file must keep to; a file past one is refused as damaged.
constexpr size_t kMaxName = 256;          // a key or axis name, a scene name
// Counts distinct names, because a repeated one is written as its number.
constexpr size_t kMaxNames = 4096;        // names defined in one file
constexpr size_t kMaxEventsPerFrame = 4096;
constexpr size_t kMaxTouches = 64;
constexpr size_t kMaxStaticsBytes = 16u << 20;
constexpr size_t kMaxProfileKeys = 100000;
constexpr size_t kMaxActionBytes = 1u << 20;

// FNV-1a in 64 bits. The second argument carries a running hash, so hashing "ab" gives the same as
// hashing "b" from the hash of "a". Callers that chain pieces need a separator wherever the border
// between them matters.
uint64_t fnv1a(std::string_view bytes, uint64_t h = 0xcbf29ce484222325ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Zero-padded, so the text is 16 digits for every value; the buffer's 17th byte is for the
// terminator.
std::string hex16(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// --- writing

class Writer {
public:
    std::string out;
    void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void u16(uint16_t v) { fixed(v, 2); }
    void u32(uint32_t v) { fixed(v, 4); }
    void u64(uint64_t v) { fixed(v, 8); }
    // Floats go out as their bit pattern, so playback gets exactly the recorded value with no
    // rounding through text.
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
    // Seven bits to a byte, lowest first, with the top bit set while more follow. 300 (0x12c) goes
    // out as 0xac, then 300 >> 7 = 2 as 0x02; values below 128 take one byte.
    void var(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    void str(std::string_view s) {
        var(s.size());
        out.append(s);
    }

private:
    // Lowest byte first, whatever the machine's own order: a u16 of 0x1234 is written 0x34, 0x12.
    // Reader::fixed undoes this.
    void fixed(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
};

/// Frames as they are written: names are defined in the stream the first time they
/// are used (event kind 0), then referred to by number.
class FrameWriter {
public:
    Writer w;
    uint64_t count = 0;

    void frame(const ReplayFrame& f) {
        ++count;
        w.f32(f.dt);
        w.var(f.events.size());
        for (const ReplayEvent& e : f.events) event(e);
    }

private:
    // Lives as long as the FrameWriter, so one writer has to serve all frames of a replay; a
    // second one would number its names from 0 again while the reader goes on counting.
    std::map<std::string, uint64_t, std::less<>> names_;

    // Gives the number of a name, writing its definition on first use. Numbers follow the order of
    // definition, which is how the reader's list of names gets the same index. The first "W" puts
    // 0, 1, 'W' in the stream and gets number 0; later uses write nothing here.
    uint64_t name(const std::string& n) {
        auto it = names_.find(n);
        if (it != names_.end()) return it->second;
        // Taken before the insertion, so the first name gets 0.
        const uint64_t id = names_.size();
        names_.emplace(n, id);
        w.u8(0);
        w.str(n);
        return id;
    }
    void event(const ReplayEvent& e) {
        using K = ReplayEvent::Kind;
        // A name is defined before the event that uses it.
        uint64_t id = 0;
        if (e.kind == K::Hold || e.kind == K::Release || e.kind == K::Tap || e.kind == K::Axis ||
            e.kind == K::PadAxis)
            id = name(e.name);
        // The enum's value is the byte in the file. Renumbering the kinds changes the format, and
        // 0 has to stay free for name definitions.
        w.u8(static_cast<uint8_t>(e.kind));
        switch (e.kind) {
        case K::Hold:
        case K::Release:
        case K::Tap: w.var(id); break;
        case K::Axis:
        case K::PadAxis:
            w.var(id);
            w.f32(e.a);
            break;
        case K::PadClear: break;
        case K::Mouse:
            w.f32(e.a);
            w.f32(e.b);
            break;
        case K::Touches:
            w.var(e.touches.size());
            for (const Touch& t : e.touches) {
                // Narrowed to 32 bits before it widens to the varint's 64, which keeps the number
                // within five bytes.
                w.var(static_cast<uint32_t>(t.finger_id));
                w.u8(static_cast<uint8_t>(t.phase));
                w.f32(t.position.x);
                w.f32(t.position.y);
                w.f32(t.delta_position.x);
                w.f32(t.delta_position.y);
                w.u8(t.from_mouse ? 1 : 0);
            }
            break;
        case K::TouchInUse: w.u8(e.flag ? 1 : 0); break;
        case K::Screen:
            w.var(static_cast<uint32_t>(e.w));
            w.var(static_cast<uint32_t>(e.h));
            break;
        case K::Action:
            // Written in full and not through the name table, so the reader takes it with str and
            // not by number.
            w.str(e.name);
            w.str(e.text);
            break;
        }
    }
};

// --- reading: every read checks the bytes left first

class Reader {
public:
    // Keeps a view of the bytes, not a copy, so they have to outlive the reader.
    explicit Reader(std::string_view b) : b_(b) {}
    // A failure sticks: later reads give zero or an empty string and do not move on. Callers can
    // therefore read several fields in a row and check once, as long as they check before using
    // the values.
    bool failed() const { return failed_; }
    size_t left() const { return b_.size() - at_; }
    uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
    uint16_t u16() { return static_cast<uint16_t>(fixed(2)); }
    uint32_t u32() { return static_cast<uint32_t>(fixed(4)); }
    uint64_t u64() { return fixed(8); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }
    // Undoes Writer::var: 0xac, 0x02 gives 0x2c | 2 << 7 = 44 + 256 = 300. The shift runs 0, 7 and
    // so on up to 63, which makes ten bytes the most it takes.
    uint64_t var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t byte = u8();
            if (failed_) return 0;
            v |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return v;
        }
        failed_ = true; // longer than ten bytes
        return 0;
    }
    std::string str(size_t max) {
        const uint64_t n = var();
        // The length is held against the limit and the bytes left before anything is allocated, so
        // a damaged length cannot ask for a huge string.
        if (failed_ || n > max || n > left()) {
            failed_ = true;
            return {};
        }
        std::string s(b_.substr(at_, n));
        at_ += n;
        return s;
    }
    // The result points into the reader's input and is valid only as long as that is.
    std::string_view bytes(uint64_t n) {
        if (failed_ || n > left()) {
            failed_ = true;
            return {};
        }
        std::string_view s = b_.substr(at_, n);
        at_ += n;
        return s;
    }
    void fail() { failed_ = true; }

private:
    uint64_t fixed(int n) {
        if (failed_ || left() < static_cast<size_t>(n)) {
            failed_ = true;
            return 0;
        }
        uint64_t v = 0;
        // The cast through unsigned char stops a byte of 0x80 or more from sign-extending over the
        // higher bytes.
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(b_[at_ + i])) << (8 * i);
        at_ += n;
        return v;
    }
    std::string_view b_;
    size_t at_ = 0;
    bool failed_ = false;
};

bool finite(float v) { return std::isfinite(v); }

/// Reads the frames; the error text, empty when they are whole.
std::string read_frames(std::string_view bytes, uint64_t count, std::vector<ReplayFrame>* out) {
    using K = ReplayEvent::Kind;
    // One reader and one name list run through all frames, since a name defined in an early frame
    // is used by number in later ones. With a null `out` every check still runs and nothing is
    // kept.
    Reader r(bytes);
    std::vector<std::string> names;
    // A frame takes at least five bytes, four for its time and one for its event count, so the
    // bytes bound the reserve whatever the count claims: 100 bytes reserve at most 21 frames.
    if (out) out->reserve(static_cast<size_t>(std::min<uint64_t>(count, bytes.size() / 5 + 1)));
    for (uint64_t i = 0; i < count; ++i) {
        ReplayFrame f;
        f.dt = r.f32();
        if (r.failed()) return "frame " + std::to_string(i + 1) + " is cut short";
        // The finite test is needed beside the range, as NaN is neither below 0 nor above 3600.
        if (!finite(f.dt) || f.dt < 0 || f.dt > 3600) return "frame " + std::to_string(i + 1) + " has a bad frame time";
        const uint64_t n = r.var();
        if (r.failed() || n > kMaxEventsPerFrame) return "frame " + std::to_string(i + 1) + " has a bad event count";
        // Name definitions are not part of this count; the loop below takes them on the way to the
        // event they precede.
        for (uint64_t k = 0; k < n; ++k) {
            uint8_t kind = r.u8();
            while (!r.failed() && kind == 0) { // a name defined before its event
                // Checked before the string is read, so the list never grows past the limit.
                if (names.size() >= kMaxNames) return "too many names";
                names.push_back(r.str(kMaxName));
                kind = r.u8();
            }
            if (r.failed()) return "frame " + std::to_string(i + 1) + " is cut short";
            ReplayEvent e;
            // Turns a name's number back into the name. A number not yet defined is refused, so a
            // definition has to come before its first use.
            auto named = [&]() -> bool {
                const uint64_t id = r.var();
                if (r.failed() || id >= names.size()) return false;
                e.name = names[static_cast<size_t>(id)];
                return true;
            };
            bool ok = true;
            // These numbers are the values of ReplayEvent::Kind, cast back after the switch; a new
            // kind needs a case here, in FrameWriter::event and in apply.
            switch (kind) {
            case 1:
            case 2:
            case 3:
                ok = named();
                // Key names are checked here because apply puts them straight into the held and
                // pressed sets.
                if (ok && !Input::is_key_name(e.name)) ok = false;
                break;
            case 4:
            case 5:
                ok = named();
                e.a = r.f32();
                ok = ok && !r.failed() && finite(e.a) &&
                     (kind == 4 || Input::is_gamepad_axis_name(e.name));
                break;
            case 6: break;
            case 7:
                e.a = r.f32();
                e.b = r.f32();
                ok = finite(e.a) && finite(e.b);
                break;
            case 8: {
                const uint64_t t = r.var();
                if (r.failed() || t > kMaxTouches) {
                    ok = false;
                    break;
                }
                // The loop stops at the first bad touch, and the check after the switch then
                // refuses the file.
                for (uint64_t j = 0; j < t && ok; ++j) {
                    Touch touch;
                    const uint64_t id = r.var();
                    const uint8_t phase = r.u8();
                    // Braces evaluate their elements from left to right, so x is read before y as
                    // it was written. Function arguments would not promise that order.
                    touch.position = {r.f32(), r.f32()};
                    touch.delta_position = {r.f32(), r.f32()};
                    const uint8_t mouse = r.u8();
                    // The id is held to what an int can take and the phase to 0 to 4 before either
                    // is cast below.
                    ok = !r.failed() && id <= 0x7fffffff && phase <= 4 && mouse <= 1 && finite(touch.position.x) &&
                         finite(touch.position.y) && finite(touch.delta_position.x) && finite(touch.delta_position.y);
                    touch.finger_id = static_cast<int>(id);
                    touch.phase = static_cast<TouchPhase>(phase);
                    touch.from_mouse = mouse == 1;
                    e.touches.push_back(touch);
                }
                break;
            }
            case 9: {
                const uint8_t v = r.u8();
                // Only 0 and 1 are taken, as the writer produces no other byte for a flag.
                ok = v <= 1;
                e.flag = v == 1;
                break;
            }
            case 10: {
                const uint64_t w = r.var(), h = r.var();
                ok = w >= 1 && w <= 65536 && h >= 1 && h <= 65536;
                e.w = static_cast<int>(w);
                e.h = static_cast<int>(h);
                break;
            }
            case 11: {
                e.name = r.str(kMaxName);
                e.text = r.str(kMaxActionBytes);
                // Leaves the switch with ok still true; the check for a failed read below then
                // reports the frame as cut short.
                if (r.failed()) break;
                // The JSON is parsed here only to refuse bad text before playback begins; the
                // event keeps the text, and ReplayPlayer::step parses it again.
                auto value = parse_json(e.text, "a recorded action");
                ok = !e.name.empty() && std::holds_alternative<nlohmann::json>(value);
                break;
            }
            default: return "frame " + std::to_string(i + 1) + " has an unknown event kind " + std::to_string(kind);
            }
            if (r.failed()) return "frame " + std::to_string(i + 1) + " is cut short";
            if (!ok) return "frame " + std::to_string(i + 1) + " has a bad event";
            e.kind = static_cast<K>(kind);
            if (out) f.events.push_back(std::move(e));
        }
        if (out) out->push_back(std::move(f));
    }
    // Leftover bytes mean that the frame count and the size of the frame block disagree.
    if (r.left() != 0) return "there are bytes after the last frame";
    return {};
}

/// Whether two touch lists are the same, field by field.
bool same_touches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].finger_id != b[i].finger_id || a[i].phase != b[i].phase || a[i].position != b[i].position ||
            a[i].delta_position != b[i].delta_position || a[i].from_mouse != b[i].from_mouse)
            return false;
    return true;
}

/// The events that turn `from` into `to`.
std::vector<ReplayEvent> diff(const InputSource& from, const InputSource& to) {
    using K = ReplayEvent::Kind;
    std::vector<ReplayEvent> ev;
    auto add = [&](K kind, const std::string& name = {}, float a = 0) {
        ReplayEvent e;
        e.kind = kind;
        e.name = name;
        e.a = a;
        ev.push_back(std::move(e));
    };
    for (const auto& k : from.held)
        if (!to.held.count(k)) add(K::Release, k);
    for (const auto& k : to.held)
        if (!from.held.count(k)) add(K::Hold, k);
    // Taps and axes are cleared every frame: the ones there are the frame's.
    for (const auto& k : to.pressed) add(K::Tap, k);
    for (const auto& [k, v] : to.axes) add(K::Axis, k, v);
    // There is no event for dropping a single pad axis. If one is gone, all are cleared and those
    // left are sent again: from {X: 0.5, Y: 1} to {X: 0.5} gives PadClear, then PadAxis X 0.5.
    bool pad_lost = false;
    for (const auto& [k, v] : from.pad_axes) pad_lost = pad_lost || !to.pad_axes.count(k);
    if (pad_lost) add(K::PadClear);
    for (const auto& [k, v] : to.pad_axes) {
        auto it = from.pad_axes.find(k);
        // After a PadClear unchanged values have to be sent too, or playback would lose them.
        if (pad_lost || it == from.pad_axes.end() || it->second != v) add(K::PadAxis, k, v);
    }
    if (to.mouse_position != from.mouse_position) {
        ReplayEvent e;
        e.kind = K::Mouse;
        e.a = to.mouse_position.x;
        e.b = to.mouse_position.y;
        ev.push_back(e);
    }
    if (!same_touches(from.touches, to.touches)) {
        ReplayEvent e;
        e.kind = K::Touches;
        // The whole new list is sent, not the differences; an empty list is how the touches end.
        e.touches = to.touches;
        ev.push_back(std::move(e));
    }
    if (to.touch_in_use != from.touch_in_use) {
        ReplayEvent e;
        e.kind = K::TouchInUse;
        e.flag = to.touch_in_use;
        ev.push_back(e);
    }
    return ev;
}

/// Applies a frame's events to the sources' state.
void apply(InputSource& s, const std::vector<ReplayEvent>& events) {
    using K = ReplayEvent::Kind;
    // Taps and axes last one frame, so the last frame's go before this one's are added. Held keys,
    // pad axes, the mouse position and touches stay until an event changes them.
    s.pressed.clear();
    s.axes.clear();
    for (const ReplayEvent& e : events) {
        switch (e.kind) {
        case K::Hold: s.held.insert(e.name); break;
        case K::Release: s.held.erase(e.name); break;
        case K::Tap: s.pressed.insert(e.name); break;
        case K::Axis: s.axes[e.name] = e.a; break;
        case K::PadAxis: s.pad_axes[e.name] = e.a; break;
        case K::PadClear: s.pad_axes.clear(); break;
        case K::Mouse: s.mouse_position = {e.a, e.b}; break;
        case K::Touches: s.touches = e.touches; break;
        case K::TouchInUse: s.touch_in_use = e.flag; break;
        // The one event that acts outside `s`: the screen size changes at once, before the source
        // is handed to the engine.
        case K::Screen: Screen::set_size(e.w, e.h); break;
        case K::Action: break; // run by the player, in order, before the frame
        }
    }
}

// A static inside the function is built on first use, so rules can be set from another module's
// static initialiser whatever the order of initialisation.
ReplayBattleRules& rules() {
    static ReplayBattleRules r;
    return r;
}

constexpr const char* kExtension = ".zkreplay";

} // namespace

// ---------------------------------------------------------------------------

std::string content_version(const std::filesystem::path& content_dir) {
    // A folder is hashed once in a run, so changes made to its files after the first call do not
    // show in the version.
    static std::map<std::string, std::string> cache;
    std::error_code ec;
    const auto root = std::filesystem::weakly_canonical(content_dir, ec);
    const std::string key = (ec ? content_dir : root).string();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(content_dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory order differs between file systems; without the sort the same content could get
    // different versions.
    std::sort(files.begin(), files.end());
    uint64_t h = fnv1a("zolvek content");
    for (const auto& f : files) {
        // Relative with forward slashes, so the version does not depend on where the content is
        // installed.
        const std::string rel = std::filesystem::relative(f, content_dir, ec).generic_string();
        h = fnv1a(rel, h);
        // The zero byte parts the path from the contents; without it path "ab" with contents "c"
        // would hash like path "a" with contents "bc".
        h = fnv1a(std::string_view("\0", 1), h);
        std::ifstream in(f, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        h = fnv1a(s.str(), h);
    }
    return cache[key] = hex16(h);
}

std::string encode_replay(const Replay& r) {
    Writer w;
    w.out.append(kMagic, sizeof kMagic);
    w.u16(kReplayFormatVersion);
    w.str(r.content_version);
    w.u64(r.seed);
    w.str(r.scene);
    w.str(r.mode);
    w.str(r.map);
    w.str(r.result);
    w.u64(static_cast<uint64_t>(r.date));
    w.f64(r.seconds);
    w.str(r.final_hash);
    w.u8(r.ended_by_unload ? 1 : 0);
    w.var(static_cast<uint32_t>(r.screen_width));
    w.var(static_cast<uint32_t>(r.screen_height));
    w.f64(r.fixed_step_remainder);
    w.str(r.statics_json);
    w.var(r.profile.size());
    for (const auto& [k, v] : r.profile) {
        w.str(k);
        // A negative value keeps its bits: -1 goes out as 0xffffffff and the decoder's cast to int
        // brings it back.
        w.u32(static_cast<uint32_t>(v));
    }
    // The frames go to a buffer of their own because their count and size in bytes stand ahead of
    // them in the file.
    FrameWriter fw;
    for (const ReplayFrame& f : r.frames) fw.frame(f);
    w.var(fw.count);
    w.var(fw.w.out.size());
    w.out += fw.w.out;
    // The hash is worked out before its own eight bytes are added, so it covers everything ahead
    // of it, the magic included.
    w.u64(fnv1a(w.out));
    return std::move(w.out);
}

// Returns an error text, empty on success. `out` is assigned only at the end, so a refused file
// leaves it as it was.
std::string decode_replay(std::string_view bytes, Replay& out, bool header_only) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return "not a replay file";
    Reader r(bytes.substr(sizeof kMagic));
    const uint16_t format = r.u16();
    if (r.failed()) return "the file is cut short";
    // Asked before the check sum, so a file of another format is reported as that and not as
    // damaged.
    if (format != kReplayFormatVersion)
        return "made by replay format " + std::to_string(format) + "; this game reads format " +
               std::to_string(kReplayFormatVersion) + " only";
    // The last eight bytes hash all before them: a file cut short or changed is told
    // before anything in it is believed.
    if (bytes.size() < sizeof kMagic + 2 + 8) return "the file is cut short";
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader tail(bytes.substr(bytes.size() - 8));
    if (tail.u64() != fnv1a(body)) return "the file is cut short or damaged (its check sum does not match)";
    Reader h(body.substr(sizeof kMagic + 2));
    Replay rp;
    rp.format = format;
    rp.content_version = h.str(64);
    rp.seed = h.u64();
    rp.scene = h.str(kMaxName);
    rp.mode = h.str(kMaxName);
    rp.map = h.str(kMaxName);
    rp.result = h.str(kMaxName);
    rp.date = static_cast<int64_t>(h.u64());
    rp.seconds = h.f64();
    rp.final_hash = h.str(64);
    const uint8_t by_unload = h.u8();
    const uint64_t sw = h.var(), sh = h.var();
    rp.fixed_step_remainder = h.f64();
    rp.statics_json = h.str(kMaxStaticsBytes);
    const uint64_t keys = h.var();
    // One check covers all the header's reads, as a failed reader stays failed.
    if (h.failed()) return "the header is damaged";
    if (by_unload > 1 || sw < 1 || sw > 65536 || sh < 1 || sh > 65536 || !std::isfinite(rp.seconds) ||
        rp.seconds < 0 || rp.scene.empty() || keys > kMaxProfileKeys || !std::isfinite(rp.fixed_step_remainder) ||
        rp.fixed_step_remainder < -1 || rp.fixed_step_remainder > 3600)
        return "the header holds impossible values";
    rp.ended_by_unload = by_unload == 1;
    rp.screen_width = static_cast<int>(sw);
    rp.screen_height = static_cast<int>(sh);
    // Checked on each turn, so a count larger than the data stops at the first missing key.
    for (uint64_t i = 0; i < keys; ++i) {
        std::string k = h.str(kMaxName);
        const int v = static_cast<int>(h.u32());
        if (h.failed()) return "the profile keys are cut short";
        rp.profile.emplace_back(std::move(k), v);
    }
    const uint64_t frames = h.var();
    const uint64_t frame_bytes = h.var();
    if (h.failed() || frames > kMaxSimFrames) return "the frame count is damaged";
    const std::string_view fb = h.bytes(frame_bytes);
    // The frame block has to end exactly where the hash begins.
    if (h.failed() || h.left() != 0) return "the frames are cut short or damaged";
    // The frames are checked for a header-only load too; only storing them is left out.
    if (auto e = read_frames(fb, frames, header_only ? nullptr : &rp.frames); !e.empty()) return e;
    // Empty frames stand in for the real ones, so frames.size() still tells the length. A replay
    // loaded this way cannot be played.
    if (header_only) rp.frames.resize(static_cast<size_t>(frames));
    out = std::move(rp);
    return {};
}

// Reads the whole file even for the header alone, because the check sum needs every byte.
std::string load_replay(const std::filesystem::path& file, Replay& out, bool header_only) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return file.string() + ": cannot read the file";
    std::ostringstream s;
    s << in.rdbuf();
    if (auto e = decode_replay(s.str(), out, header_only); !e.empty()) return file.string() + ": " + e;
    return {};
}

// The versions have to be equal: a recording holds inputs and not outcomes, so other content would
// turn the same inputs into another battle.
std::string replay_mismatch(const Replay& replay, const std::filesystem::path& content_dir) {
    const std::string here = content_version(content_dir);
    if (replay.content_version != here)
        return "recorded with content version " + replay.content_version + ", but this game's content is version " +
               here + "; it would not play the same battle, so it is not played";
    return {};
}

std::string utc_time_text(int64_t unix_seconds, const char* format) {
    const std::time_t tt = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    // strftime gives 0 when the text does not fit in 64 bytes, and the result is then empty.
    return std::strftime(buf, sizeof buf, format, &tm) ? buf : "";
}

// Empty when there is no profile path; ReplayRecorder::write then reports an error unless a fixed
// file is set.
std::filesystem::path default_replay_dir() {
    const auto profile = default_profile_path();
    return profile.empty() ? std::filesystem::path{} : profile.parent_path() / "replays";
}

std::vector<std::filesystem::path> list_replays(const std::filesystem::path& dir) {
    // Newest first by the time written (names of one second sort by scene otherwise).
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == kExtension && it->is_regular_file(ec))
            found.emplace_back(std::filesystem::last_write_time(it->path(), ec), it->path());
    // Compares the time first and then the path, both descending.
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::filesystem::path> files;
    for (auto& f : found) files.push_back(std::move(f.second));
    return files;
}

void set_replay_battle_rules(ReplayBattleRules r) { rules() = std::move(r); }
const ReplayBattleRules& replay_battle_rules() { return rules(); }

namespace {
std::filesystem::path& requested() {
    static std::filesystem::path p;
    return p;
}
} // namespace

// Holds one request: a later one replaces an earlier one not yet taken, and an empty path counts
// as none.
void request_replay(const std::filesystem::path& file) { requested() = file; }
bool replay_requested() { return !requested().empty(); }
// Hands over the path and clears it in one step, so a request is taken once.
std::filesystem::path take_requested_replay() { return std::exchange(requested(), {}); }

// ---------------------------------------------------------------------------
// Recording

ReplayRecorder::ReplayRecorder(Engine&) {
    // The observer holds `this`, so the destructor has to clear it; an action run later would
    // otherwise call into a destroyed recorder.
    set_script_action_observer([this](const std::string& key, const nlohmann::json& value) { note_action(key, value); });
}

void ReplayRecorder::note_action(const std::string& key, const nlohmann::json& value) {
    // Actions outside a battle being recorded are dropped; the others wait in actions_ for the
    // next before_tick.
    if (!recording_ || ended_) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Action;
    e.name = key;
    // Compact, with invalid UTF-8 replaced; the library's default would throw on it.
    e.text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    actions_.push_back(std::move(e));
}

ReplayRecorder::~ReplayRecorder() { set_script_action_observer(nullptr); }

// How many replays to keep, where 0 also turns recording off in scene_loaded. A fixed file comes
// first and counts as 1 even if keep is 0, then a keep of 0 or more, then the player's stored
// setting held to 0 to 1000, then the default.
int ReplayRecorder::kept(Engine& engine) const {
    if (keep >= 0 || !fixed_file.empty()) return fixed_file.empty() ? keep : 1;
    auto* store = engine.find_subsystem<StoreSubsystem>();
    if (!store || !store->store().has(kReplaysKeptKey)) return kDefaultReplaysKept;
    return std::clamp(store->store().get(kReplaysKeptKey), 0, 1000);
}

void ReplayRecorder::scene_adopting(Engine& engine, const std::string& name) {
    // The battle before has unloaded and waits only for its result, which is the name of the scene
    // that follows it. It is written before pending_ is filled for the new scene.
    if (ended_) {
        current_.result = name;
        write(engine);
    }
    // The values the coming scene starts from; kept if it turns out to be a battle.
    pending_ = Replay{};
    pending_.scene = name;
    pending_.content_version = content_version(engine.config().content_dir);
    nlohmann::json statics = nlohmann::json::object();
    // Only values that can be both read and set are saved, since playback has to put them back.
    for (const auto& [n, info] : StaticRegistry::instance().all())
        if (info.get && info.set) statics[n] = info.get();
    pending_.statics_json = statics.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (auto* store = engine.find_subsystem<StoreSubsystem>()) pending_.profile = store->store().all();
    pending_.screen_width = Screen::width();
    pending_.screen_height = Screen::height();
    pending_.fixed_step_remainder = engine.fixed_step_remainder();
    // Each scene its own seed, set before its objects wake (a battle's draws then
    // start from the seed its replay holds): the run's for the first scene, then one
    // made from it and the scene's number.
    pending_.seed = scenes_ == 0 ? first_seed : first_seed * 0x9e3779b97f4a7c15ull + static_cast<uint64_t>(scenes_);
    // Counts every scene, battle or not. The second scene of a run gets first_seed times the
    // constant plus 1, wrapping at 64 bits.
    ++scenes_;
    engine.random.reseed(pending_.seed);
}

void ReplayRecorder::scene_loaded(Engine& engine, const nlohmann::json&) {
    // A scene loaded while a battle is still being recorded does not start a new recording.
    if (recording_ || kept(engine) <= 0 || !rules().is_battle || !rules().is_battle(engine)) return;
    current_ = std::move(pending_);
    if (rules().describe) std::tie(current_.mode, current_.map) = rules().describe(engine, current_.scene);
    recording_ = true;
    actions_.clear();
    ended_ = false;
    // Makes the next frame_end leave last_ alone, so the empty source set below stays the baseline
    // for the first recorded frame and keys already held are written as Hold events.
    fresh_baseline_ = true;
    last_ = InputSource{};
    last_w_ = current_.screen_width;
    last_h_ = current_.screen_height;
}

// Stores the frame just before it runs, when its input is already in place. ReplayPlayer::step
// sets the input and runs the actions in the same order before its own tick.
void ReplayRecorder::before_tick(Engine& engine, float dt) {
    if (!recording_ || ended_) return;
    ReplayFrame f;
    f.dt = dt;
    if (Screen::width() != last_w_ || Screen::height() != last_h_) {
        ReplayEvent e;
        e.kind = ReplayEvent::Kind::Screen;
        e.w = last_w_ = Screen::width();
        e.h = last_h_ = Screen::height();
        f.events.push_back(e);
    }
    auto ev = diff(last_, engine.input.source());
    f.events.insert(f.events.end(), std::make_move_iterator(ev.begin()), std::make_move_iterator(ev.end()));
    f.events.insert(f.events.end(), std::make_move_iterator(actions_.begin()), std::make_move_iterator(actions_.end()));
    // Moving the events out leaves emptied elements behind, which would be recorded again with the
    // next frame.
    actions_.clear();
    current_.frames.push_back(std::move(f));
}

void ReplayRecorder::frame_end(Engine& engine) {
    // The state the next frame's changes are told against. The battle's first frame
    // starts from nothing held, as a playback does.
    if (fresh_baseline_) {
        fresh_baseline_ = false;
        return;
    }
    if (recording_ && !ended_) last_ = engine.input.source();
}

void ReplayRecorder::scene_unloading(Engine& engine) {
    if (!recording_ || ended_) return;
    // Hashed now, while the battle's state still exists. recording_ stays true so that the next
    // scene_adopting can add the result and write the file.
    current_.final_hash = state_hash(engine, true);
    current_.ended_by_unload = true;
    current_.seconds = engine.time.time;
    ended_ = true;
}

// For the end of a run. A battle still going is hashed here; one already unloaded keeps the hash
// and time taken then.
void ReplayRecorder::finish(Engine& engine) {
    if (!recording_) return;
    if (!ended_) {
        current_.final_hash = state_hash(engine, true);
        current_.ended_by_unload = false;
        current_.seconds = engine.time.time;
    }
    write(engine);
}

void ReplayRecorder::write(Engine& engine) {
    // Cleared first, so the early returns below still leave the recorder ready for the next
    // battle.
    recording_ = false;
    ended_ = false;
    (void)engine;
    // Game seconds of the battle itself: the clock went on from the scenes before.
    if (auto statics = nlohmann::json::parse(current_.statics_json, nullptr, false);
        statics.is_object() && statics.contains("Time.time") && statics["Time.time"].is_number())
        current_.seconds -= statics["Time.time"].get<double>();
    // With the clock at 95 at the end and 30 in the snapshot, the battle lasted 65 seconds; the
    // result is never below 0, which the decoder would refuse.
    current_.seconds = std::max(0.0, current_.seconds);
    current_.date = static_cast<int64_t>(std::time(nullptr));
    std::filesystem::path file = fixed_file;
    std::error_code ec;
    if (file.empty()) {
        if (folder.empty()) {
            error_ = "no folder for replays (set XDG_DATA_HOME or HOME)";
            return;
        }
        std::filesystem::create_directories(folder, ec);
        std::string safe;
        // Letters, digits and '_' stay and the rest become '-', so a scene called "a/b" cannot
        // name a subfolder.
        for (char c : current_.scene) safe += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '-';
        std::string base = utc_time_text(current_.date, "%Y-%m-%dT%H-%M-%SZ") + "_" + safe;
        file = folder / (base + kExtension);
        // Battles of one scene written in the same second get _2, _3 and so on instead of
        // replacing each other.
        for (int n = 2; std::filesystem::exists(file, ec); ++n) file = folder / (base + "_" + std::to_string(n) + kExtension);
    }
    const std::string bytes = encode_replay(current_);
    // Written beside and renamed, so a list never sees half a file.
    const auto part = std::filesystem::path(file.string() + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error_ = part.string() + ": cannot write the replay";
            log_error("replay: " + error_);
            std::filesystem::remove(part, ec);
            return;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        error_ = file.string() + ": cannot write the replay (" + ec.message() + ")";
        log_error("replay: " + error_);
        return;
    }
    written_.push_back(file);
    zk::log("replay: recorded " + file.string());
    // A fixed file is written where the caller chose, so the folder is pruned only for files named
    // here. The list is newest first: with 3 kept out of 5, entries 3 and 4 are removed.
    if (fixed_file.empty()) {
        const auto all = list_replays(folder);
        for (size_t i = static_cast<size_t>(std::max(kept(engine), 0)); i < all.size(); ++i)
            std::filesystem::remove(all[i], ec);
    }
    current_ = Replay{};
}

// ---------------------------------------------------------------------------
// Playback

std::string ReplayPlayer::start(Engine& engine, Replay replay, const std::filesystem::path& content_dir) {
    // Comes before anything is changed, so a replay of other content leaves the engine and the
    // profile untouched.
    if (auto e = replay_mismatch(replay, content_dir); !e.empty()) return e;
    replay_ = std::move(replay);
    next_ = 0;
    final_hash_.clear();
    unset_.clear();
    if (auto* store = &engine.subsystem<StoreSubsystem>().store()) {
        // Emptied first, so keys the recording did not have cannot affect the battle. This
        // replaces the contents of the engine's own store.
        store->clear();
        for (const auto& [k, v] : replay_.profile) store->set(k, v);
    }
    auto statics = parse_json(replay_.statics_json, "the replay's starting values");
    if (auto* j = std::get_if<nlohmann::json>(&statics); j && j->is_object()) {
        // A starting value that refers to a scene object cannot be resolved, as the scene is not
        // loaded yet; this makes its setter report an error.
        const RefResolver no_objects = [](const Json&, std::string& error) -> GameObject* {
            error = "no scene objects before the battle";
            return nullptr;
        };
        for (auto it = j->begin(); it != j->end(); ++it) {
            const StaticInfo* info = StaticRegistry::instance().find(it.key());
            // A value that is unknown, read-only or refused is noted by name and playback goes on.
            if (!info || !info->set || !info->set(*it, no_objects).empty()) unset_.push_back(it.key());
        }
    } else {
        return "the replay's starting values are damaged";
    }
    Screen::set_size(replay_.screen_width, replay_.screen_height);
    engine.set_fixed_step_remainder(replay_.fixed_step_remainder);
    // Reset before the load, so that the first scene_adopting of this playback seeds the random
    // source.
    seeded_ = false;
    if (auto e = engine.load_scene_now(replay_.scene)) return e->text();
    return {};
}

// Plays one recorded frame; false when none are left.
bool ReplayPlayer::step(Engine& engine) {
    if (done()) return false;
    const ReplayFrame& f = replay_.frames[next_];
    // Starts from the source as the last step left it, because the events hold only changes.
    InputSource s = engine.input.source();
    apply(s, f.events);
    engine.input.set_source(s);
    for (const ReplayEvent& e : f.events)
        if (e.kind == ReplayEvent::Kind::Action) {
            auto value = parse_json(e.text, "a recorded action");
            if (auto* j = std::get_if<nlohmann::json>(&value))
                if (auto err = run_script_action(engine, e.name, *j); !err.empty())
                    engine.emit_log(LogLevel::Error, "replay: frame " + std::to_string(next_ + 1) + ": " + err);
        }
    // Tells scene_unloading, should it be called during this tick, that the battle is ending where
    // the recording did.
    in_last_frame_ = next_ + 1 == replay_.frames.size();
    engine.tick(f.dt);
    ++next_;
    // Covers a recording that ended without an unload. If scene_unloading took the hash during the
    // tick, that one is kept, as the battle's state is gone by now.
    if (done() && final_hash_.empty()) final_hash_ = state_hash(engine, true);
    in_last_frame_ = false;
    return true;
}

void ReplayPlayer::scene_adopting(Engine& engine, const std::string&) {
    // As the recorder did: the battle's objects wake with the random source at its seed.
    if (seeded_) return;
    // Scenes adopted later in the playback carry on with the same random sequence.
    seeded_ = true;
    engine.random.reseed(replay_.seed);
}

void ReplayPlayer::scene_unloading(Engine& engine) {
    // Takes the hash at the same point as the recorder's scene_unloading, so the two can be
    // compared. An unload in an earlier frame is ignored.
    if (in_last_frame_ && replay_.ended_by_unload && final_hash_.empty()) final_hash_ = state_hash(engine, true);
}

} // namespace zk
