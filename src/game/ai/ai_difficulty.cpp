/*
 * Works out how far the chosen difficulty scales an AI component's numbers and writes the results
 * into it. Apply() matches the component against the types in Scalable(), asks Effective() for the
 * level and Factors() for the multipliers, then reads and writes each field through reflection.
 * Factors() combines the JSON file with the owner's tag or, for the custom level, with profile
 * percentages. No factor is cached here, so a changed level counts for the next component that
 * starts, while one already scaled keeps its values.
 */
#include "game/ai/ai_difficulty.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/store/profile_store.hpp"

#include <algorithm>
#include <cmath>

std::string AIDifficulty::Level;

namespace {

constexpr const char* kFile = "ai/difficulty.json";
constexpr double kMinFactor = 0.05, kMaxFactor = 20;

// The bool exists only so that its initialiser runs at program start. Level is defined above it in
// the same file and is therefore constructed before its address is handed over.
[[maybe_unused]] const bool registered = zk::register_static("AIDifficulty.Level", &AIDifficulty::Level);

void report(const std::string& place, const std::string& message) {
    std::string line = kFile;
    line.append(": ").append(place).append(": ").append(message);
    zk::log_error(line);
}

} // namespace

const std::vector<std::string>& AIDifficulty::Levels() {
    static const std::vector<std::string> l{"easy", "normal", "hard", "custom"};
    return l;
}

const std::map<std::string, std::vector<std::string>>& AIDifficulty::Scalable() {
    static const std::map<std::string, std::vector<std::string>> s{
        {"TankAI", {"FiringSpread", "FireDistance", "FiringDelay", "FiringDurationMax", "PatrolDurationMax"}},
        {"AITank", {"enemySearchRange", "AICoreTimerInterval"}},
    };
    return s;
}

std::string AIDifficulty::Setting() {
    // Any stored number other than 1 to 3 plays as normal. SaveSetting() holds the reverse
    // mapping, so a new level has to go into both as well as into Levels().
    switch (zk::profile_store().get("AIDifficulty")) {
    case 1: return "easy";
    case 2: return "hard";
    case 3: return "custom";
    default: return "normal";
    }
}

bool AIDifficulty::SaveSetting(const std::string& level) {
    const auto& l = Levels();
    if (std::find(l.begin(), l.end(), level) == l.end()) return false;
    // The stored numbers are not positions in Levels(): easy is first in that list but is saved as
    // 1, and normal is saved as 0.
    const int v = level == "easy" ? 1 : level == "hard" ? 2 : level == "custom" ? 3 : 0;
    return zk::profile_store().set("AIDifficulty", v);
}

std::string AIDifficulty::Effective() {
    if (Level.empty()) return Setting();
    const auto& l = Levels();
    if (std::find(l.begin(), l.end(), Level) != l.end()) return Level;
    zk::log_error("AIDifficulty.Level: unknown level '" + Level + "' (easy, normal, hard, custom); playing normal");
    return "normal";
}

std::map<std::string, double> AIDifficulty::Factors(const std::string& type, const std::string& level,
                                                    const std::string* owner_tag) {
    std::map<std::string, double> out;
    auto allowed = Scalable().find(type);
    // Leaves before the file is read, so on normal a broken file is neither noticed nor reported.
    if (allowed == Scalable().end() || level == "normal") return out;
    zk::Engine* e = zk::Engine::current_or_null();
    if (!e) return out;
    const auto text = e->content().read_text(kFile);
    if (!text) {
        report("", "cannot read the file");
        return out;
    }
    auto parsed = zk::parse_json(*text, kFile);
    if (auto* err = std::get_if<zk::ContentError>(&parsed)) {
        zk::log_error(err->text());
        return out;
    }
    const auto& j = std::get<nlohmann::json>(parsed);
    // contains() goes before each operator[] because j is const, and looking up a missing key in a
    // const json object is undefined.
    if (!j.is_object() || !j.contains("levels") || !j["levels"].is_object()) {
        report("", "expected {\"sides\": [TAG, ...], \"levels\": {LEVEL: {TYPE: {FIELD: factor}}}}");
        return out;
    }
    if (!j.contains("sides") || !j["sides"].is_array()) {
        report("/sides", "expected the list of tags whose AI the levels scale, e.g. [\"Enemy\"]");
        return out;
    }
    bool side = false;
    for (const auto& t : j["sides"]) {
        if (!t.is_string()) {
            report("/sides", "expected tags (texts), found " + t.dump());
            return out;
        }
        side = side || (owner_tag && t.get<std::string>() == *owner_tag);
    }
    if (owner_tag && !side) return out;

    // The file must still parse and hold valid sides and a levels object, since those checks run
    // first. Keys carry no type name, so two types listing the same field would share one setting.
    // A stored 150 becomes 1.5; one out of range is skipped without affecting the others.
    if (level == "custom") {
        for (const auto& field : allowed->second) {
            const std::string key = "AICustom_" + field;
            if (!zk::profile_store().has(key)) continue;
            const int percent = zk::profile_store().get(key);
            if (percent < kMinFactor * 100 || percent > kMaxFactor * 100) {
                zk::log_error("profile setting " + key + ": " + std::to_string(percent) +
                              " is outside 5..2000 per cent; left at 100");
                continue;
            }
            out[field] = percent / 100.0;
        }
        return out;
    }
    const auto& levels = j["levels"];
    if (!levels.contains(level)) {
        report("/levels", "no level '" + level + "'");
        return out;
    }
    const auto& lv = levels[level];
    const std::string place = "/levels/" + level;
    if (!lv.is_object()) {
        report(place, "expected {TYPE: {FIELD: factor}}");
        return out;
    }
    // Checks every type name in the level, not just the requested one, so a misspelt type cancels
    // the level for each AI type.
    for (auto t = lv.begin(); t != lv.end(); ++t) {
        if (!Scalable().count(t.key())) {
            report(place + "/" + t.key(), "no AI type of that name (TankAI, AITank)");
            return {};
        }
    }
    if (!lv.contains(type)) return out;
    const auto& fields = lv[type];
    if (!fields.is_object()) {
        report(place + "/" + type, "expected {FIELD: factor}");
        return out;
    }
    for (auto f = fields.begin(); f != fields.end(); ++f) {
        const std::string at = place + "/" + type + "/" + f.key();
        if (std::find(allowed->second.begin(), allowed->second.end(), f.key()) == allowed->second.end()) {
            report(at, "not one of the AI's scalable numbers of " + type);
            // Returning {} instead of out drops the factors gathered so far: one bad entry leaves
            // the whole type unscaled rather than half scaled.
            return {};
        }
        if (!f->is_number() || !std::isfinite(f->get<double>()) || f->get<double>() < kMinFactor ||
            f->get<double>() > kMaxFactor) {
            report(at, "expected a factor from 0.05 to 20, found " + f->dump());
            return {};
        }
        out[f.key()] = f->get<double>();
    }
    return out;
}

// Multiplies the values the component holds now, so a second call would scale them again: 10 at
// factor 0.5 gives 5, then 2.5.
void AIDifficulty::Apply(zk::Component& c) {
    const zk::TypeInfo& type = zk::TypeRegistry::instance().of(c);
    for (const auto& [base, fields] : Scalable()) {
        const zk::TypeInfo* b = zk::TypeRegistry::instance().find(base);
        if (!b || !type.is_a(*b)) continue;
        for (const auto& [field, factor] : Factors(base, Effective(), &c.game_object().tag.str())) {
            const zk::FieldInfo* f = type.find_field(field);
            if (!f) continue;
            const nlohmann::json v = f->get(c);
            nlohmann::json scaled;
            if (v.is_number_integer()) {
                // A whole number that was 1 or more stays at least 1 (a manoeuvre of no
                // length would re-plan every frame).
                long long n = std::llround(v.get<double>() * factor);
                // A 3 at factor 0.1 rounds to 0 and is raised to 1, while a 0 stays 0.
                if (v.get<long long>() >= 1) n = std::max(1LL, n);
                scaled = n;
            } else if (v.is_number()) {
                scaled = static_cast<float>(v.get<double>() * factor);
            } else {
                continue;
            }
            const zk::RefResolver none = [](const nlohmann::json&, std::string& error) -> zk::GameObject* {
                error = "not a reference";
                return nullptr;
            };
            if (auto err = f->set(c, scaled, none); !err.empty())
                zk::log_error("AI difficulty: " + type.name + "." + field + ": " + err);
        }
    }
}
