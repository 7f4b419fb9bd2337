#pragma once
// Draws the screen UI over the 3D picture with Dear ImGui (SDL2 + OpenGL3 backends):
// the UI widgets and the immediate-mode drawing pass of the frame. Text uses a
// CJK-capable font; glyphs are added to the atlas as new characters appear.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;
struct ImDrawList;
struct ImFont;

namespace zk {

class Engine;

class UiOverlay {
public:
    UiOverlay(SDL_Window* window, void* gl_context);
    ~UiOverlay();
    UiOverlay(const UiOverlay&) = delete;
    UiOverlay& operator=(const UiOverlay&) = delete;

    void process_event(const SDL_Event& e);

    /// Something that draws into the overlay every frame (the UI module registers its
    /// widgets and drawing pass here). Returns an id.
    using Painter = std::function<void(Engine&, UiOverlay&)>;
    /// One drawing of the overlay: by default every painter onto the window at its size.
    struct Pass {
        /// The picture's size in pixels, drawn into the bound framebuffer (0: the window's).
        int width = 0, height = 0;
        /// Only this painter (a second pass over the first one's picture).
        const Painter* only = nullptr;
    };
    /// Draws this frame's UI onto the back buffer.
    void draw(Engine& engine);
    void draw(Engine& engine, const Pass& pass);
    void shutdown();

    static int add_painter(Painter painter);
    static void remove_painter(int id);

    // --- drawing helpers for painters; pixels from the top left
    ImDrawList& draw_list();
    /// Text at a pixel size; characters missing from the atlas are added next frame.
    void text(float x, float y, std::string_view utf8, float size, unsigned rgba);
    /// A filled rectangle with rounded corners (radius in pixels).
    void fill_rect(float x, float y, float w, float h, unsigned rgba, float rounding = 0);
    /// The packed colour text() and fill_rect() take, from channels 0..1.
    static unsigned colour(float r, float g, float b, float a);
    /// Size of a text at a pixel size.
    void text_size(std::string_view utf8, float size, float& w, float& h);
    ImFont* font() const { return font_; }
    /// Path of the CJK font file in use (empty when none was found).
    const std::string& font_path() const { return font_path_; }

private:
    void build_font();
    void note_text(std::string_view utf8);

    struct Glyphs;
    std::unique_ptr<Glyphs> glyphs_;
    ImFont* font_ = nullptr;
    std::string font_path_;
    bool rebuild_ = false;
    bool alive_ = false;
};

} // namespace zk
