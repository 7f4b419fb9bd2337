// The profile store's file: any bytes handed to the store as its SQLite file. The store
// must open it or refuse it with a reason, and a file it refuses must stay unchanged.

#include "fuzz/support/fuzz_target.hpp"

#include "engine/store/profile_store.hpp"

#include <fstream>
#include <sstream>

namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

ZK_FUZZ_TARGET(profile_store) {
    const auto dir = zk::fuzz::scratch_dir() / "store";
    std::filesystem::create_directories(dir);
    const auto file = dir / "profile.sqlite";
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zk::fuzz::write_file(file, bytes);
    bool opened = false;
    {
        zk::ProfileStore store(file);
        opened = store.is_open();
        if (!opened && store.error().empty())
            zk::fuzz::fault("a store that did not open says nothing");
        if (opened) {
            (void)store.get("Money");
            (void)store.has("Score");
            if (store.set("fuzz", 7) && store.get("fuzz") != 7)
                zk::fuzz::fault("a write read back wrong");
            (void)store.remove("fuzz");
        }
    }
    if (!opened && read_all(file) != bytes) zk::fuzz::fault("a refused file was changed");
    return 0;
}
