/*
 * Runs ImGui as a drawing layer over the game's GL output. The constructor sets up the context,
 * the backends and the font; each draw opens a frame, lets painters add text and shapes through
 * the helpers here, and renders the result. Text is also scanned for characters the font atlas
 * lacks, and these are added before the next frame begins, so a new character can be missing for
 * one frame.
 */
#include "engine/render/ui_overlay.hpp"

#include "engine/core/engine.hpp"

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace zk {

namespace {
// Shared by all overlays and independent of their lifetime. The map is sorted by id, so painters
// run in the order they were added.
std::map<int, UiOverlay::Painter>& painters() {
    static std::map<int, UiOverlay::Painter> p;
    return p;
}

/// Decodes UTF-8, skipping malformed bytes.
template <class F> void for_each_codepoint(std::string_view s, F&& f) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        unsigned cp = 0;
        size_t n = 0;
        // The lead byte gives the length and the first bits, and each further byte adds six. E2 82
        // AC starts with 2, becomes 0x82 and ends as 0x20AC.
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1f, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0f, n = 3;
        else if ((c >> 3) == 30) cp = c & 0x07, n = 4;
        else {
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text is dropped, which keeps the loop below inside
        // the string.
        if (i + n > s.size()) break;
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        f(cp);
        i += n;
    }
}

const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
} // namespace

struct UiOverlay::Glyphs {
    std::set<ImWchar> extra;
    // ImGui keeps a pointer to these ranges until the atlas is built, so they live here and not in
    // a local variable.
    ImVector<ImWchar> ranges;
};

int UiOverlay::add_painter(Painter painter) {
    // Ids start at 1 and are not reused, so a stale id cannot remove a newer painter.
    static int next = 1;
    painters()[next] = std::move(painter);
    return next++;
}

void UiOverlay::remove_painter(int id) { painters().erase(id); }

UiOverlay::UiOverlay(SDL_Window* window, void* gl_context) : glyphs_(std::make_unique<Glyphs>()) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window, gl_context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    alive_ = true;
    build_font();
}

UiOverlay::~UiOverlay() { shutdown(); }

// The flag makes a second call harmless, so the destructor may follow an explicit shutdown. The
// backends go first because they need the context.
void UiOverlay::shutdown() {
    if (!alive_) return;
    alive_ = false;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void UiOverlay::build_font() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder b;
    b.AddRanges(io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
    for (ImWchar c : glyphs_->extra) b.AddChar(c);
    // BuildRanges appends, so the old list has to be emptied first.
    glyphs_->ranges.clear();
    b.BuildRanges(&glyphs_->ranges);
    font_ = nullptr;
    // The first font that exists and loads wins; if none does, ImGui's built-in font takes over.
    for (const char* path : kFontCandidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        ImFontConfig cfg;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        font_ = io.Fonts->AddFontFromFileTTF(path, 24.0f, &cfg, glyphs_->ranges.Data);
        if (font_) {
            font_path_ = path;
            break;
        }
    }
    if (!font_) font_ = io.Fonts->AddFontDefault();
    io.Fonts->Build();
}

void UiOverlay::process_event(const SDL_Event& e) {
    if (alive_) ImGui_ImplSDL2_ProcessEvent(&e);
}

void UiOverlay::note_text(std::string_view utf8) {
    if (!font_) return;
    for_each_codepoint(utf8, [&](unsigned cp) {
        // Control characters have no glyph, and code points above 0xffff do not fit a 16-bit
        // ImWchar.
        if (cp < 0x20 || cp > 0xffff) return;
        const auto c = static_cast<ImWchar>(cp);
        // A character the font file itself lacks would still be missing after a rebuild;
        // remembering it here stops the atlas from being rebuilt every frame.
        if (glyphs_->extra.count(c)) return;
        if (font_->FindGlyphNoFallback(c)) return;
        glyphs_->extra.insert(c);
        rebuild_ = true;
    });
}

ImDrawList& UiOverlay::draw_list() { return *ImGui::GetForegroundDrawList(); }

void UiOverlay::text(float x, float y, std::string_view utf8, float size, unsigned rgba) {
    note_text(utf8);
    draw_list().AddText(font_, size, ImVec2(x, y), rgba, utf8.data(), utf8.data() + utf8.size());
}

void UiOverlay::fill_rect(float x, float y, float w, float h, unsigned rgba, float rounding) {
    draw_list().AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), rgba, rounding);
}

unsigned UiOverlay::colour(float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return IM_COL32(byte(r), byte(g), byte(b), byte(a));
}

void UiOverlay::text_size(std::string_view utf8, float size, float& w, float& h) {
    const ImVec2 s = font_->CalcTextSizeA(size, 1e9f, 0, utf8.data(), utf8.data() + utf8.size());
    w = s.x;
    h = s.y;
}

void UiOverlay::draw(Engine& engine) { draw(engine, Pass{}); }

void UiOverlay::draw(Engine& engine, const Pass& pass) {
    if (!alive_) return;
    // Done before NewFrame, since the atlas must not change while a frame is open. The GL texture
    // is dropped and made again to match.
    if (rebuild_) {
        // New characters showed up last frame: rebuild the atlas with them.
        rebuild_ = false;
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        build_font();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    // Two passes in one window frame come a few microseconds apart; ImGui wants time to pass.
    io.DeltaTime = std::max(io.DeltaTime, 1e-5f);
    // Has to follow the SDL backend's NewFrame, which writes the window's size into the same
    // fields, and precede ImGui::NewFrame, which reads them.
    if (pass.width > 0 && pass.height > 0) {
        io.DisplaySize = ImVec2(static_cast<float>(pass.width), static_cast<float>(pass.height));
        io.DisplayFramebufferScale = ImVec2(1, 1);
    }
    ImGui::NewFrame();
    // A pass with its own painter runs that one alone and skips the registered ones.
    if (pass.only) (*pass.only)(engine, *this);
    else
        for (auto& [id, p] : painters()) p(engine, *this);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace zk
