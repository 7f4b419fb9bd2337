#pragma once
// Runs a shell command for a test and keeps what it printed on standard output and
// how it ended.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace zk::test {

struct CommandRun {
    std::string output;
    /// The exit code; 128 + the signal when a signal ended it; -1 when it did not start.
    int code = -1;
};

inline CommandRun run_command(const std::string& cmd) {
    CommandRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace zk::test
