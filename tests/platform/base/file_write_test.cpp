// Saving a text file: what the path names stays what it is (a link stays a
// link, a FIFO stays a FIFO), the file keeps its mode, a new file gets the
// umask's mode, and the text arrives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/strings.h"
#include "tests/support/temp_folder.h"

namespace {

// Saves through WriteTextFileAtomic inside a fresh TempFolder per test, then inspects the result
// with plain file system calls. ModeOf uses stat, which follows links, so a link's path gives its
// target's mode. The 07777 mask keeps the set-id and sticky bits along with the permissions, so a
// change in those would show too.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FileWrite, AnExistingFileIsReplacedWithItsModeKept) {
    struct Case {
        mode_t mode;
    };
    for (Case c : {Case{0600}, Case{0640}, Case{0755}}) {
        testsupport::TempFolder dir;
        std::string path = dir.path() + "/map.json";
        ASSERT_TRUE(platform::WriteTextFileAtomic(path, "old"));
        // chmod ignores the umask, so the starting mode is exactly the one in the table.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(platform::WriteTextFileAtomic(path, "new text"));
        EXPECT_EQ(platform::ReadTextFile(path), "new text");
        EXPECT_EQ(ModeOf(path), c.mode);
        // No temporary file is left beside it.
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists() ? 1 : 0;
        EXPECT_EQ(entries, 1);
    }
}

TEST(FileWrite, ANewFileGetsTheUmasksMode) {
    testsupport::TempFolder dir;
    // The umask belongs to the whole process, so it is put back before the first ASSERT can leave
    // the test. A new file's 0666 without the bits of 027 is 0640.
    mode_t old = ::umask(027);
    bool ok = platform::WriteTextFileAtomic(dir.path() + "/report.json", "{}");
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ModeOf(dir.path() + "/report.json"), 0640u);
}

TEST(FileWrite, ASymbolicLinkIsFollowedAndStaysALink) {
    testsupport::TempFolder dir;
    std::filesystem::create_directories(dir.path() + "/real");
    std::string target = dir.path() + "/real/MapList.json";
    ASSERT_TRUE(platform::WriteTextFileAtomic(target, "old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative link, and a link to that link.
    ASSERT_EQ(::symlink("real/MapList.json", (dir.path() + "/link.json").c_str()), 0);
    // This link is absolute, while link.json holds a path relative to its own folder, so saving
    // through link2.json takes two hops resolved in different ways.
    ASSERT_EQ(::symlink((dir.path() + "/link.json").c_str(), (dir.path() + "/link2.json").c_str()), 0);
    for (const char* name : {"/link.json", "/link2.json"}) {
        // The text differs per link, so the second pass cannot succeed on what the first one
        // wrote.
        std::string text = std::string("saved through ") + name;
        ASSERT_TRUE(platform::WriteTextFileAtomic(dir.path() + name, text));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + name)) << name;
        EXPECT_EQ(platform::ReadTextFile(target), text);
        EXPECT_EQ(ModeOf(target), 0640u);
    }
}

TEST(FileWrite, AFifoIsWrittenInPlaceNotReplaced) {
    testsupport::TempFolder dir;
    std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must be open before the save: without one, opening a FIFO for writing blocks or
    // fails. O_NONBLOCK lets this open return at once although no writer exists yet.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    bool ok = platform::WriteTextFileAtomic(fifo, "report text");
    struct stat st {};
    // lstat looks at the path itself, so a link put in the FIFO's place would not pass.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(ok);
    char buf[64] = {};
    ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    // read gives -1 on failure, which must not be turned into a huge unsigned length.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "report text");
}

TEST(FileWrite, AFolderOrAMissingFolderIsAFailure) {
    testsupport::TempFolder dir;
    EXPECT_FALSE(platform::WriteTextFileAtomic(dir.path(), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
    // Missing parent folders are not created by the save.
    EXPECT_FALSE(platform::WriteTextFileAtomic(dir.path() + "/no/such/file", "x"));
}

}  // namespace
