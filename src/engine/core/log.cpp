/*
 * Sends each line to the current engine, if there is one, then to the console through spdlog,
 * subject to two process-wide settings.
 */
#include "engine/core/log.hpp"

#include "engine/core/engine.hpp"

#include <spdlog/spdlog.h>

namespace zk {

namespace {
bool g_console = true;
LogLevel g_least = LogLevel::Info;
} // namespace

void set_console_log(bool on) { g_console = on; }
void set_console_level(LogLevel least) { g_least = least; }

void log_at(LogLevel level, const std::string& text) {
    if (Engine* e = Engine::current_or_null()) e->emit_log(level, text);
    // Filters the console alone, as the engine already has the line; with g_least at Warning (1),
    // an Info line (0) stops here.
    if (!g_console || static_cast<int>(level) < static_cast<int>(g_least)) return;
    switch (level) {
    // The text is passed as an argument, so braces in it are not parsed as a format.
    case LogLevel::Info: spdlog::info("{}", text); break;
    case LogLevel::Warning: spdlog::warn("{}", text); break;
    case LogLevel::Error: spdlog::error("{}", text); break;
    }
}

void log(const std::string& text) { log_at(LogLevel::Info, text); }
void log_warning(const std::string& text) { log_at(LogLevel::Warning, text); }
void log_error(const std::string& text) { log_at(LogLevel::Error, text); }

} // namespace zk
