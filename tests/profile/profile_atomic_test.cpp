// profile_atomic_test.cpp: a write that fails at any step leaves the original file
// byte for byte and no stray file: a full disk and a read-only file system (small
// tmpfs mounts in a private mount namespace, where the test may mount), a read-only
// file, a missing folder, and failures of fsync and rename forced by replacing
// those two functions in this executable.
#include <dlfcn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "profile_fixture.h"

namespace {

enum class Fail { None, Fsync, Rename };
Fail failing = Fail::None;

template <typename Fn>
Fn Real(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

// libw32 reaches these through the executable's definitions.
extern "C" int fsync(int fd) {
    if (failing == Fail::Fsync) {
        errno = EIO;
        return -1;
    }
    static const auto real = Real<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (failing == Fail::Rename) {
        errno = EIO;
        return -1;
    }
    static const auto real = Real<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

namespace profile_test {
namespace {

const std::string kOriginal = "[a]\r\nk=1\r\n; keep me\r\n";

class ProfileAtomic : public TempFolder {
  protected:
    void TearDown() override {
        failing = Fail::None;
        if (!mounted_.empty()) {
            umount2(mounted_.c_str(), MNT_DETACH);
        }
        TempFolder::TearDown();
    }

    // Mounts a tmpfs with options on the folder sub; false where mounting is not
    // allowed. The mount lives in this process's own mount namespace.
    bool MountTmpfs(const std::string& sub, const char* options) {
        static const bool privateNamespace =
            unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        std::filesystem::create_directory(Path(sub));
        if (!privateNamespace || mount("tmpfs", Path(sub).c_str(), "tmpfs", 0, options) != 0) {
            return false;
        }
        mounted_ = Path(sub);
        return true;
    }

    void ExpectFailedWrite(const std::string& file, DWORD error) {
        SetLastError(0);
        EXPECT_EQ(WritePrivateProfileStringA("a", "k", "2", file.c_str()), FALSE);
        EXPECT_EQ(GetLastError(), error);
        EXPECT_EQ(Show(Bytes(file)), Show(kOriginal));
        char value[8];
        GetPrivateProfileStringA("a", "k", "", value, sizeof value, file.c_str());
        EXPECT_STREQ(value, "1");
    }

    std::string mounted_;
};

TEST_F(ProfileAtomic, FailedSyncOrRenameKeepsTheOriginal) {
    const std::string file = Put("p.ini", kOriginal);
    for (Fail step : {Fail::Fsync, Fail::Rename}) {
        SCOPED_TRACE(step == Fail::Fsync ? "fsync" : "rename");
        failing = step;
        ExpectFailedWrite(file, ERROR_ACCESS_DENIED);
        EXPECT_EQ(Listing(), "p.ini\n");
    }
    failing = Fail::None;
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "2", file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), "[a]\r\nk=2\r\n; keep me\r\n");
}

TEST_F(ProfileAtomic, ReadOnlyFileAndMissingFolder) {
    const std::string file = Put("ro.ini", kOriginal);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    ExpectFailedWrite(file, ERROR_ACCESS_DENIED);
    EXPECT_EQ(Listing(), "ro.ini\n");

    SetLastError(0);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "v", Path("missing/x.ini").c_str()), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Listing(), "ro.ini\n");
}

TEST_F(ProfileAtomic, ConcurrentWritersLoseNothing) {
    // Two processes set 40 keys each in the same file at the same time: without the
    // writers' lock one read-modify-replace would undo the other's key.
    const std::string file = Put("shared.ini", kOriginal);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (int i = 0; i < 40; ++i) {
                const std::string key = std::string("w")
                                            .append(std::to_string(c))
                                            .append("_")
                                            .append(std::to_string(i));
                ok = WritePrivateProfileStringA("a", key.c_str(), "x", file.c_str()) && ok;
            }
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    char keys[4096];
    const DWORD n = GetPrivateProfileStringA("a", nullptr, "", keys, sizeof keys, file.c_str());
    int count = 0;
    for (DWORD i = 0; i < n; i += static_cast<DWORD>(std::strlen(keys + i)) + 1) {
        ++count;
    }
    EXPECT_EQ(count, 81); // k and the 80 new keys
    EXPECT_EQ(Listing(), "shared.ini\n");
}

TEST_F(ProfileAtomic, FullDiskKeepsTheOriginal) {
    if (!MountTmpfs("disk", "size=64k")) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs a private mount namespace)";
    }
    const std::string file = Put("disk/p.ini", kOriginal);
    {
        // Fill the file system up.
        std::ofstream filler(Path("disk/filler"), std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
        }
    }
    ExpectFailedWrite(file, ERROR_DISK_FULL);
    EXPECT_EQ(Listing("disk"), "filler\np.ini\n");

    std::filesystem::remove(Path("disk/filler"));
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "2", file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), "[a]\r\nk=2\r\n; keep me\r\n");
}

TEST_F(ProfileAtomic, ReadOnlyFileSystem) {
    if (!MountTmpfs("ro", "size=64k")) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs a private mount namespace)";
    }
    const std::string file = Put("ro/p.ini", kOriginal);
    ASSERT_EQ(mount(nullptr, Path("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ExpectFailedWrite(file, ERROR_ACCESS_DENIED);
    EXPECT_EQ(WritePrivateProfileStringA("a", "new", "v", Path("ro/new.ini").c_str()), FALSE);
    EXPECT_EQ(Listing("ro"), "p.ini\n");
}

} // namespace
} // namespace profile_test
