// qvrc_main.cpp: the resource compiler's command line.
//
//   qvrc -o OUTPUT.cpp SCRIPT.rc
//
// Reads the script, writes the C++ source of its resources (rc_blob.h). A fault
// prints "file:line: message" on standard error and exits with 1; a usage error
// exits with 2. The output is written to a temporary file and renamed into
// place, so a failed run never leaves a partial source behind.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "rc_blob.h"
#include "rc_parse.h"

namespace {

int Usage() {
    std::fputs("usage: qvrc -o OUTPUT.cpp SCRIPT.rc\n", stderr);
    return 2;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    std::string output;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (argv[i][0] == '-' || !script.empty()) {
            return Usage();
        } else {
            script = argv[i];
        }
    }
    if (output.empty() || script.empty()) {
        return Usage();
    }
    std::string text;
    if (!ReadFile(script, text)) {
        std::fprintf(stderr, "%s: cannot read the script\n", script.c_str());
        return 1;
    }
    rc::Script parsed;
    rc::Error error;
    std::vector<uint8_t> blob;
    if (!rc::ParseScript(script, text, parsed, error) ||
        !rc::BuildBlob(script, parsed, blob, error)) {
        std::fprintf(stderr, "%s\n", rc::Describe(error).c_str());
        return 1;
    }
    if (!WriteFile(output, rc::EmitSource(blob, script))) {
        std::fprintf(stderr, "%s: cannot write the output\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvrc: %s\n", e.what());
        return 1;
    }
}
