#include "files/AtomicFile.h"

#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// As a save killed this long ago would have left it.
void age(const fs::path& path, fs::file_time_type::duration by)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - by);
}

// What a killed save of settings.ini leaves is removed at the next start; a name that only looks
// like ours, a file a save may still be writing (new, or locked by its writer) and anything that
// is no plain file are left alone.
TEST(AtomicFile, StaleTemporariesOfTheFileAreRemovedAndNothingElse)
{
    const test::TempDir folder("atomic-stale");
    const fs::path file = folder / "settings.ini";
    writeBytes(file, "k=1\n");
    const std::pair<const char*, bool> oldFiles[] = {
        {".settings.ini.tmp0", true},
        {".settings.ini.tmp1234567890", true},
        {".settings.ini.tmp4294967295", true},
        {".settings.ini.tmp4294967296", false}, // more than a save's number can be
        {".settings.ini.tmp01", false},
        {".settings.ini.tmp", false},
        {".settings.ini.tmp12a", false},
        {".settings.ini.tmp-1", false},
        {".settings.ini.tmp12.bak", false},
        {"settings.ini.tmp12", false},
        {".settings.ini~.tmp12", false},
        {".detection.ini.tmp12", false},
        {".settings.ini", false},
    };
    for (const auto& [name, removed] : oldFiles) {
        writeBytes(folder / name, "left by a killed save");
        age(folder / name, 2min);
    }
    writeBytes(folder / ".settings.ini.tmp77", "a save still writing");
    age(folder / ".settings.ini.tmp77", 10s);
    // A save that has been writing for long, on a slow disk, holds its lock.
    writeBytes(folder / ".settings.ini.tmp78", "a slow save");
    age(folder / ".settings.ini.tmp78", 2min);
    const int locked = ::open((folder / ".settings.ini.tmp78").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);
    // Not files of ours: a link (and what it points to), a folder, a pipe.
    writeBytes(folder / "linked", "elsewhere");
    age(folder / "linked", 2min);
    fs::create_symlink(folder / "linked", folder / ".settings.ini.tmp80");
    fs::create_directory(folder / ".settings.ini.tmp81");
    age(folder / ".settings.ini.tmp81", 2min);
    ASSERT_EQ(::mkfifo((folder / ".settings.ini.tmp82").c_str(), 0600), 0);
    age(folder / ".settings.ini.tmp82", 2min);

    files::removeStaleTemporaries(file);
    ::close(locked);

    for (const auto& [name, removed] : oldFiles) {
        EXPECT_EQ(fs::exists(folder / name), !removed) << name;
    }
    for (const char* kept : {".settings.ini.tmp77", ".settings.ini.tmp78", "linked", ".settings.ini.tmp81",
                             ".settings.ini.tmp82", "settings.ini"}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(folder / ".settings.ini.tmp80"));
}

// A save through a symbolic link writes its temporary file beside the link's target, and that is
// where what a killed one left is found.
TEST(AtomicFile, StaleTemporariesAreLookedForWhereTheSaveWritesThem)
{
    const test::TempDir folder("atomic-stale-link");
    fs::create_directory(folder / "dotfiles");
    writeBytes(folder / "dotfiles" / "fretquill.ini", "k=1\n");
    fs::create_symlink(folder / "dotfiles" / "fretquill.ini", folder / "settings.ini");
    writeBytes(folder / "dotfiles" / ".fretquill.ini.tmp5", "left");
    age(folder / "dotfiles" / ".fretquill.ini.tmp5", 2min);
    writeBytes(folder / ".settings.ini.tmp6", "left");
    age(folder / ".settings.ini.tmp6", 2min);

    files::removeStaleTemporaries(folder / "settings.ini");
    EXPECT_FALSE(fs::exists(folder / "dotfiles" / ".fretquill.ini.tmp5"));
    EXPECT_TRUE(fs::exists(folder / ".settings.ini.tmp6")) << "no save of settings.ini writes it";
    EXPECT_TRUE(fs::exists(folder / "dotfiles" / "fretquill.ini"));
}

TEST(AtomicFile, AnotherUsersFileIsLeftAlone)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const test::TempDir folder("atomic-stale-owner");
    const fs::path left = folder / ".settings.ini.tmp9";
    writeBytes(left, "someone else's");
    ASSERT_EQ(::chown(left.c_str(), 65534, 65534), 0);
    age(left, 2min);
    files::removeStaleTemporaries(folder / "settings.ini");
    EXPECT_TRUE(fs::exists(left));
}

// Under a file-size limit (ulimit -f) the kernel kills a process whose write goes past it, unless
// the process asked to see the write fail; the program asks first thing in main. Each run is a
// child of its own, with the limit and the signal's default action.
TEST(AtomicFile, PastTheFileSizeLimitASaveFailsInsteadOfKillingTheProgram)
{
    const test::TempDir folder("atomic-fsize");
    const fs::path file = folder / "settings.ini";
    writeBytes(file, "k=1\n");
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked to fail" : "default action");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{16 * 1024, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            if (asked) {
                files::failWritesPastTheFileSizeLimit();
            }
            _exit(files::writeFileAtomically(file, std::string(64 * 1024, 'x')) ? 10 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (asked) {
            ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 11) << "the save fails";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        }
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "k=1\n");
    }
    // The failed save removed its temporary file; the killed one left it, as a crash does.
    std::size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        temporaries += entry.path().filename() != "settings.ini" ? 1 : 0;
    }
    EXPECT_EQ(temporaries, 1u);
}

// Kept aside under a dated name, and never over a file already there: the second copy of the
// same second gets "-2".
TEST(AtomicFile, AFileKeptAsideGetsADatedNameAndReplacesNothing)
{
    const std::filesystem::path folder = test::makeTempDir("aside");
    const std::filesystem::path file = folder / "settings.ini";
    std::vector<std::filesystem::path> kept;
    for (const char* bytes : {"first", "second"}) {
        std::ofstream(file) << bytes;
        std::error_code error;
        const auto aside = files::keepAside(file, "damaged", error);
        ASSERT_TRUE(aside) << error.message();
        EXPECT_FALSE(std::filesystem::exists(file));
        kept.push_back(*aside);
    }
    const std::string first = kept[0].filename().string();
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(settings\.ini\.damaged-\d{8}-\d{6})"))) << first;
    // Two renames a second apart is possible, if rare: then each has a name of its own anyway.
    if (kept[1].filename().string().starts_with(first)) {
        EXPECT_EQ(kept[1].filename().string(), first + "-2");
    }
    std::ifstream in(kept[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first");

    std::error_code error;
    EXPECT_FALSE(files::keepAside(folder / "missing.ini", "damaged", error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    std::filesystem::remove_all(folder);
}

} // namespace
