/*
 * Simulates the life of adverts inside the process. A request marks an ad as loading and attaches
 * a subsystem that counts loads down at the end of each frame and fires the loaded or failed
 * event. Ads enter a shared registry on construction, which both the countdown and the banner
 * drawing walk. A full-screen ad opens only when it is loaded and the single showing slot is free,
 * and closing it empties the slot before its handlers run. An overlay component draws from this
 * same state.
 */
#include "game/online/ad_sdk.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/gui.hpp"

#include <algorithm>
#include <vector>

namespace adsdk {

float Settings::LoadDelay = 1.0f;
bool Settings::FailLoads = false;
std::string Settings::FailureMessage = "No fill";
int Settings::Shown = 0;
std::string Settings::Provider = "none";

ZK_STATIC("AdSdk.LoadDelay", &Settings::LoadDelay);
ZK_STATIC("AdSdk.FailLoads", &Settings::FailLoads);
ZK_STATIC("AdSdk.FailureMessage", &Settings::FailureMessage);
ZK_STATIC("AdSdk.Shown", &Settings::Shown);
ZK_STATIC("AdSdk.Provider", &Settings::Provider);

namespace {
// Never freed: ads may outlive engines and die during static destruction.
std::vector<Ad*>& registry() {
    static auto* ads = new std::vector<Ad*>;
    return *ads;
}
// Not owned. Destroy and the destructor both clear it, so the slot does not keep pointing at an ad
// that is gone.
Ad* showing_ = nullptr;

// Calling an empty std::function throws, so events without a handler are skipped here.
template <class F, class... A> void fire(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}
} // namespace

Ad::Ad(std::string unit_id) : unit_id_(std::move(unit_id)) {
    registry().push_back(this);
}

Ad::~Ad() {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    if (showing_ == this) showing_ = nullptr;
}

void Ad::LoadAd(const AdRequest&) {
    // Destroy is final: a destroyed ad ignores later load requests.
    if (destroyed_) return;
    // Also restarts an ad that is already loaded, which then cannot be shown until the new load
    // completes.
    state_ = LoadState::Loading;
    remaining_ = std::max(0.0f, Settings::LoadDelay);
    // The outcome is fixed at the request, so changing the setting affects later loads only. The
    // failure message, in contrast, is read when the load ends.
    will_fail_ = Settings::FailLoads;
    // Without a provider every request is answered "no fill": nothing loads, nothing draws.
    no_fill_ = Settings::Provider != "test";
    if (no_fill_) {
        will_fail_ = true;
        zk::log("ads: " + unit_id_ + " requested; no advertising provider, so no fill");
    }
    if (zk::Engine* e = zk::Engine::current_or_null()) attach(*e);
}

void Ad::Destroy() {
    destroyed_ = true;
    state_ = LoadState::Idle;
    // An open ad that is destroyed leaves the screen without a closed event.
    if (showing_ == this) showing_ = nullptr;
}

void Ad::advance(float dt) {
    if (destroyed_ || state_ != LoadState::Loading) return;
    // With a delay of 1 s and frames of 0.4 s the rest goes 0.6, 0.2, -0.2, so the load ends on
    // the third frame. Even a delay of 0 waits for the next advance, so handlers do not run inside
    // the request itself.
    remaining_ -= dt;
    if (remaining_ > 0) return;
    if (will_fail_) {
        // The state changes before the event fires, so a handler sees the result and may start a
        // new load that is not overwritten afterwards.
        state_ = LoadState::Failed;
        fire(OnAdFailedToLoad, no_fill_ ? std::string("No fill") : Settings::FailureMessage);
    } else {
        state_ = LoadState::Loaded;
        fire(OnAdLoaded);
    }
}

void Ad::advance_all(float dt) {
    // A handler may start or destroy loads; walk a copy.
    const std::vector<Ad*> ads = registry();
    // An earlier handler may have freed an ad in the copy, so each pointer is looked up in the
    // live registry before it is used.
    for (Ad* a : ads)
        if (std::find(registry().begin(), registry().end(), a) != registry().end()) a->advance(dt);
}

BannerView::BannerView(std::string unit_id, AdSize, AdPosition) : Ad(std::move(unit_id)) {}

zk::Rect BannerView::placement(int screen_width, int screen_height) {
    const float h = screen_height <= 400 ? 32.0f : screen_height <= 720 ? 50.0f : 90.0f;
    // On a 1280 by 720 screen this gives a strip 50 high whose top lies at 670.
    return {0, static_cast<float>(screen_height) - h, static_cast<float>(screen_width), h};
}

void InterstitialAd::Show() {
    if (!IsLoaded() || showing_) return;
    // Showing uses up the load, so opening the same ad again takes another request. The slot and
    // the counter are set before the event, so its handler already finds the ad open.
    consume();
    showing_ = this;
    ++Settings::Shown;
    fire(OnAdOpening);
}

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
    // Never deleted, so pointers to it stay valid even for objects destroyed late in the shutdown.
    static auto* video = new RewardBasedVideoAd;
    return *video;
}

void RewardBasedVideoAd::LoadAd(const AdRequest& request, const std::string& unit_id) {
    // Set first, because the base method logs the unit's name.
    set_unit(unit_id);
    Ad::LoadAd(request);
}

void RewardBasedVideoAd::Show() {
    if (!IsLoaded() || showing_) return;
    consume();
    showing_ = this;
    ++Settings::Shown;
    fire(OnAdOpening);
    fire(OnAdStarted);
}

Ad* showing() {
    return showing_;
}

void close_showing() {
    Ad* ad = showing_;
    if (!ad) return;
    // Emptied before the handlers run, so one of them may open another ad, and a nested call finds
    // nothing to close.
    showing_ = nullptr;
    if (auto* video = dynamic_cast<RewardBasedVideoAd*>(ad))
        fire(video->OnAdRewarded, Reward{10, "coins"});
    fire(ad->OnAdClosed);
}

bool any_banner_visible() {
    for (Ad* a : registry())
        if (auto* b = dynamic_cast<BannerView*>(a); b && b->visible()) return true;
    return false;
}

void draw_overlay() {
    const int w = zk::Screen::width(), h = zk::Screen::height();
    zk::GuiStyle centred;
    centred.alignment = zk::TextAnchor::MiddleCenter;
    for (Ad* a : registry()) {
        auto* banner = dynamic_cast<BannerView*>(a);
        if (!banner || !banner->visible()) continue;
        const zk::Rect r = BannerView::placement(w, h);
        zk::gui::set_color({0.95f, 0.95f, 0.9f, 1});
        zk::gui::draw_texture(r, "");
        centred.text_color = {0.1f, 0.1f, 0.1f, 1};
        zk::gui::label(r, "Test ad (banner) " + banner->unit_id(), centred);
    }
    // Drawn after the banners, so the full-screen ad covers them.
    if (Ad* ad = showing_) {
        const zk::Rect screen{0, 0, static_cast<float>(w), static_cast<float>(h)};
        zk::gui::set_color({0.05f, 0.05f, 0.1f, 0.92f});
        zk::gui::draw_texture(screen, "");
        zk::gui::set_color(zk::Color::white());
        centred.text_color = zk::Color::white();
        centred.font_size = 28;
        const bool video = dynamic_cast<RewardBasedVideoAd*>(ad) != nullptr;
        zk::gui::label(
            screen,
            std::string(video ? "Test ad (rewarded video) " : "Test ad (interstitial) ") +
                ad->unit_id(),
            centred);
        // Closing runs the ad's handlers within the drawing pass. The registry walk is over by
        // then and the ad is not used afterwards, so handlers may add or remove ads.
        if (zk::gui::button({static_cast<float>(w) - 140, 20, 120, 40}, "Close ad"))
            close_showing();
    }
    // Restores the tint, which would otherwise colour whatever is drawn next.
    zk::gui::set_color(zk::Color::white());
}

namespace {

/// Draws the SDK's ads. One per scene, made after the scene's own objects so that its
/// drawing-pass calls come last and the ads lie on top.
class AdOverlay : public zk::Component {
  public:
    void on_gui() override { draw_overlay(); }
};

/// Advances loads by each frame's real time and keeps the overlay object alive.
class AdDriver : public zk::Subsystem {
  public:
    explicit AdDriver(zk::Engine&) {}
    void scene_loaded(zk::Engine& engine, const nlohmann::json&) override { make_overlay(engine); }
    void frame_end(zk::Engine& engine) override {
        Ad::advance_all(engine.time.unscaled_delta_time);
        // Covers a driver attached after its scene was loaded, and an overlay object destroyed in
        // between.
        if (!overlay_) make_overlay(engine);
    }

  private:
    void make_overlay(zk::Engine& engine) {
        zk::GameObject& go = engine.create_object("AdOverlay");
        go.add_component<AdOverlay>();
        overlay_ = &go;
    }
    zk::Ref<zk::GameObject> overlay_;
};

} // namespace

void attach(zk::Engine& engine) {
    engine.subsystem<AdDriver>();
}

} // namespace adsdk

ZK_REFLECT_NAMED(adsdk::AdOverlay, zk::Component, "AdOverlay") {}
