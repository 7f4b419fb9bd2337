#pragma once
// The run's language and its key-to-text table. The language is chosen once, from the
// device's system language, when the manager is first requested; the table is the
// language file content/Localization/<language>.
//
// The language rule other components follow: take the manager (keep it in `lomg`),
// show the Chinese text when Language() is exactly "chinese", else the English one.

#include "engine/content/content_error.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// The game's language for a device language name: "ChineseSimplified" and "Chinese"
/// give "chinese"; every other name ("ChineseTraditional", "English", ...) "american".
std::string language_for_system_language(std::string_view system_language);

/// A parsed language file: its entries and what was wrong with its lines.
struct LanguageTable {
    std::map<std::string, std::string, std::less<>> entries;
    std::vector<zk::ContentError> errors;
};
/// Reads the language-file format: lines split by a line feed only (a carriage return
/// stays in the value); each line is key "=" value, the value ending at a second "=".
/// A line without "=", an empty line, a line that is not UTF-8 and a repeated key are
/// errors naming `file` and the
/// line; such lines are skipped (the first of repeated keys stays) and the rest is kept.
LanguageTable parse_language_file(std::string_view text, const std::string& file);

class LocalizationManager {
public:
    /// The run's manager, created (language chosen, table loaded) on the first call.
    static LocalizationManager* GetSingleton();
    /// Forgets the run's manager so the next request chooses again (tests, the harness,
    /// a new language setting).
    static void ResetSingleton();
    /// The player's language setting: 0 the device's language, 1 Chinese, 2 English.
    static int Preference;

    /// A manager for the given device language name, loading its table from the running
    /// engine's content. GetSingleton() passes zk::system_language().
    explicit LocalizationManager(std::string_view system_language);

    /// "chinese" or "american".
    const std::string& Language() const { return mLanguage; }
    /// Replaces the language value only; the table stays as it is.
    void Language(std::string value) { mLanguage = std::move(value); }
    /// Loads resourceDir + "/" + language and adds its entries to the table.
    void SetLanguage(const std::string& language);
    /// The text under `key`; null when the key is empty or not in the table.
    const std::string* GetTextUI(std::string_view key) const;

    /// Problems found while loading the table (also logged), each naming file and line.
    const std::vector<zk::ContentError>& errors() const { return errors_; }

    std::string mLanguage;
    std::map<std::string, std::string, std::less<>> mLanguageDict;
    std::string resourceDir = "Localization";

private:
    std::vector<zk::ContentError> errors_;
};

/// The language rule: Chinese when the manager's language is "chinese", else English
/// (also when there is no manager).
inline bool shows_chinese(const LocalizationManager* lomg) { return lomg && lomg->Language() == "chinese"; }
template <class T> const T& pick_language(const LocalizationManager* lomg, const T& chinese, const T& english) {
    return shows_chinese(lomg) ? chinese : english;
}
inline const char* pick_language(const LocalizationManager* lomg, const char* chinese, const char* english) {
    return shows_chinese(lomg) ? chinese : english;
}
