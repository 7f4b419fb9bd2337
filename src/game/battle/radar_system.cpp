/*
 * Places a square on the screen and draws tagged objects into it as markers around a centre
 * object, then a background and a compass. update() settles the square's corner, its side and the
 * HUD scale, either from an active HUD widget or from a screen alignment. on_gui() reads those
 * values, so it relies on update() having run. For each tag it hands the found objects to
 * DrawNav(), which filters them and places them through ConvertToNavPosition().
 */
#include "game/battle/radar_system.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/rect_transform.hpp"

// UiScale is not registered because update() sets it anew on every call.
ZK_REFLECT(RadarSystem, zk::Component) {
    t.field("inposition", &RadarSystem::inposition).field("Size", &RadarSystem::Size);
    t.field("Distance", &RadarSystem::Distance).field("Alpha", &RadarSystem::Alpha);
    t.field("Navtexture", &RadarSystem::Navtexture).field("EnemyTag", &RadarSystem::EnemyTag);
    t.field("NavCompass", &RadarSystem::NavCompass).field("NavBG", &RadarSystem::NavBG);
    t.field("PositionOffset", &RadarSystem::PositionOffset).field("Scale", &RadarSystem::Scale);
    t.field("PositionAlignment", &RadarSystem::PositionAlignment)
        .field("MapRotation", &RadarSystem::MapRotation);
    t.field("Player", &RadarSystem::Player).field("Show", &RadarSystem::Show);
    t.field("ColorMult", &RadarSystem::ColorMult).field("list", &RadarSystem::list);
    t.field("Frame", &RadarSystem::Frame);
}

namespace {
/// Pixel size of an image; zero when it cannot be loaded.
zk::Vec2 image_size(const std::string& name) {
    std::string error;
    auto tex = zk::load_texture(name, error);
    return tex ? zk::Vec2(static_cast<float>(tex->width), static_cast<float>(tex->height))
               : zk::Vec2(0);
}
} // namespace

void RadarSystem::update() {
    if (!Player) Player = &game_object();
    // ConvertToNavPosition() divides by Scale: zero would break the division and a negative value
    // would mirror the map.
    if (Scale <= 0) Scale = 1;
    const float w = static_cast<float>(zk::Screen::width());
    const float h = static_cast<float>(zk::Screen::height());
    const float half_w = static_cast<float>(zk::Screen::width() / 2);
    if (const zk::RectTransform* frame = Frame.get();
        frame && frame->game_object().active_in_hierarchy()) {
        const zk::Rect r = frame->screen_rect(); // pixels from the bottom left
        const float margin = std::round(r.width * 0.02f);
        // A widget 200 pixels wide has a margin of 4 and leaves a side of 192; the lower bound
        // keeps the side positive for a collapsed widget.
        Size = std::max(1.0f, r.width - 2 * margin);
        // Flips the widget's top edge to pixels from the top: with h 720, r.y 500 and height 200
        // it lies at 20, plus the margin.
        inposition = {r.x + margin, h - (r.y + r.height) + margin};
        const float units = frame->size().x;
        // A widget 200 units wide that covers 400 pixels gives 2; one without width falls back to
        // 1.
        UiScale = units > 0 ? r.width / units : 1;
        return;
    }
    UiScale = 1;
    zk::Vec2 corner;
    switch (PositionAlignment) {
    case Alignment::None:
        // The offset counts from the screen's top left, as it does for LeftTop.
        inposition = PositionOffset;
        return;
    case Alignment::LeftTop:
        corner = {0, 0};
        break;
    case Alignment::RightTop:
        corner = {w - Size, 0};
        break;
    case Alignment::LeftBot:
        corner = {0, h - Size};
        break;
    case Alignment::RightBot:
        corner = {w - Size, h - Size};
        break;
    case Alignment::MiddleTop:
        corner = {half_w - Size / 2, Size};
        break;
    case Alignment::MiddleBot:
        corner = {half_w - Size / 2, h - Size};
        break;
    default:
        return; // other values leave the square where it was
    }
    inposition = corner + PositionOffset;
}

zk::Vec2 RadarSystem::ConvertToNavPosition(const zk::Vec3& pos) const {
    const zk::Vec3 p = Player ? Player->transform().position() : zk::Vec3(0);
    // World units per screen pixel: `Scale` per HUD unit.
    const float per_pixel = Scale / UiScale;
    // The player lands in the middle of the square. Screen y grows downward, so z is subtracted
    // and larger z lies higher. With Scale 1 and UiScale 2, a point 50 units along x is drawn 100
    // pixels right of the centre.
    return {inposition.x + ((pos.x - p.x) + Size * per_pixel * 0.5f) / per_pixel,
            inposition.y + (Size * per_pixel * 0.5f - (pos.z - p.z)) / per_pixel};
}

void RadarSystem::DrawNav(const std::vector<zk::GameObject*>& objects, const std::string& image) {
    const zk::Vec2 centre = inposition + zk::Vec2(Size / 2, Size / 2);
    const zk::Vec3 p = Player ? Player->transform().position() : zk::Vec3(0);
    const zk::Vec2 size = image_size(image) * UiScale;
    const float shrink = std::max(Scale, 1.0f);
    for (zk::GameObject* go : objects) {
        // The distance is three-dimensional, so height counts too. The reach grows with Scale:
        // Distance 100 at Scale 2 covers 200 units, still 100 pixels at UiScale 1.
        if (zk::distance(go->transform().position(), p) > Distance * Scale) continue;
        const zk::Vec2 s = ConvertToNavPosition(go->transform().position());
        // Integer halving of the marker width, as the square's fit test counts it.
        const float half_marker = static_cast<float>(static_cast<int>(size.x) / 2);
        // Tests against the circle inscribed in the square, so a marker that passes stays inside
        // when the map is rotated. With Size 400 and a marker 16 wide, centres 192 pixels out or
        // farther are skipped.
        if (glm::length(s - centre) + half_marker >= Size / 2) continue;
        // Zooming out shrinks markers, 16 pixels to 8 at Scale 2, but a Scale below 1 does not
        // enlarge them.
        const zk::Vec2 drawn = size / shrink;
        zk::gui::draw_texture({s.x - drawn.x / 2, s.y - drawn.y / 2, drawn.x, drawn.y}, image);
    }
}

void RadarSystem::on_gui() {
    if (!Show) return;
    zk::gui::set_color({ColorMult.r, ColorMult.g, ColorMult.b, Alpha});
    const zk::Vec2 centre = inposition + zk::Vec2(Size / 2, Size / 2);
    const float yaw = transform().euler_angles().y;
    if (MapRotation) zk::gui::rotate_around_pivot(-yaw, centre);
    // Tags and images pair up by index; a tag without an image of its own is not drawn.
    for (size_t i = 0; i < EnemyTag.size(); ++i)
        if (i < Navtexture.size()) DrawNav(engine()->find_all_with_tag(EnemyTag[i]), Navtexture[i]);
    if (!NavBG.empty()) zk::gui::draw_texture({inposition.x, inposition.y, Size, Size}, NavBG);
    // Always turned back by the heading: with MapRotation the compass stays upright and
    // the map turns; without it the map stays north-up and the compass turns.
    zk::gui::rotate_around_pivot(yaw, centre);
    if (!NavCompass.empty()) {
        const zk::Vec2 size = image_size(NavCompass) * UiScale;
        zk::gui::draw_texture({centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y},
                              NavCompass);
    }
}
