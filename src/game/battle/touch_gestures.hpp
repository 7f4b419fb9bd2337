#pragma once
// The gesture layer: a mouse source and a touch source (both PlatformController) turn
// pointer input into five callbacks (begin, move, scale, update, end); ControllerObject
// logs the moves and scales of its touch source.

#include "engine/core/component.hpp"
#include "engine/input/input.hpp"
#include "engine/math/math.hpp"

#include <functional>
#include <string>
#include <vector>

/// The five callback types of the gesture layer.
struct TouchCallback {
    using Begin = std::function<void()>;
    using Move = std::function<void(zk::Vec2)>;
    using Scale = std::function<void(float)>;
    using Update = std::function<void()>;
    using End = std::function<void()>;
};

class PlatformController : public zk::Component {
  public:
    TouchCallback::Begin beginCallback;
    TouchCallback::Move moveCallback;
    TouchCallback::Scale scaleCallback;
    TouchCallback::Update updateCallback;
    TouchCallback::End endCallback;

    /// Stores the five callbacks (each may be empty).
    virtual void Init(TouchCallback::Begin begin, TouchCallback::Move move,
                      TouchCallback::Scale scale, TouchCallback::Update update,
                      TouchCallback::End end);

  protected:
    void begin() const {
        if (beginCallback) beginCallback();
    }
    void move(const zk::Vec2& v) const {
        if (moveCallback) moveCallback(v);
    }
    void scale(float s) const {
        if (scaleCallback) scaleCallback(s);
    }
    void tick() const {
        if (updateCallback) updateCallback();
    }
    void end() const {
        if (endCallback) endCallback();
    }
};

/// Left button down: begin; up: end; while held: move with the mouse axes; the wheel: scale.
class MouseController : public PlatformController {
  public:
    /// Last wheel value.
    float scrollDistance = 0;
    bool mousePressStatus = false;

    void update() override;
};

/// One touch: begin, move (its change / rate), end. Two or more: scale by the change of
/// their spacing / rate while both move.
class TouchController : public PlatformController {
  public:
    /// Divisor of movements and spacing changes.
    float rate = 50;
    zk::Touch oneTouch, twoTouch;
    float lastScaleDistance = 0;
    float scaleDistance = 0;

    void update() override;
};

class ControllerObject : public zk::Component {
  public:
    /// The touch source it created.
    zk::Ref<PlatformController> controller;
    std::vector<std::string> textList;

    void awake() override;
    /// The logged gesture lines, each followed by "\n".
    std::string GetText() const;

  private:
    void append(const std::string& line);
};
