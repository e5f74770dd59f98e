// test_host.cpp: the qorvu command line run as a user runs it: a fresh Windows
// directory each time, the real filter module, the real profile files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the qorvu executable through the shell and judges it by exit status, standard output and
// standard error, which come back together in a HostRun. The fixture gives each test an empty
// Windows directory, and its helper hands that path to the program as QORVU_WINDIR, so profile
// files written in one test cannot affect another. Tests put their INI files there before the run
// and look at the directory afterwards. A status of -1 means that there was no normal exit.
struct HostRun {
    int status = -1;
    std::string out, err;
};

// Returns the bytes unchanged, so two files can be compared exactly. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs `exe args` with extra environment entries; captures both streams.
HostRun RunHost(const fs::path& exe, const std::vector<std::string>& args,
                const std::vector<std::string>& env) {
    // The name holds only the process id, so runs within one process must follow one another; each
    // removes the directory before it returns.
    const fs::path dir = fs::temp_directory_path() / ("qorvu-host-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // `env` adds the entries to the inherited environment, and for a repeated name the last entry
    // wins.
    std::string cmd = "env";
    for (const std::string& e : env) {
        // Single quotes keep spaces and shell characters literal, which requires that no entry,
        // path or argument contains a single quote itself.
        cmd += " '" + e + "'";
    }
    cmd += " '" + exe.string() + "'";
    for (const std::string& a : args) {
        cmd += " '" + a + "'";
    }
    cmd += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
    HostRun r;
    const int rc = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code, so the code has to be extracted. Anything
    // but a normal exit becomes -1, which no test expects.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFile(dir / "out");
    r.err = ReadFile(dir / "err");
    fs::remove_all(dir);
    return r;
}

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        windir_ = fs::temp_directory_path() /
                  ("qorvu-windir-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id and test name may have left
        // behind.
        fs::remove_all(windir_);
        fs::create_directories(windir_);
    }
    void TearDown() override { fs::remove_all(windir_); }

    HostRun Host(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        // Appended last, so the fixture's directory wins over a QORVU_WINDIR given by the caller.
        env.push_back("QORVU_WINDIR=" + windir_.string());
        return RunHost(exe_, args, env);
    }

    fs::path exe_ = fs::path(QORVU_OUT_DIR) / "qorvu";
    fs::path windir_;
};

TEST_F(HostTest, UsageErrorsExitTwo) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"frobnicate"},
                                               {"info", "extra"},
                                               {"profiles", "--profile-file"},
                                               {"profiles", "--bogus"}}) {
        const HostRun r = Host(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_NE(r.err.find("(see 'qorvu --help')\n"), std::string::npos) << r.err;
        // The hint checked above ends in a newline, so a count of one means that message and hint
        // share a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(HostTest, InfoShowsTheVersionResourceAndDevices) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // host starts.
    std::ofstream(windir_ / "WIN.INI") << "[windows]\ndevice=Laser,LASERDRV,LPT1:\n";
    const HostRun r = Host({"info"}, {"QORVU_DISPLAY=1024x768@120:8"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* want :
         {"BMP Graphic Export Filter", "2.00.04", "QORVU.FLT", "Windows Bitmap,1,.BMP.DIB",
          "1024 x 768 pixels, 120 x 120 dpi, 8 bits"}) {
        EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
    }
    EXPECT_NE(r.out.find(windir_.string()), std::string::npos) << r.out;
}

TEST_F(HostTest, NoDisplayAndNoPrinter) {
    const HostRun r = Host({"info"}, {"QORVU_DISPLAY=none"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("display:            none"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("default printer:    none"), std::string::npos) << r.out;
}

TEST_F(HostTest, FirstRunCopiesTheShippedProfileFile) {
    const fs::path shipped = fs::path(QORVU_OUT_DIR) / "qorvu32.INI.default";
    if (!fs::exists(shipped)) {
        GTEST_SKIP() << "no shipped profile file in the build";
    }
    const HostRun r = Host({"profiles"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path copy = windir_ / "qorvu32.INI";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadFile(copy), ReadFile(shipped));
    EXPECT_NE(r.out.find("profile file: " + copy.string()), std::string::npos) << r.out;
    // Exactly one profile is marked current.
    size_t marked = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 can match only at the start of the line, so an asterisk further
        // along is not counted.
        marked += line.rfind("* ", 0) == 0;
    }
    EXPECT_EQ(marked, 1u) << r.out;
}

TEST_F(HostTest, NamedProfileFile) {
    const fs::path file = windir_ / "mine.ini";
    std::ofstream(file) << "[qorvu]\n~Header=Mine\n~Mode=*Two\nOne=qorvu.1\n*two=qorvu.1\n"
                           "[One]\nDriver=qorvu.1\n";
    const HostRun r = Host({"profiles", "--profile-file", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // ~Header and ~Mode are not listed as profiles. "*Two" selects the key "*two" despite the
    // different case; in "* *two" the first asterisk marks the current profile and the second
    // belongs to its name.
    EXPECT_EQ(r.out, "profile file: " + file.string() + "\n  One\n* *two\n");

    const HostRun missing = Host({"profiles", "--profile-file", (windir_ / "none.ini").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
}

TEST_F(HostTest, WithoutAnyProfileFile) {
    // An installation without the shipped file: the modules alone in a folder of their own.
    const fs::path install = windir_ / "install";
    fs::create_directories(install);
    for (const char* f : {"qorvu", "qorvu32.FLT", "libw32.so", "libvornex32.so"}) {
        fs::copy_file(fs::path(QORVU_OUT_DIR) / f, install / f);
    }
    // Calls RunHost directly because Host would start the executable in the build directory, next
    // to any shipped profile file.
    const HostRun info = RunHost(install / "qorvu", {"info"}, {"QORVU_WINDIR=" + windir_.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("none (built-in defaults)"), std::string::npos) << info.out;
    const HostRun list =
        RunHost(install / "qorvu", {"profiles"}, {"QORVU_WINDIR=" + windir_.string()});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("built-in defaults"), std::string::npos) << list.out;
    // Falling back to the built-in defaults must not leave a profile file behind.
    EXPECT_FALSE(fs::exists(windir_ / "qorvu32.INI"));
}

} // namespace
