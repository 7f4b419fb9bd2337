// A language file (content/Localization/<language>): key=text lines. Every text kept
// must be printable as UTF-8 (the interface and the harness's JSON report need it).

#include "fuzz/support/fuzz_target.hpp"

#include "game/menus/localization_manager.hpp"

#include <nlohmann/json.hpp>

ZK_FUZZ_TARGET(language) {
    const LanguageTable table = parse_language_file(
        std::string_view(reinterpret_cast<const char*>(data), size), "Localization/fuzz");
    nlohmann::json report = {{"entries", nlohmann::json::object()}, {"errors", nlohmann::json::array()}};
    for (const auto& [key, text] : table.entries)
        report["entries"][key] = text;
    for (const auto& e : table.errors)
        report["errors"].push_back(e.text());
    try {
        (void)report.dump();
    } catch (const nlohmann::json::exception& e) {
        zk::fuzz::fault(std::string("a language table the report cannot print: ") + e.what());
    }
    return 0;
}
