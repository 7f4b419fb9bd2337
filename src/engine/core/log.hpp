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

} // namespace zk
