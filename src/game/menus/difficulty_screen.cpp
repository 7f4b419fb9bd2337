/*
 * Draws the screen that sets the AI level and a percentage for each custom factor. start copies
 * the stored settings into Level and Percent, on_gui draws from those copies, and a press goes
 * through Choose, Step or Reset, which update both the store and the copies. Percent runs parallel
 * to Fields(), so a row number means the same factor in both. DifficultyCaption puts the stored
 * level's name into a text.
 */
#include "game/menus/difficulty_screen.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/store/profile_store.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/gui.hpp"
#include "game/ai/ai_difficulty.hpp"
#include "game/menus/localization_manager.hpp"

#include <algorithm>
#include <cstdio>

ZK_REFLECT(DifficultyScreen, zk::Component) {
    t.field("Level", &DifficultyScreen::Level).field("Percent", &DifficultyScreen::Percent);
    t.field("BackScene", &DifficultyScreen::BackScene);
}
ZK_REFLECT(DifficultyCaption, zk::Component) { t.field("text", &DifficultyCaption::text); }

namespace {

bool chinese() { return shows_chinese(LocalizationManager::GetSingleton()); }

// The wording of one factor in both languages; `field` must equal the name in Fields(), and the
// short forms label the - and + buttons.
struct Caption {
    const char* field;
    const char* english;
    const char* chinese;
    const char* english_short;
    const char* chinese_short;
};

// What each number does, as a player reads it. A larger factor makes the number larger.
constexpr Caption kCaptions[] = {
    {"FiringSpread", "Aim scatter", "射击散布", "Scatter", "散布"},
    {"FireDistance", "Sight and firing range", "视野与射程", "Range", "射程"},
    {"FiringDelay", "Pause between bursts", "连射间隔", "Pause", "间隔"},
    {"FiringDurationMax", "Longest burst", "最长连射", "Burst", "连射"},
    {"PatrolDurationMax", "Manoeuvre before a new target", "换目标前机动", "Manoeuvre", "机动"},
    {"enemySearchRange", "Sight range (light tanks)", "轻型坦克视野", "Search", "搜索"},
    {"AICoreTimerInterval", "Reaction time (light tanks)", "轻型坦克反应时间", "Reaction", "反应"},
};

// Null for a field without an entry; on_gui then shows the field's own name.
const Caption* caption_of(const std::string& field) {
    for (const Caption& c : kCaptions)
        if (field == c.field) return &c;
    return nullptr;
}

// FiringDelay is stored as AICustom_FiringDelay. With another prefix, saved percentages would no
// longer be found and would read as 100.
std::string key_of(const std::string& field) { return "AICustom_" + field; }

} // namespace

const std::vector<int>& DifficultyScreen::Steps() {
    // Must stay in ascending order, because Step takes the last entry that is not above the
    // current value.
    static const std::vector<int> s{25, 50, 75, 100, 125, 150, 200, 300, 500};
    return s;
}

const std::vector<std::string>& DifficultyScreen::Fields() {
    // Built once, TankAI's fields before AITank's, so row numbers hold for the whole run. `at`
    // throws if either type is missing from the table.
    static const std::vector<std::string> f = [] {
        std::vector<std::string> out;
        for (const char* type : {"TankAI", "AITank"})
            for (const std::string& field : AIDifficulty::Scalable().at(type)) out.push_back(field);
        return out;
    }();
    return f;
}

void DifficultyScreen::start() { Read(); }

void DifficultyScreen::Read() {
    Level = AIDifficulty::Setting();
    // Reset calls Read again, so old rows must go first or the list would grow and lose its match
    // with Fields().
    Percent.clear();
    for (const std::string& field : Fields()) {
        const std::string key = key_of(field);
        Percent.push_back(zk::profile_store().has(key) ? zk::profile_store().get(key) : 100);
    }
}

bool DifficultyScreen::Choose(const std::string& level) {
    // Level changes only after a successful save, so the marked level stays the stored one.
    if (!AIDifficulty::SaveSetting(level)) return false;
    Level = level;
    return true;
}

void DifficultyScreen::Step(size_t row, int by) {
    // Both sizes are tested because Percent is a public field that stays empty until Read has run.
    if (row >= Fields().size() || row >= Percent.size()) return;
    const auto& steps = Steps();
    // The step the value stands on, or the nearest below it (a value set elsewhere).
    long at = 0;
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i] <= Percent[row]) at = static_cast<long>(i);
    if (by > 0 && steps[static_cast<size_t>(at)] < Percent[row]) --by; // already past its step
    // 100 stands at index 3, so one step up gives 125. The clamp holds the ends: 500 stays 500 and
    // 25 stays 25.
    at = std::clamp(at + by, 0L, static_cast<long>(steps.size()) - 1);
    Percent[row] = steps[static_cast<size_t>(at)];
    zk::profile_store().set(key_of(Fields()[row]), Percent[row]);
    // Runs even when the clamp left the number as it was, so pressing + at 500 still selects
    // custom.
    Choose("custom");
}

void DifficultyScreen::Reset() {
    // The keys are removed rather than set to 100; Read then fills in 100 for each. The chosen
    // level is not changed.
    for (const std::string& field : Fields()) zk::profile_store().remove(key_of(field));
    Read();
}

void DifficultyScreen::on_gui() {
    const bool zh = chinese();
    const float w = static_cast<float>(zk::Screen::width());
    // Centres a 900-wide column with a left margin of at least 20: a width of 1920 gives 510, a
    // width of 800 gives 20.
    const float x = std::max(20.0f, (w - 900) / 2);
    zk::GuiStyle title;
    title.font_size = 34;
    zk::gui::label({x, 30, 900, 50}, zh ? "AI 难度" : "AI difficulty", title);
    zk::GuiStyle text;
    text.font_size = 20;
    text.alignment = zk::TextAnchor::MiddleLeft;
    zk::GuiStyle small = text;
    small.font_size = 16;

    // The level: one of four, the chosen one marked.
    const auto& levels = AIDifficulty::Levels();
    std::vector<std::string> texts;
    // Entry 1 is marked when Level matches none of the known levels.
    int chosen = 1;
    for (size_t i = 0; i < levels.size(); ++i) {
        texts.push_back(DifficultyCaption::NameOf(levels[i]));
        if (levels[i] == Level) chosen = static_cast<int>(i);
    }
    zk::gui::label({x, 96, 200, 44}, zh ? "难度" : "Level", text);
    const int picked = zk::gui::selection_grid({x + 200, 96, 600, 44}, chosen, texts, 4);
    // Only a changed pick is saved; without that test every drawing pass would write the setting.
    if (picked != chosen && picked >= 0 && picked < static_cast<int>(levels.size())) Choose(levels[static_cast<size_t>(picked)]);
    zk::gui::label({x, 146, 900, 30},
                   zh ? "简单、普通、困难使用游戏自带的数值；自定义使用下面的倍数（改动任一项即选择自定义）。"
                      : "Easy, normal and hard use the game's own factors; custom uses these (changing one chooses custom).",
                   small);

    // The custom factors.
    for (size_t i = 0; i < Fields().size() && i < Percent.size(); ++i) {
        const Caption* c = caption_of(Fields()[i]);
        const float y = 190 + 50.0f * static_cast<float>(i);
        const std::string name = c ? (zh ? c->chinese : c->english) : Fields()[i];
        const std::string brief = c ? (zh ? c->chinese_short : c->english_short) : Fields()[i];
        zk::gui::label({x, y, 480, 44}, name, text);
        // This press changes Percent[i] before the value is drawn, so the new number shows in the
        // same pass; a + press shows in the next one.
        if (zk::gui::button({x + 500, y + 2, 130, 40}, brief + " -")) Step(i, -1);
        char value[16];
        // The longest int takes 11 characters, so with the space, the percent sign and the
        // terminator 14 of the 16 bytes are used.
        std::snprintf(value, sizeof value, "%d %%", Percent[i]);
        zk::GuiStyle centred = text;
        centred.alignment = zk::TextAnchor::MiddleCenter;
        zk::gui::label({x + 640, y, 110, 44}, value, centred);
        if (zk::gui::button({x + 760, y + 2, 130, 40}, brief + " +")) Step(i, 1);
    }
    // Follows the number of rows: seven of them put the bottom buttons at 190 + 350 + 16 = 556.
    const float bottom = 190 + 50.0f * static_cast<float>(Fields().size()) + 16;
    if (zk::gui::button({x, bottom, 200, 44}, zh ? "全部恢复 100%" : "All back to 100 %")) Reset();
    // Leaving needs no save, since each press has already written its change.
    if (zk::gui::button({x + 760, bottom, 140, 44}, zh ? "返回" : "Back")) engine()->load_scene(BackScene);
}

std::string DifficultyCaption::NameOf(const std::string& level) {
    const bool zh = chinese();
    if (level == "easy") return zh ? "简单" : "Easy";
    if (level == "hard") return zh ? "困难" : "Hard";
    if (level == "custom") return zh ? "自定义" : "Custom";
    // Any unrecognised level is also named Normal.
    return zh ? "普通" : "Normal";
}

void DifficultyCaption::start() {
    // Set once at start, so a level chosen later shows only when a caption starts again.
    if (zk::Text* t = text.get()) t->text = NameOf(AIDifficulty::Setting());
}
