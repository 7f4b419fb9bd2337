#pragma once
// The engine log: components write lines here; the console and the harness read them.

#include <string>

namespace zk {

enum class LogLevel { Info, Warning, Error };

void log(const std::string& text);
void log_warning(const std::string& text);
void log_error(const std::string& text);
void log_at(LogLevel level, const std::string& text);
/// Whether log lines are echoed to the console (on by default).
void set_console_log(bool on);
/// The least level echoed to the console (Info by default; play shows warnings and
/// errors unless asked to be verbose). Every line still reaches the engine's events.
void set_console_level(LogLevel least);

} // namespace zk
