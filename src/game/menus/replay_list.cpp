/*
 * Lists the recorded battles and lets the player start one. Refresh() turns each replay file into
 * one entry in Rows, Files and Refused, three vectors that share an index, so they must grow and
 * clear together. on_gui() then draws the current page from those vectors without touching the
 * disk, and a Watch click passes the row's file to zk::request_replay. Page is brought into range
 * by Refresh() and afterwards moves only through the guarded page buttons.
 */
#include "game/menus/replay_list.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/sim/replay.hpp"
#include "engine/ui/gui.hpp"
#include "game/menus/localization_manager.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

ZK_REFLECT(ReplayList, zk::Component) {
    t.field("RowsPerPage", &ReplayList::RowsPerPage).field("Page", &ReplayList::Page);
    t.field("Rows", &ReplayList::Rows).field("Files", &ReplayList::Files).field("Refused", &ReplayList::Refused);
    t.field("Watching", &ReplayList::Watching);
}

namespace {

bool chinese() { return shows_chinese(LocalizationManager::GetSingleton()); }

std::string date_text(int64_t t) { return zk::utc_time_text(t, "%Y-%m-%d %H:%M"); }

// A replay's result is the scene that followed the battle. Two scene names mean victory, one
// defeat, and an empty name a battle that did not finish; any other scene counts as leaving, and
// only the English text names it.
std::string result_text(const std::string& scene, bool zh) {
    if (scene == "Gameover" || scene == "GameOver") return zh ? "胜利" : "victory";
    if (scene == "gameover_shibai") return zh ? "失败" : "defeat";
    if (scene.empty()) return zh ? "未完成" : "not finished";
    return zh ? "离开" : "left (" + scene + ")";
}

} // namespace

void ReplayList::start() { Refresh(); }

void ReplayList::Refresh() {
    Rows.clear();
    Files.clear();
    Refused.clear();
    const bool zh = chinese();
    for (const auto& file : zk::list_replays(zk::default_replay_dir())) {
        zk::Replay r;
        std::string error = zk::load_replay(file, r, true);
        char row[512];
        if (!error.empty()) {
            std::snprintf(row, sizeof row, "%s  --  %s", file.filename().string().c_str(),
                          zh ? "无法读取" : "cannot be read");
        } else {
            // Whole seconds, the fraction dropped: 125.7 becomes 125 and prints as "2:05".
            const int s = static_cast<int>(r.seconds);
            std::snprintf(row, sizeof row, "%s   %s   %s   %s   %d:%02d", date_text(r.date).c_str(), r.map.c_str(),
                          r.mode.c_str(), result_text(r.result, zh).c_str(), s / 60, s % 60);
            error = zk::replay_mismatch(r, engine()->config().content_dir);
            if (!error.empty()) {
                // The row is copied out first because snprintf must not read from the buffer it
                // writes to.
                std::string line = row;
                line += zh ? "   (其他版本，无法播放)" : "   (other version: cannot be played)";
                std::snprintf(row, sizeof row, "%s", line.c_str());
                error = file.string() + ": " + error;
            }
        }
        if (!error.empty()) zk::log_warning("replays: " + error);
        Rows.emplace_back(row);
        Files.push_back(file.string());
        Refused.push_back(error);
    }
    // Rounds up: 17 rows at 8 per page give (17 + 7) / 8 = 3 pages. An empty list still counts as
    // one page, which keeps the clamp's upper bound at 0 or more.
    const int pages = std::max(1, (static_cast<int>(Rows.size()) + RowsPerPage - 1) / std::max(1, RowsPerPage));
    Page = std::clamp(Page, 0, pages - 1);
}

void ReplayList::on_gui() {
    const bool zh = chinese();
    const float w = static_cast<float>(zk::Screen::width());
    const float x = std::max(20.0f, (w - 900) / 2);
    zk::GuiStyle title;
    title.font_size = 34;
    zk::gui::label({x, 30, 900, 50}, zh ? "战斗回放" : "Replays", title);
    zk::GuiStyle row;
    row.font_size = 20;
    row.alignment = zk::TextAnchor::MiddleLeft;
    if (Rows.empty())
        zk::gui::label({x, 110, 900, 40},
                       zh ? "还没有回放。在窗口中打的每场战斗都会被记录。"
                          : "No replays yet. Every battle played in the window is recorded.",
                       row);
    const int per = std::max(1, RowsPerPage);
    const int first = Page * per;
    // The last page may be short: with 17 rows and 8 per page, page 2 starts at 16 and ends at 17,
    // drawing one row.
    for (int i = first; i < std::min<int>(first + per, static_cast<int>(Rows.size())); ++i) {
        const float y = 100 + 56.0f * static_cast<float>(i - first);
        zk::gui::label({x, y, 760, 48}, Rows[static_cast<size_t>(i)], row);
        if (!Refused[static_cast<size_t>(i)].empty()) continue;
        // Each row's button has its own text, so a script can click a row by it.
        if (zk::gui::button({x + 770, y + 4, 130, 40}, (zh ? "观看 " : "Watch ") + std::to_string(i + 1))) {
            Watching = Files[static_cast<size_t>(i)];
            zk::log("replays: watch " + Watching);
            zk::request_replay(Watching);
        }
    }
    // Measured from the page size, not from the rows drawn, so the buttons stay in place on a
    // short page: 8 rows put them at 558.
    const float bottom = 100 + 56.0f * static_cast<float>(per) + 10;
    if (Page > 0 && zk::gui::button({x, bottom, 140, 44}, zh ? "上一页" : "Previous")) --Page;
    if (first + per < static_cast<int>(Rows.size()) && zk::gui::button({x + 150, bottom, 140, 44}, zh ? "下一页" : "Next"))
        ++Page;
    if (zk::gui::button({x + 760, bottom, 140, 44}, zh ? "返回" : "Back")) engine()->load_scene("zolvek_menu");
}
