// Every fuzz target replays the inputs kept in fuzz/corpus/<target>/ (seeds and the
// inputs that once found a fault), so a fixed fault stays fixed in the normal build too.

#include "fuzz/support/fuzz_target.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(ZOLVEK_SOURCE_DIR) / "fuzz" / "corpus";

std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(FuzzCorpus, EveryTargetHasKeptInputs) {
    std::set<std::string> names;
    for (const auto& t : zk::fuzz::targets())
        names.insert(t.name);
    for (const char* expected :
         {"scene", "template", "language", "input_script", "harness_value", "profile_store",
          "http_reply", "replay"})
        EXPECT_TRUE(names.count(expected)) << expected;
    for (const auto& name : names) {
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_directory(kCorpus / name, ec)) << "no fuzz/corpus/" << name;
    }
}

TEST(FuzzCorpus, EveryKeptInputRunsThrough) {
    // A fault aborts the test process (or a sanitizer reports it); reaching the end is the check.
    size_t runs = 0;
    for (const auto& t : zk::fuzz::targets()) {
        EXPECT_EQ(t.run(reinterpret_cast<const uint8_t*>(""), 0), 0) << t.name << ": empty input";
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(kCorpus / t.name, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            SCOPED_TRACE(t.name + ": " + it->path().filename().string());
            const std::string bytes = read_bytes(it->path());
            EXPECT_EQ(t.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
            ++runs;
        }
    }
    EXPECT_GT(runs, 20u);
}

} // namespace
