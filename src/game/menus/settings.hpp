#pragma once
// The settings screen's options and the appliers that carry them into a battle.
//
// Each option keeps its value in a run-wide static and writes it to the profile the
// moment it changes. ApplyStoredSettings() reads every stored option when a run starts
// (the engine's first scene), so a battle entered before the settings screen has been
// opened already plays with the player's settings. A key never stored keeps the option's
// default: view distance 300, graphics quality as the engine starts (middle), no picture
// effect, grass off, track marks shown, music on.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

#include <string>

namespace zk {
class AudioSource;
class Button;
class Engine;
class GameObject;
class Text;
} // namespace zk
class LocalizationManager;

/// Graphics quality: 0 low, 1 middle, 2 high, through the engine's quality presets 1, 3, 4.
class QualitySetting : public zk::Component {
  public:
    zk::Ref<zk::Button> Low, Normal, High;
    zk::Ref<zk::Text> Quality;
    LocalizationManager* lomg = nullptr;
    /// The run's quality option. Shell marks are made only when it is not 0.
    static int num;

    void start() override;
    /// Applies option `n` (0, 1, 2): engine level, caption, `num`; other values change nothing.
    void Set(int n);
    /// The engine's quality level of option `n`, or -1.
    static int LevelOf(int n);
};

/// View distance in world units (100, 300, 800): the battle camera's far clip.
class CameraShiye : public zk::Component {
  public:
    zk::Ref<zk::Text> text;
    zk::Ref<zk::Button> low, middle, high;
    static int juli;

    void start() override;
    void update() override;
    void Set(int distance);
};

/// Picture style: 0 bright (no effect), 1 movie (colour curves), 2 realistic (tone mapping).
class EffectCtrl : public zk::Component {
  public:
    zk::Ref<zk::Button> xianyan, dianying, xieshi;
    zk::Ref<zk::Text> text;
    LocalizationManager* lomg = nullptr;
    static int num;

    void start() override;
    void Set(int n);
    void ShowCaption();
};

/// Grass: 1 "开" (drawn), 0 "关" (not drawn).
class GrassBool : public zk::Component {
  public:
    zk::Ref<zk::Text> text;
    zk::Ref<zk::GameObject> grasscontroller;
    bool kaiguan = false;
    LocalizationManager* lomg = nullptr;
    static int grasskaiguan;

    void start() override;
    void Toggle();
    void ShowCaption();
};

/// Track marks: 1 "开", 0 "关" (captions in Chinese in both languages).
class trackbool : public zk::Component {
  public:
    /// Profile key of the setting.
    static constexpr const char* kKey = "trackbool";
    zk::Ref<zk::Text> text;
    zk::Ref<zk::GameObject> trackcontroller;
    bool kaiguan = false;
    /// The run's value.
    static int trackkaiguan;

    void start() override;
    void Toggle();
};

/// The music switch: plays or stops the screen's music, and with it the music of the menus
/// and battles; stored at once (profile "musicoff"), like the other options.
class music : public zk::Component {
  public:
    bool kaiguan = true;
    zk::Ref<zk::GameObject> musicBtn;
    zk::Ref<zk::AudioSource> Music;
    zk::Ref<zk::Text> btnText;
    /// Whether music plays in this run (menus and battles follow it).
    static bool playing;

    void start() override;
    void Toggle();
};

/// In a battle: draws the terrain's trees and grass only when the grass option is on.
class grassCotrl : public zk::Component {
  public:
    void start() override;
};

/// In a battle: switches on the picture style's effect on the object "TankCamera 2"
/// (or the main camera when the scene has no such object).
class imageEffectBool : public zk::Component {
  public:
    void start() override;
};

/// A desktop option with "<" and ">" buttons and a caption: "fullscreen", "resolution",
/// "mousesens", "inverty", "mastervolume", "effectsvolume", "language", "uiscale".
class DesktopSetting : public zk::Component {
  public:
    std::string option;
    zk::Ref<zk::Text> text;
    zk::Ref<zk::Button> prev, next;

    void start() override;
    /// Steps the option's value by `d` choices (clamped), applies and saves it.
    void Step(int d);
    /// The caption of the current value.
    std::string Caption() const;
};

/// Reads every stored option into the run's statics and applies it to the engine
/// (quality level, window, mouse, volumes, language, display scale).
void ApplyStoredSettings();
