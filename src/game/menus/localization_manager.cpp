/*
 * Chooses the run's language and builds its key-to-text table. The first GetSingleton() call turns
 * the player's setting or the device language into a language name, reads that file through the
 * running engine's content and parses it line by line. Bad lines are collected as errors and
 * logged while the good ones still enter the table, so a damaged file costs only the affected
 * texts. The manager then lives until ResetSingleton().
 */
#include "game/menus/localization_manager.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/device/device.hpp"

namespace {

std::unique_ptr<LocalizationManager>& instance() {
    static std::unique_ptr<LocalizationManager> mInstance;
    return mInstance;
}

// The harness reads (and may replace) the run's language as "LocalizationManager.Language".
[[maybe_unused]] const bool registered_language = [] {
    zk::StaticInfo s;
    s.name = "LocalizationManager.Language";
    s.type_name = "string";
    s.get = [] { return zk::Json(LocalizationManager::GetSingleton()->Language()); };
    // A value that does not decode returns its error text and leaves the language unchanged; an
    // empty string reports success. The table is not reloaded.
    s.set = [](const zk::Json& j, const zk::RefResolver& r) {
        std::string v;
        if (auto e = zk::Codec<std::string>::from_json(j, v, r); !e.empty()) return e;
        LocalizationManager::GetSingleton()->Language(std::move(v));
        return std::string();
    };
    zk::StaticRegistry::instance().add(std::move(s));
    return true;
}();

} // namespace

std::string language_for_system_language(std::string_view system_language) {
    if (system_language == "ChineseSimplified" || system_language == "Chinese") return "chinese";
    return "american";
}

LanguageTable parse_language_file(std::string_view text, const std::string& file) {
    LanguageTable table;
    if (text.empty()) {
        table.errors.push_back({file, "", "the file is empty"});
        return table;
    }
    // Remembers where each key was first accepted, so that a repeat can name that line.
    std::map<std::string, size_t, std::less<>> first_line;
    size_t line_no = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        ++line_no;
        start = end + 1;
        const auto error = [&](std::string message) {
            table.errors.push_back({file, "line " + std::to_string(line_no), std::move(message)});
        };
        if (line.empty()) {
            error(line_no > 1 && end == text.size() ? "empty line at the end (the last line has no line feed)"
                                                    : "empty line");
            continue;
        }
        // Texts end up in the interface and the harness's JSON report, both UTF-8 only.
        if (auto at = zk::first_invalid_utf8(line)) {
            error("not valid UTF-8 (byte " + std::to_string(*at + 1) +
                  " of the line); the line is skipped");
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error("no '=' between a key and its text");
            continue;
        }
        const std::string_view key = line.substr(0, eq);
        const std::string_view rest = line.substr(eq + 1);
        // "k=a=b" gives key "k" and value "a". Without a second '=', find returns npos and substr
        // keeps the whole rest; "k=" is accepted with an empty value.
        const std::string_view value = rest.substr(0, rest.find('=')); // a second '=' ends the text
        if (auto it = first_line.find(key); it != first_line.end()) {
            error("key '" + std::string(key) + "' repeats line " + std::to_string(it->second) +
                  "; the first one stays");
            continue;
        }
        first_line.emplace(key, line_no);
        table.entries.emplace(key, value);
    }
    return table;
}

LocalizationManager* LocalizationManager::GetSingleton() {
    auto& mInstance = instance();
    // Preference is consulted only while the manager is being created, so a changed setting shows
    // after ResetSingleton() and the next request.
    if (!mInstance)
        mInstance = std::make_unique<LocalizationManager>(Preference == 1   ? std::string("ChineseSimplified")
                                                          : Preference == 2 ? std::string("English")
                                                                            : zk::system_language());
    return mInstance.get();
}

// Destroys the manager, so pointers taken from GetSingleton() earlier must be fetched again.
void LocalizationManager::ResetSingleton() { instance().reset(); }

int LocalizationManager::Preference = 0;

LocalizationManager::LocalizationManager(std::string_view system_language) {
    const std::string language = language_for_system_language(system_language);
    SetLanguage(language);
    // Set even when the table failed to load: pick_language() then still follows the chosen
    // language, while GetTextUI() returns null.
    mLanguage = language;
}

void LocalizationManager::SetLanguage(const std::string& language) {
    const std::string file = resourceDir + "/" + language;
    zk::Engine* engine = zk::Engine::current_or_null();
    std::optional<std::string> text;
    if (engine) text = engine->content().read_text(file);
    if (!text) {
        errors_.push_back({file, "", engine ? "cannot read the language file" : "no engine to read content from"});
        zk::log_error(errors_.back().text());
        return;
    }
    LanguageTable table = parse_language_file(*text, file);
    for (auto& e : table.errors) {
        zk::log_error(e.text());
        errors_.push_back(std::move(e));
    }
    // emplace keeps an entry that already exists, so loading a second language adds missing keys
    // but does not replace texts already in the table.
    for (auto& [key, value] : table.entries) mLanguageDict.emplace(key, std::move(value));
}

const std::string* LocalizationManager::GetTextUI(std::string_view key) const {
    if (key.empty()) return nullptr;
    auto it = mLanguageDict.find(key);
    return it == mLanguageDict.end() ? nullptr : &it->second;
}
