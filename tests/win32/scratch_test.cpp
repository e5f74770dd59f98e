// scratch_test.cpp: scratch files (w32/scratch.h) and ReplaceFileA. A scratch file
// made by a child process that is then killed is removed by the next sweep; every
// file whose staleness cannot be proven stays.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"
#include "w32/scratch.h"

namespace {

using namespace w32test;
namespace fs = std::filesystem;

// Checks the names and permissions of scratch files, the sweep that removes stale ones, and
// ReplaceFileA. Stale files are made for real: a forked child creates one, reports its path
// through a pipe and is then killed, which leaves the file behind. The sweep tests then forge
// further names from the fields of that file's name, changing one thing at a time, to find the
// line between provably stale and kept. A child has to be both killed and waited for before a
// sweep can count it as gone.
std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

// A scratch file made by a child process in folder; the child then waits to be
// killed. Returns the child's pid and the file's path.
pid_t ChildWithScratchFile(const std::string& folder, std::string& path) {
    // The pipe carries the path and also keeps the two processes in step: the parent's read blocks
    // until the child has written, so the file exists once this function returns.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Sent whole and zero-filled, so the parent gets a terminated string, or an empty one if
        // creation failed.
        char made[MAX_PATH] = {};
        const int fd = W32CreateScratchFile(folder.c_str(), "out", 0600, made, MAX_PATH);
        if (fd >= 0) {
            // Only the descriptor is closed; the file stays. What protects it from a sweep is its
            // living process, not an open handle.
            close(fd);
        }
        (void)!write(pipeFds[1], made, sizeof made);
        // Keeps the process alive until SIGKILL. Should a handled signal end the wait, _exit
        // leaves without running the test program's own exit handlers in the copy.
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies early gives end of file on the read
    // instead of blocking it forever.
    close(pipeFds[1]);
    char made[MAX_PATH] = {};
    (void)!read(pipeFds[0], made, sizeof made);
    close(pipeFds[0]);
    path = made;
    return child;
}

// The fields of a scratch name split at '-': ".qv", owner, tag, pid, start, "N.tmp".
std::vector<std::string> Fields(const std::string& name) {
    // For example ".qv-out-0000000a-812-5500-1.tmp" gives six fields, the last being "1.tmp".
    std::vector<std::string> out;
    std::istringstream in(name);
    for (std::string part; std::getline(in, part, '-');) {
        out.push_back(part);
    }
    return out;
}

// An empty string fails, so a field that is present but blank is not taken for a number.
bool AllOf(const std::string& s, const char* digits) {
    return !s.empty() && s.find_first_not_of(digits) == std::string::npos;
}

// The wait matters as much as the signal: until it is reaped, a killed child remains as a zombie
// and its pid still exists.
void Kill(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(W32Scratch, NamesCarryTheOwnerTheSystemAndTheProcess) {
    TempDir dir;
    char path[MAX_PATH] = {};
    const int fd = W32CreateScratchFile(dir.path().c_str(), "save", 0640, path, MAX_PATH);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(write(fd, "x", 1), 1);
    close(fd);
    const std::vector<std::string> f = Fields(NameOf(path));
    ASSERT_EQ(f.size(), 6u) << path;
    EXPECT_EQ(f[0], ".qv");
    EXPECT_EQ(f[1], "save");
    EXPECT_TRUE(f[2].size() == 8 && AllOf(f[2], "0123456789abcdef")) << path;
    EXPECT_EQ(f[3], std::to_string(getpid()));
    EXPECT_TRUE(AllOf(f[4], "0123456789")) << path;
    EXPECT_TRUE(f[5].size() > 4 && f[5].ends_with(".tmp") &&
                AllOf(f[5].substr(0, f[5].size() - 4), "0123456789abcdef"))
        << path;
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir.path()));
    struct stat st {};
    ASSERT_EQ(stat(path, &st), 0);
    // The umask may take permissions away, so the test only demands that no bit outside 0640 is
    // set.
    EXPECT_EQ(st.st_mode & 0777 & ~0640u, 0u);

    // Owners that are empty, contain a capital or are too long give EINVAL. A size of 20 cannot
    // hold the folder and the name together, which is a different error.
    const struct {
        const char* owner;
        DWORD size;
        int error;
    } refused[] = {{"", MAX_PATH, EINVAL},
                   {"Out", MAX_PATH, EINVAL},
                   {"toolongname", MAX_PATH, EINVAL},
                   {"out", 20, ENAMETOOLONG}};
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string("owner '") + r.owner + "' size " + std::to_string(r.size));
        errno = 0;
        EXPECT_EQ(W32CreateScratchFile(dir.path().c_str(), r.owner, 0600, path, r.size), -1);
        EXPECT_EQ(errno, r.error);
    }
}

TEST(W32Scratch, ASweepRemovesOnlyFilesWhoseProcessIsProvablyGone) {
    TempDir dir;
    std::string killedFile, liveFile;
    const pid_t killed = ChildWithScratchFile(dir.path(), killedFile);
    const pid_t live = ChildWithScratchFile(dir.path(), liveFile);
    ASSERT_GT(killed, 0);
    ASSERT_GT(live, 0);
    ASSERT_TRUE(fs::exists(killedFile) && fs::exists(liveFile));
    // This process's own file (its folder's first: the sweep it makes removes nothing).
    char own[MAX_PATH] = {};
    const int ownFd = W32CreateScratchFile(dir.path().c_str(), "ini", 0600, own, MAX_PATH);
    ASSERT_GE(ownFd, 0);
    close(ownFd);
    // Killed only after this process has made its own file. In the other order, the sweep that
    // comes with the first file would already have removed the child's, and the count below would
    // be one short.
    Kill(killed);

    // Names forged from the killed child's: its fields as they are, then changed.
    const std::vector<std::string> f = Fields(NameOf(killedFile));
    ASSERT_EQ(f.size(), 6u) << killedFile;
    ASSERT_EQ(f[1], "out");
    const std::string tag = f[2], pid = f[3], start = f[4];
    const std::string ownPid = std::to_string(getpid());
    // Picks a tag sure to differ from the real one, even if that happens to be the first choice.
    const std::string otherTag = tag == "00000000" ? "00000001" : "00000000";

    enum Kind { kFile, kLink, kFolder };
    // The first row stands for the file the child really made; its '(' keeps the loop below from
    // creating it. The other rows are created under exactly the name given.
    const struct {
        std::string name;
        Kind kind;
        bool removed;
    } rows[] = {
        {"(the killed child's own file)", kFile, true},
        {".qv-save-" + tag + "-" + pid + "-" + start + "-7.tmp", kFile, true},
        // this process's id with another start time: an earlier process with that id
        {".qv-copy-" + tag + "-" + ownPid + "-1-1.tmp", kFile, true},
        {".qv-out-" + otherTag + "-" + pid + "-" + start + "-1.tmp", kFile, false}, // elsewhere
        {".qv-out-" + tag + "-" + pid + "-" + start + "-2.tmp", kLink, false},
        {".qv-out-" + tag + "-" + pid + "-" + start + "-3.tmp", kFolder, false},
        {".qv-out-" + tag + "-" + pid + "-" + start + "-1.tmp.bak", kFile, false},
        {".qv-OUT-" + tag + "-" + pid + "-" + start + "-1.tmp", kFile, false},
        {".qv-out-" + tag + "-" + pid + "-" + start + ".tmp", kFile, false},
        {".qv" + pid + "-1-1.tmp", kFile, false}, // an older form: cannot be proven ours
        {"QVX1234.TMP", kFile, false},
    };
    // The link row points here. Its name alone would qualify for removal, so the row shows that a
    // link is neither removed nor followed.
    const std::string linkTarget = dir / "target";
    WriteFile(linkTarget, "kept");
    for (const auto& row : rows) {
        if (row.name[0] == '(') {
            continue;
        }
        const std::string path = dir / row.name;
        if (row.kind == kFile) {
            WriteFile(path, "x");
        } else if (row.kind == kLink) {
            fs::create_symlink(linkTarget, path);
        } else {
            fs::create_directory(path);
        }
    }
    // The three are the child's own file, the one with another owner but the same process, and the
    // one with this process's pid but start time 1. The owner field plays no part in the decision.
    EXPECT_EQ(W32SweepScratchFiles(dir.path().c_str()), 3u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.name[0] == '(' ? killedFile : dir / row.name;
        // symlink_status looks at the link itself, where a plain exists would answer for its
        // target.
        EXPECT_EQ(!fs::exists(fs::symlink_status(path)), row.removed);
    }
    EXPECT_TRUE(fs::exists(liveFile)); // its process is running
    EXPECT_TRUE(fs::exists(own));      // this process's
    EXPECT_EQ(ReadFile(linkTarget), "kept");

    Kill(live); // once it is gone, so is its file
    // Just one more: the rows kept by the first sweep must survive this one too.
    EXPECT_EQ(W32SweepScratchFiles(dir.path().c_str()), 1u);
    EXPECT_FALSE(fs::exists(liveFile));
}

TEST(W32Scratch, TheFirstScratchFileOfAFolderSweepsIt) {
    TempDir dir;
    std::string left;
    const pid_t child = ChildWithScratchFile(dir.path(), left);
    ASSERT_GT(child, 0);
    Kill(child);
    char made[MAX_PATH] = {};
    // The child made its file in its own process, so for this process the folder is still new and
    // the call sweeps it before returning.
    const int fd = W32CreateScratchFile(dir.path().c_str(), "out", 0600, made, MAX_PATH);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(made));
}

TEST(W32ReplaceFile, TheReplacementTakesTheNameAndTheIdentity) {
    TempDir dir;
    const std::string file = dir / "profiles.ini", next = dir / "next.ini";
    // The two files get different contents and permissions, so the checks can tell which file each
    // came from: content from the replacement, mode 0640 from the file replaced. Removing file
    // first gives each use a new one, whatever the last row did to it.
    const auto setUp = [&] {
        fs::remove(file);
        WriteFile(file, "old");
        fs::permissions(file, fs::perms(0640));
        WriteFile(next, "new");
        fs::permissions(next, fs::perms(0600));
    };
    setUp();
    ASSERT_TRUE(ReplaceFileA(file.c_str(), next.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_FALSE(fs::exists(next));

    // A link stays a link: the file it names is replaced.
    setUp();
    const std::string link = dir / "link.ini";
    fs::create_symlink(file, link);
    ASSERT_TRUE(ReplaceFileA(link.c_str(), next.c_str(), nullptr, 0, nullptr, nullptr));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(file), "new");

    // Each fault is applied to a fresh pair of files just before the call, so a row fails for one
    // reason only.
    const struct {
        const char* name;
        void (*fault)(const std::string& file, const std::string& next);
        const char* backup;
        DWORD error;
    } refused[] = {
        {"read-only file",
         [](const std::string& f, const std::string&) { fs::permissions(f, fs::perms(0444)); },
         nullptr, ERROR_ACCESS_DENIED},
        {"missing file", [](const std::string& f, const std::string&) { fs::remove(f); }, nullptr,
         ERROR_FILE_NOT_FOUND},
        {"missing replacement", [](const std::string&, const std::string& n) { fs::remove(n); },
         nullptr, ERROR_UNABLE_TO_MOVE_REPLACEMENT},
        {"a backup asked for", [](const std::string&, const std::string&) {}, "backup.ini",
         ERROR_INVALID_PARAMETER},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        setUp();
        r.fault(file, next);
        // Noted after the fault, because some faults delete a file. The failed call must leave
        // both names exactly as it found them, and the old content too.
        const bool fileThere = fs::exists(file), nextThere = fs::exists(next);
        SetLastError(0);
        EXPECT_FALSE(ReplaceFileA(file.c_str(), next.c_str(), r.backup, 0, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), r.error);
        EXPECT_EQ(fs::exists(file), fileThere);
        EXPECT_EQ(fs::exists(next), nextThere);
        if (fileThere) {
            EXPECT_EQ(ReadFile(file), "old");
        }
        if (fileThere) {
            fs::permissions(file, fs::perms(0640));
        }
    }
}

} // namespace
