#pragma once
// The device and window utilities the scenes carry: the device report with the
// capability flag and the Escape-to-quit key (MobileCtrl), the borderless transparent
// window (TransparentWindow), the frame-rate display (ShowFps2), the periodic heap
// trim (GCcollect), the canvas that follows the screen's aspect (UguiAuto), the
// draggable panel (chuangkoutuodong), the removal of a stray canvas (xiaochucanvas) and
// the image that fades out (tupianxiaoshi).

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/device/device.hpp"
#include "engine/math/math.hpp"
#include "engine/render/material.hpp"
#include "engine/ui/pointer_events.hpp"

#include <cstdint>
#include <string>

namespace zk {
class Text;
class RectTransform;
class AudioSource;
class GameObject;
class Content;
} // namespace zk
class LocalizationManager;

/// The device report: the machine's facts, one line each after the heading, in a fixed
/// order with fixed Chinese labels (16 lines, joined by "\n").
std::string DeviceReport(const zk::DeviceInfo& device, const zk::GraphicsDeviceInfo& graphics);

class MobileCtrl : public zk::Component {
  public:
    /// Memory (MB) from which the device counts as capable of a battle.
    int systemMemorySize = 5632;
    /// Shows "高配置" on a capable device (otherwise keeps its scene text).
    zk::Ref<zk::Text> text;
    /// Receives the device report.
    zk::Ref<zk::Text> messageText;
    std::string info;
    /// Whether the device is capable (false at program start; the battle entry reads it).
    static bool MobilePeizhi;

    void start() override;
    /// Quits when Escape is released (unless an open panel took it: Escape closes that).
    void update() override;

  private:
    /// Whether the Escape held went down with no panel to close.
    bool quit_on_escape_ = true;
};

/// Makes the game window a borderless sheet whose transparent pixels show the desktop.
/// Windows: the window style and the frame extension of the desktop window manager.
/// Linux: SDL's borderless window; see-through when the window was opened with an
/// alpha channel (the start scene carries this component, or `play --transparent-window`)
/// and the desktop composites windows; otherwise opaque, and one log line says why.
class TransparentWindow : public zk::Component {
  public:
    /// The copy that decides which pixels become transparent: every pixel of a camera's
    /// picture within 2/255 of the material's colour in each channel (black unless the
    /// content says otherwise) shows the desktop, every other pixel is opaque.
    zk::Material m_Material = black_key();
    static constexpr int GWL_STYLE = -16;
    static constexpr uint32_t WS_POPUP = 0x80000000u;
    static constexpr uint32_t WS_VISIBLE = 0x10000000u;
    struct MARGINS {
        int cxLeftWidth = 0;
        int cxRightWidth = 0;
        int cyTopHeight = 0;
        int cyBottomHeight = 0;
    };
    /// What start achieved: "borderless+transparent" (see-through), "borderless" (opaque),
    /// "none" (no window).
    std::string result;

    void start() override;
    /// The copy through the material runs while the component is enabled.
    void on_enable() override;
    void on_disable() override;

  private:
    static zk::Material black_key();
    /// Puts the material's key on the window's copy (or takes it off).
    void apply_key(bool on);
    bool see_through_ = false;
};

/// Whether the scene `scene` of `content` carries a TransparentWindow (on any object, in
/// any template it places): the window must be opened with an alpha channel before the
/// scene loads for it to be see-through. False for an unknown or unreadable scene.
bool SceneCarriesTransparentWindow(const zk::Content& content, const std::string& scene);

class ShowFps2 : public zk::Component {
  public:
    /// The legacy screen text object "FPS Display", made at the first update.
    zk::Ref<zk::GameObject> gui;
    zk::Ref<zk::Text> spdText;
    float updateInterval = 1;
    double lastInterval = 0;
    int frames = 0;
    /// The stored setting "showfps" (profile key, int 0/1): off leaves `spdText` empty.
    /// Read when the component starts; F3 switches it and stores it.
    static bool show;

    void start() override;
    void update() override;
    void on_disable() override;

  private:
    bool running_ = false;
};

/// Every 50th frame returns the heap's free memory to the system (a full collection
/// of what a garbage-collected runtime would hold).
class GCcollect : public zk::Component {
  public:
    /// Collections made so far (read by tests and the harness).
    int collections = 0;
    void update() override;
};

class UguiAuto : public zk::Component {
  public:
    float width = 800;
    float height = 600;
    /// The canvas scaler's width-or-height match for a screen: 0 (match the width)
    /// when the screen is narrower than the design, else 1 (match the height).
    static float MatchFor(float screen_width, float screen_height, float width, float height);
    void start() override;
};

class chuangkoutuodong : public zk::Component,
                         public zk::PointerDownHandler,
                         public zk::DragHandler {
  public:
    zk::Ref<zk::RectTransform> targetObject;
    zk::Ref<zk::RectTransform> parentRectTransform;
    zk::Ref<zk::RectTransform> targetRectTransform;
    zk::Vec2 Local_Pointer_Position{0, 0};
    zk::Vec3 Panel_Local_Position{0, 0, 0};

    void awake() override;
    void on_pointer_down(const zk::PointerEvent& e) override;
    void on_drag(const zk::PointerEvent& e) override;
};

class xiaochucanvas : public zk::Component {
  public:
    zk::Ref<zk::GameObject> canvas;
    void start() override;
};

class tupianxiaoshi : public zk::Component {
  public:
    zk::Ref<zk::AudioSource> jingche;
    /// Sprite names of the Chinese and the English image.
    std::string blackScreen;
    std::string blackScreen_en;
    float fadeOutTime = 2;
    float fadeOutTimer = 0;
    LocalizationManager* lomg = nullptr;

    void start() override;
    void update() override;
    void on_gui() override;
};
