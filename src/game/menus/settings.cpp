/*
 * Connects the settings screen, the stored profile and the engine. ApplyStoredSettings() runs
 * through a first-scene hook and copies the profile into the statics and engine settings; when the
 * screen opens, each component's start() reads the profile again, shows its caption and registers
 * its clicks. A click updates the static or engine value, the profile and the caption together.
 * The battle components at the end read only the statics, so those must be filled before their
 * start() runs. Desktop options share one component, driven by the table in options().
 */
#include "game/menus/settings.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/image_effects.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/terrain.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/battle/desktop_controls.hpp"
#include "game/menus/localization_manager.hpp"
#include "game/platform/device_report.hpp"
#include "game/profile/profile_keys.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

ZK_REFLECT(QualitySetting, zk::Component) {
    t.field("Low", &QualitySetting::Low).field("Normal", &QualitySetting::Normal).field("High", &QualitySetting::High);
    t.field("Quality", &QualitySetting::Quality);
}
ZK_REFLECT(CameraShiye, zk::Component) {
    t.field("text", &CameraShiye::text).field("low", &CameraShiye::low).field("middle", &CameraShiye::middle);
    t.field("high", &CameraShiye::high);
}
ZK_REFLECT(EffectCtrl, zk::Component) {
    t.field("xianyan", &EffectCtrl::xianyan).field("dianying", &EffectCtrl::dianying).field("xieshi", &EffectCtrl::xieshi);
    t.field("text", &EffectCtrl::text);
}
ZK_REFLECT(GrassBool, zk::Component) {
    t.field("text", &GrassBool::text).field("grasscontroller", &GrassBool::grasscontroller);
    t.field("kaiguan", &GrassBool::kaiguan);
}
ZK_REFLECT(trackbool, zk::Component) {
    t.field("text", &trackbool::text).field("trackcontroller", &trackbool::trackcontroller);
    t.field("kaiguan", &trackbool::kaiguan);
}
ZK_REFLECT(music, zk::Component) {
    t.field("kaiguan", &music::kaiguan).field("musicBtn", &music::musicBtn).field("Music", &music::Music);
    t.field("btnText", &music::btnText);
}
ZK_REFLECT(grassCotrl, zk::Component) {}
ZK_REFLECT(imageEffectBool, zk::Component) {}
ZK_REFLECT(DesktopSetting, zk::Component) {
    t.field("option", &DesktopSetting::option).field("text", &DesktopSetting::text);
    t.field("prev", &DesktopSetting::prev).field("next", &DesktopSetting::next);
}

// A never-stored quality means the engine's own level (3, the middle option).
int QualitySetting::num = 1;
// The value until ApplyStoredSettings() or the settings screen replaces it; stored_distance()
// falls back to the same 300.
int CameraShiye::juli = 300;
int EffectCtrl::num = 0;
int GrassBool::grasskaiguan = 0;
int trackbool::trackkaiguan = 0;
bool music::playing = true;
ZK_STATIC("QualitySetting.num", &QualitySetting::num);
ZK_STATIC("CameraShiye.juli", &CameraShiye::juli);
ZK_STATIC("EffectCtrl.num", &EffectCtrl::num);
ZK_STATIC("GrassBool.grasskaiguan", &GrassBool::grasskaiguan);
ZK_STATIC("trackbool.trackkaiguan", &trackbool::trackkaiguan);
ZK_STATIC("music.playing", &music::playing);

namespace {

// Adds a listener that calls `f` on the component. The ref is tested at each click, so one that
// has gone empty makes the click do nothing. A null button is skipped, which lets callers pass
// unset fields straight in.
template <class T, class F> void on_click(T* self, zk::Button* b, F f) {
    if (!b) return;
    zk::Ref<T> ref(self);
    b->on_click.add_listener([ref, f] {
        if (ref) f(*ref);
    });
}
void set_text(const zk::Ref<zk::Text>& t, const std::string& s) {
    if (zk::Text* x = t.get()) x->text = s;
}
// Null when the ref is empty or the object has no button; on_click() accepts both cases.
zk::Button* button_of(const zk::Ref<zk::GameObject>& o) {
    zk::GameObject* go = o.get();
    return go ? go->get_component<zk::Button>() : nullptr;
}

/// The stored quality option: the middle one when never stored.
int stored_quality() { return profile().has(ProfileKey::quality) ? profile().get(ProfileKey::quality) : 1; }
/// The stored view distance: 300 when never stored (0 would clip the whole world away).
int stored_distance() {
    const int d = profile().get(ProfileKey::shiye);
    return d > 0 ? d : 300;
}

} // namespace

// --- graphics quality

int QualitySetting::LevelOf(int n) {
    // Preset 2 is not offered. The -1 tells Set() and ApplyStoredSettings() to leave the engine's
    // level as it is.
    switch (n) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 4;
    default: return -1;
    }
}

// Does not write the profile: start() calls it with the value just read, and only the click
// listeners store a new choice.
void QualitySetting::Set(int n) {
    const int level = LevelOf(n);
    if (level < 0) return;
    zk::QualitySettings::set_level(level, true);
    set_text(Quality, n == 0 ? pick_language(lomg, "低", "Low") : n == 1 ? pick_language(lomg, "中", "Middle")
                                                                       : pick_language(lomg, "高", "High"));
    num = n;
}

void QualitySetting::start() {
    lomg = LocalizationManager::GetSingleton();
    num = stored_quality();
    Set(num); // a stored value outside 0..2 sets no caption and leaves the level alone
    // Each listener keeps its own copy of the option number, since the loop variables are gone by
    // the time of a click.
    for (auto [b, n] : {std::pair{Low.get(), 0}, std::pair{Normal.get(), 1}, std::pair{High.get(), 2}})
        on_click(this, b, [n = n](QualitySetting& s) {
            s.Set(n);
            profile().set(ProfileKey::quality, n);
        });
}

// --- view distance

void CameraShiye::Set(int distance) {
    juli = distance;
    if (zk::Camera* cam = zk::Camera::main()) cam->far_clip_plane = static_cast<float>(juli);
    set_text(text, std::to_string(juli));
}

void CameraShiye::start() {
    // The stored distance is applied to the screen's camera, not replaced by it.
    Set(stored_distance());
    for (auto [b, d] : {std::pair{low.get(), 100}, std::pair{middle.get(), 300}, std::pair{high.get(), 800}})
        on_click(this, b, [d = d](CameraShiye& s) {
            s.Set(d);
            profile().set(ProfileKey::shiye, d);
        });
}

void CameraShiye::update() {
    // The caption follows the camera's actual far plane every frame, so a change made elsewhere
    // shows too. "%g" drops trailing zeros: 300.0 reads "300". Without a main camera the text from
    // Set() stays.
    if (zk::Camera* cam = zk::Camera::main()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", cam->far_clip_plane);
        set_text(text, buf);
    }
}

// --- picture style

void EffectCtrl::ShowCaption() {
    // A value outside 0..2 leaves the text unchanged.
    if (num == 0) set_text(text, pick_language(lomg, "鲜艳", "bright"));
    else if (num == 1) set_text(text, pick_language(lomg, "电影", "movie"));
    else if (num == 2) set_text(text, pick_language(lomg, "写实", "realistic"));
}

// Only the number changes here; the effect itself is switched on by imageEffectBool, which reads
// `num` in its start().
void EffectCtrl::Set(int n) {
    num = n;
    profile().set(ProfileKey::imageeffect, n);
    ShowCaption();
}

void EffectCtrl::start() {
    lomg = LocalizationManager::GetSingleton();
    num = profile().get(ProfileKey::imageeffect);
    ShowCaption();
    for (auto [b, n] : {std::pair{xianyan.get(), 0}, std::pair{dianying.get(), 1}, std::pair{xieshi.get(), 2}})
        on_click(this, b, [n = n](EffectCtrl& s) { s.Set(n); });
}

// --- grass

void GrassBool::ShowCaption() { set_text(text, kaiguan ? pick_language(lomg, "开", "open") : pick_language(lomg, "关", "close")); }

void GrassBool::start() {
    lomg = LocalizationManager::GetSingleton();
    grasskaiguan = profile().get(ProfileKey::grassbool);
    // Any non-zero stored value counts as on, while Toggle() writes only 0 or 1.
    kaiguan = grasskaiguan != 0;
    ShowCaption();
    on_click(this, button_of(grasscontroller), [](GrassBool& s) { s.Toggle(); });
}

void GrassBool::Toggle() {
    kaiguan = !kaiguan;
    // The static changes with the flag because grassCotrl reads the static, not this component or
    // the profile.
    grasskaiguan = kaiguan ? 1 : 0;
    profile().set(ProfileKey::grassbool, grasskaiguan);
    ShowCaption();
}

// --- track marks

void trackbool::start() {
    trackkaiguan = profile().get(ProfileKey::trackbool);
    kaiguan = trackkaiguan != 0;
    set_text(text, kaiguan ? "开" : "关");
    on_click(this, button_of(trackcontroller), [](trackbool& s) { s.Toggle(); });
}

void trackbool::Toggle() {
    kaiguan = !kaiguan;
    trackkaiguan = kaiguan ? 1 : 0;
    profile().set(ProfileKey::trackbool, trackkaiguan);
    set_text(text, kaiguan ? "开" : "关");
}

// --- music

namespace {
/// Music on or off for the menus and the battles: the switch of the run, the music
/// sources' volume.
void apply_music(bool on) {
    music::playing = on;
    zk::AudioSource::music_volume = on ? 1.0f : 0.0f;
}
} // namespace

void music::start() {
    on_click(this, button_of(musicBtn), [](music& s) { s.Toggle(); });
    // The stored choice, not always on: music switched off stays off in the next run.
    kaiguan = profile().get(ProfileKey::musicoff) == 0;
    // Sets the run's switch and the music volume even when the screen has no source of its own.
    apply_music(kaiguan);
    if (zk::AudioSource* m = Music.get()) {
        if (kaiguan) m->play();
        else m->stop();
    }
    set_text(btnText, kaiguan ? "开" : "关");
}

void music::Toggle() {
    zk::AudioSource* m = Music.get();
    // The source's real state decides, not the flag: if the music has stopped by itself while
    // `kaiguan` is still true, a click starts it again. The flag is used only when there is no
    // source.
    const bool on = !(m ? m->is_playing() : kaiguan);
    if (m) {
        if (on) m->play();
        else m->stop();
    }
    kaiguan = on;
    apply_music(on);
    // Stored inverted, so that the 0 of a key never stored means music on.
    profile().set(ProfileKey::musicoff, on ? 0 : 1);
    set_text(btnText, on ? "开" : "关");
}

// --- battle appliers

void grassCotrl::start() {
    // "开" (1) draws the grass; the caption and the terrain agree.
    for (zk::Terrain* t : engine()->find_objects_of_type<zk::Terrain>())
        t->draw_trees_and_foliage = GrassBool::grasskaiguan != 0;
}

void imageEffectBool::start() {
    zk::GameObject* cam = engine()->find("TankCamera 2");
    if (!cam)
        if (zk::Camera* main = zk::Camera::main()) cam = &main->game_object();
    if (!cam) return;
    // Style 0 touches nothing. For the others an effect already on the camera is reused and one is
    // added only when missing, so the object does not collect duplicates.
    if (EffectCtrl::num == 1) {
        auto* c = cam->get_component<zk::ColorCorrectionCurves>();
        (c ? *c : cam->add_component<zk::ColorCorrectionCurves>()).set_enabled(true);
    } else if (EffectCtrl::num == 2) {
        auto* t = cam->get_component<zk::Tonemapping>();
        (t ? *t : cam->add_component<zk::Tonemapping>()).set_enabled(true);
    }
}

// --- desktop options

namespace {

struct Option {
    const char* name;
    /// The stored value of each choice, in the order "<" and ">" step through them
    /// (smallest first). 0 is the default, also what a never-stored key means.
    std::vector<int> values;
    // One caption for each entry of `values`, in the same order: Caption() uses a single index for
    // all three lists, so a choice added to one must be added to the others.
    std::vector<const char*> chinese, english;
    // `at_start` is true from ApplyStoredSettings() and false from a click; only the two window
    // options look at it.
    void (*apply)(int value, bool at_start);
};

// Stored values are the percentage plus one, because 0 is taken by the default: 26 gives 0.25, 1
// gives 0 (silence, for a volume), and 0 gives the full factor 1.
float percent(int stored) { return stored > 0 ? static_cast<float>(stored - 1) / 100.0f : 1.0f; }

// Window size and full screen are set in one call, so each of the two options passes its own value
// and reads the other's from the profile. Index 0 has no size of its own and keeps the current
// one: full screen with "As started" on a 1280x720 window asks for 1280x720.
void apply_resolution(int full, int index, bool at_start) {
    static const int sizes[][2] = {{0, 0}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}};
    // Must come before the table is read: a stored index of 9, say, would reach past its end.
    if (index < 0 || index > 4) index = 0;
    // Left as the window started (or as the command line asked) until a size is chosen.
    if (at_start && index == 0 && full == 0) return;
    const int w = index == 0 ? zk::Screen::width() : sizes[index][0];
    const int h = index == 0 ? zk::Screen::height() : sizes[index][1];
    zk::Screen::set_resolution(w, h, full != 0);
}

const std::vector<Option>& options() {
    // Built once and not changed afterwards, so the pointers find_option() returns stay valid.
    static const std::vector<Option> o{
        {"fullscreen", {0, 1}, {"窗口", "全屏"}, {"Window", "Full screen"},
         [](int v, bool s) { apply_resolution(v, profile().get("resolution"), s); }},
        {"resolution", {0, 1, 2, 3, 4}, {"自动", "1280x720", "1600x900", "1920x1080", "2560x1440"},
         {"As started", "1280x720", "1600x900", "1920x1080", "2560x1440"},
         [](int v, bool s) { apply_resolution(profile().get("fullscreen"), v, s); }},
        // Percent + 1, so a never-stored key (0) is the default factor 1.
        {"mousesens", {26, 51, 76, 0, 151, 201, 301}, {"25%", "50%", "75%", "100%", "150%", "200%", "300%"},
         {"25%", "50%", "75%", "100%", "150%", "200%", "300%"},
         [](int v, bool) { DesktopControls::MouseSensitivity = percent(v); }},
        {"inverty", {0, 1}, {"关", "开"}, {"off", "on"}, [](int v, bool) { DesktopControls::InvertY = v != 0; }},
        // The frame-rate display (ShowFps2); F3 switches the same stored value.
        {"showfps", {0, 1}, {"关", "开"}, {"off", "on"}, [](int v, bool) { ShowFps2::show = v != 0; }},
        {"mastervolume", {1, 26, 51, 76, 0}, {"0%", "25%", "50%", "75%", "100%"}, {"0%", "25%", "50%", "75%", "100%"},
         [](int v, bool) { zk::AudioListener::volume = percent(v); }},
        {"effectsvolume", {1, 26, 51, 76, 0}, {"0%", "25%", "50%", "75%", "100%"}, {"0%", "25%", "50%", "75%", "100%"},
         [](int v, bool) { zk::AudioSource::effects_volume = percent(v); }},
        {"language", {0, 1, 2}, {"跟随系统", "中文", "English"}, {"System", "中文", "English"},
         [](int v, bool) {
             // The preference is written first, so it already holds the new choice when the
             // singleton is reset.
             LocalizationManager::Preference = v;
             LocalizationManager::ResetSingleton();
         }},
        {"uiscale", {76, 0, 126, 151, 201}, {"75%", "100%", "125%", "150%", "200%"}, {"75%", "100%", "125%", "150%", "200%"},
         [](int v, bool) { zk::CanvasScaler::display_scale = percent(v); }},
    };
    return o;
}

const Option* find_option(const std::string& name) {
    for (const Option& o : options())
        if (name == o.name) return &o;
    return nullptr;
}

/// The choice the stored value matches (the default's when none does).
size_t choice_of(const Option& o) {
    // A stored 40 for "mousesens" matches no choice, so the search falls back to 0, which sits at
    // index 3 and reads "100%". The next step to the right then goes to 151, or 150%.
    const int v = profile().get(o.name);
    auto it = std::find(o.values.begin(), o.values.end(), v);
    if (it == o.values.end()) it = std::find(o.values.begin(), o.values.end(), 0);
    return it == o.values.end() ? 0 : static_cast<size_t>(it - o.values.begin());
}

} // namespace

void DesktopSetting::start() {
    on_click(this, prev.get(), [](DesktopSetting& s) { s.Step(-1); });
    on_click(this, next.get(), [](DesktopSetting& s) { s.Step(1); });
    set_text(text, Caption());
}

std::string DesktopSetting::Caption() const {
    const Option* o = find_option(option);
    if (!o) return "?";
    const size_t i = choice_of(*o);
    return pick_language(LocalizationManager::GetSingleton(), o->chinese[i], o->english[i]);
}

void DesktopSetting::Step(int d) {
    const Option* o = find_option(option);
    if (!o) return;
    const long n = static_cast<long>(o->values.size());
    // Stops at the ends instead of wrapping: "resolution" at index 4 plus 1 gives 5, clamped back
    // to 4. The same value is then stored and applied once more.
    const long i = std::clamp(static_cast<long>(choice_of(*o)) + d, 0L, n - 1);
    const int v = o->values[static_cast<size_t>(i)];
    // Stored and applied before any reload, so the reopened screen reads the new value.
    profile().set(o->name, v);
    o->apply(v, false);
    // Every text of the screen follows a new language: the screen opens again.
    if (option == "language") engine()->reload_scene();
    set_text(text, Caption());
}

void ApplyStoredSettings() {
    QualitySetting::num = stored_quality();
    // The preset is set only for a stored, valid option: a stored 2 sets level 4, while a profile
    // without the key keeps the level the engine started with. The has() test is needed because 0
    // is a real option here (low).
    if (const int level = QualitySetting::LevelOf(QualitySetting::num); level >= 0 && profile().has(ProfileKey::quality))
        zk::QualitySettings::set_level(level, true);
    CameraShiye::juli = stored_distance();
    EffectCtrl::num = profile().get(ProfileKey::imageeffect);
    GrassBool::grasskaiguan = profile().get(ProfileKey::grassbool);
    trackbool::trackkaiguan = profile().get(ProfileKey::trackbool);
    apply_music(profile().get(ProfileKey::musicoff) == 0);
    // A key never stored (or erased by reset-all) brings its option back to the default.
    for (const Option& o : options()) o.apply(profile().get(o.name), true);
}

namespace {
// The variable exists for its initialiser, which registers the hook during static initialisation.
// The profile is not read then, only when the engine runs the hook.
[[maybe_unused]] const bool applied_at_start = [] {
    zk::Engine::add_first_scene_hook([](zk::Engine&) { ApplyStoredSettings(); });
    return true;
}();
} // namespace
