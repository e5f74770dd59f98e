// rc_tool_test.cpp: the qvrc command: exit status, the "file:line: message"
// diagnostic, and no output left behind by a failed run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the resource compiler as a child process and checks what a caller sees of it: the exit
// status, the printed text and the files it leaves. Qvrc returns the status and the text in a
// ToolRun, and the RcTool fixture gives the scripts and outputs a temporary directory named after
// the process id, removed after each test.
struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun Qvrc(const std::string& arguments) {
    ToolRun run;
    // Error output is merged into the pipe, so one string holds all messages. The arguments reach
    // the shell unquoted, so a path in them must not contain blanks.
    std::string command = std::string(QVRC_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.output.append(buffer, n);
    }
    int status = pclose(pipe);
    // pclose returns a wait status, not an exit code. A run ended by a signal gives -1, the same
    // as a pipe that could not be opened.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class RcTool : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qvrc_test_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the tool reads it.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(RcTool, CompilesAScript) {
    std::string script = Write("good.rc", "STRINGTABLE BEGIN 1, \"x\" END\n");
    std::string out = (dir_ / "good.cpp").string();
    ToolRun run = Qvrc("-o " + out + " " + script);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("W32Resources"), std::string::npos);
}

TEST_F(RcTool, MalformedScriptFailsWithFileAndLine) {
    std::string script = Write("bad.rc", "STRINGTABLE BEGIN\n 1, \"x\"\n 1, \"y\"\nEND\n");
    std::string out = (dir_ / "bad.cpp").string();
    ToolRun run = Qvrc("-o " + out + " " + script);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, script + ":3: string id 1 defined twice\n");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".tmp"));
}

TEST_F(RcTool, UsageAndUnreadableScript) {
    // Status 2 stands for a wrong command line, here no script or two scripts; status 1 is for a
    // script that cannot be read or compiled.
    EXPECT_EQ(Qvrc("").status, 2);
    EXPECT_EQ(Qvrc("-o x.cpp").status, 2);
    EXPECT_EQ(Qvrc("a.rc b.rc -o x.cpp").status, 2);
    ToolRun run = Qvrc("-o " + (dir_ / "x.cpp").string() + " " + (dir_ / "missing.rc").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("missing.rc: cannot read the script"), std::string::npos);
}

} // namespace
