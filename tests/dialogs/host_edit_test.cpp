// host_edit_test.cpp: `qorvu edit` run as a user runs it, with a script in place of
// the user: the settings reach the profile file, the final dialog state and what the
// host callback was told are printed, and failures give their exit status.
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "profiles_fixture.h"

namespace qvtest {
namespace {

struct HostRun {
    int status = -1;
    std::string out, err;
};

class HostEditTest : public DialogEnv {
  protected:
    void SetUp() override {
        DialogEnv::SetUp();
        WriteProfiles(TestProfiles());
    }
    HostRun Run(const std::string& args, const std::string& script, const std::string& env = "") {
        const std::string scriptPath = root_ + "/script.txt";
        WriteFile(scriptPath, script);
        const std::string cmd = "env " + env + " QORVU_WINDIR='" + windir_ + "' TMPDIR='" +
                                tempdir_ + "' '" + QORVU_OUT_DIR + "/qorvu' edit --profile-file '" +
                                profilePath_ + "' --script '" + scriptPath + "' " + args + " >'" +
                                root_ + "/out' 2>'" + root_ + "/err' </dev/null";
        HostRun r;
        const int rc = std::system(cmd.c_str());
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = ReadFile(root_ + "/out");
        r.err = ReadFile(root_ + "/err");
        return r;
    }
};

TEST_F(HostEditTest, ScriptedEditReachesTheProfileFile) {
    const HostRun r = Run("", Script({"expect hidden 113", "click 221", "click 224", "click 1"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("dialog ended with OK (1)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PROFILE"), std::string::npos) << r.out; // the final state
    const std::string base = SectionText(ReadFile(profilePath_), "Base");
    EXPECT_NE(base.find("Color Format=221\r\n"), std::string::npos) << base;
    EXPECT_NE(base.find("Compression Mode=224\r\n"), std::string::npos) << base;
}

TEST_F(HostEditTest, CallbackPrintsWhatTheHostIsTold) {
    const HostRun r = Run("--callback", Script({"expect visible 113", "click 113", "key escape"}));
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t init = r.out.find("code 272, value 16");
    const size_t help = r.out.find("code 258, value 112");
    const size_t end = r.out.find("code 16, value 16");
    ASSERT_NE(init, std::string::npos) << r.out;
    ASSERT_NE(help, std::string::npos) << r.out;
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_LT(init, help);
    EXPECT_LT(help, end);
    EXPECT_NE(r.out.find("dialog ended with Cancel (2)"), std::string::npos) << r.out;
}

TEST_F(HostEditTest, FailuresGiveTheirExitStatus) {
    const std::string before = ReadFile(profilePath_);
    HostRun r = Run("", Script({"click 222", "expect checked 215", "click 1"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(profilePath_), before); // the dialog was cancelled
    r = Run("--colors 16", "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--colors"), std::string::npos) << r.err;
}

// A memory failure is reported as one, with exit status 1, and never as the user's
// Cancel or OK: the setup's block (allocation 1) and the profile list's (2).
TEST_F(HostEditTest, MemoryFailuresSayWhatHappened) {
    const std::string before = ReadFile(profilePath_);
    const struct {
        const char* fail;
        const char* message;
    } rows[] = {
        {"1", "the filter cannot create a setup: there is not enough memory"},
        {"2", "the profile dialog cannot be shown: there is not enough memory"},
    };
    for (const auto& row : rows) {
        for (const char* args : {"", "--callback"}) {
            SCOPED_TRACE(std::string("allocation ") + row.fail + " " + args);
            const HostRun r = Run(args, Script({"click 221", "click 1"}),
                                  std::string("QORVU_MEMORY_FAIL=") + row.fail);
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
            EXPECT_EQ(r.out.find("dialog ended"), std::string::npos) << r.out;
            EXPECT_EQ(ReadFile(profilePath_), before);
        }
    }
}

} // namespace
} // namespace qvtest
