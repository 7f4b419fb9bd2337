// The store on a broken disk or file: each fault is reported as what it is, and the
// user's file is never changed by a store that refused it.

#include "engine/store/profile_store.hpp"
#include "support/test_files.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using zk::test::fresh_dir;
using zk::test::read_bytes;

/// A store with a few hundred keys, closed (so everything is in the main file).
void make_store(const fs::path& file, int keys) {
    zk::ProfileStore store(file);
    ASSERT_TRUE(store.is_open()) << store.error();
    for (int i = 0; i < keys; ++i)
        ASSERT_TRUE(store.set("key" + std::to_string(i), i));
}

} // namespace

TEST(ProfileStoreFaults, DamagedPageIsFoundByTheIntegrityCheckAndTheFileKept) {
    const fs::path dir = fresh_dir("damaged");
    const fs::path file = dir / "profile.sqlite";
    make_store(file, 400);
    std::string bytes = read_bytes(file);
    ASSERT_GE(bytes.size(), 3 * 4096u);
    // Scribble over the head of the third page (a page of the key table: its header and
    // the list of where its rows are).
    for (size_t i = 2 * 4096 + 8; i < 2 * 4096 + 200; ++i)
        bytes[i] = static_cast<char>(0xA5);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    {
        zk::ProfileStore store(file);
        EXPECT_FALSE(store.is_open());
        EXPECT_NE(store.error().find("damaged"), std::string::npos) << store.error();
        EXPECT_NE(store.error().find("left as it is"), std::string::npos) << store.error();
        EXPECT_FALSE(store.set("Money", 1));
    }
    EXPECT_EQ(read_bytes(file), bytes);
    fs::remove_all(dir);
}

TEST(ProfileStoreFaults, FolderThatIsAFileIsReportedAsSuch) {
    const fs::path dir = fresh_dir("parent-file");
    std::ofstream(dir / "zolvek") << "I am a file";
    zk::ProfileStore store(dir / "zolvek" / "profile.sqlite");
    EXPECT_FALSE(store.is_open());
    EXPECT_NE(store.error().find("is a file, not a folder"), std::string::npos) << store.error();
    EXPECT_EQ(read_bytes(dir / "zolvek"), "I am a file");
    fs::remove_all(dir);
}

// A full disk is a small memory file system filled up; mounting one needs root.
TEST(ProfileStoreFaults, FullDiskIsReportedOnceAndNeverTakenForAForeignFile) {
    const fs::path mnt = fresh_dir("full");
    if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0) {
        fs::remove_all(mnt);
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path file = mnt / "profile.sqlite";
    make_store(file, 50);
    // Fill the disk to the last block.
    {
        std::ofstream fill(mnt / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (fill.write(block.data(), block.size()))
            fill.flush();
    }
    {
        std::ofstream fill(mnt / "filler2", std::ios::binary);
        while (fill.put('f'))
            fill.flush();
    }
    const std::string before = read_bytes(file);
    std::string error;
    {
        zk::ProfileStore store(file);
        error = store.error();
        if (store.is_open()) {
            EXPECT_EQ(store.get("key7"), 7) << "an intact store reads its values on a full disk";
            bool all_failed = true;
            for (int i = 0; i < 200; ++i)
                all_failed &= !store.set("new" + std::to_string(i), std::string(64, 'x').size());
            EXPECT_TRUE(all_failed) << "the disk is full, so no write can succeed";
            error = store.error();
        }
    }
    EXPECT_EQ(error.find("not a profile store"), std::string::npos) << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
    EXPECT_NE(error.find("full"), std::string::npos) << error;
    EXPECT_EQ(read_bytes(file), before) << "the user's file is never overwritten";
    // With room again the store is whole.
    fs::remove(mnt / "filler");
    fs::remove(mnt / "filler2");
    {
        zk::ProfileStore store(file);
        ASSERT_TRUE(store.is_open()) << store.error();
        EXPECT_EQ(store.get("key49"), 49);
    }
    ::umount2(mnt.c_str(), MNT_DETACH);
    fs::remove_all(mnt);
}
