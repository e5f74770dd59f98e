// fuzz_profile.cpp: the profile-file reader and writer on arbitrary file contents.
//
// Each input is written to a file in a private temporary folder (made once, under
// TMPDIR or /tmp); the target then lists the sections and the keys of the first
// section, reads a value and an integer, sets a key, deletes a key and a section,
// and checks what must hold whatever the file holds: every result fits its buffer
// with the documented terminators, a key set reads back as written, the bytes
// before an appended section are the original bytes, and a delete leaves a section
// list that the file can still be read for. Nothing is written outside the folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "w32/w32.h"

namespace {

char folderAtExit[4096]; // removed at exit; a plain array outlives every destructor

const std::string& Folder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/qorvu-fuzz-profile-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        std::snprintf(folderAtExit, sizeof folderAtExit, "%s", pattern.c_str());
        std::atexit([] { rmdir(folderAtExit); });
        return pattern;
    }();
    return folder;
}

bool Store(const std::string& path, const uint8_t* data, size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

std::string Load(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
            bytes.append(chunk, n);
        }
        std::fclose(f);
    }
    return bytes;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// A list result: within the buffer and ended by two NULs, the names' last NUL and
// one more, or (cut inside a name, return size - 2) two NULs after the cut.
void CheckList(const char* buffer, DWORD size, DWORD n) {
    if (size < 2) {
        Check(n == 0 && buffer[0] == '\0');
        return;
    }
    Check(n < size && buffer[n] == '\0');
    Check(n == 0 || buffer[n - 1] == '\0' || (n + 2 == size && buffer[n + 1] == '\0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = Folder() + "/input.ini";
    if (!Store(file, data, size)) {
        return 0;
    }
    const char* f = file.c_str();
    char sections[300];
    char keys[300];
    char value[64];

    // The buffer sizes vary with the input, so that truncation is reached.
    const DWORD listSize = size > 0 ? 1u + data[0] % sizeof sections : sizeof sections;
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", sections, listSize, f);
    CheckList(sections, listSize, n);
    n = GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, f);
    CheckList(sections, sizeof sections, n);
    const std::string first = n > 0 ? std::string(sections) : std::string("qorvu");

    n = GetPrivateProfileStringA(first.c_str(), nullptr, "", keys, sizeof keys, f);
    CheckList(keys, sizeof keys, n);
    const std::string key = n > 0 ? std::string(keys) : std::string("Driver");

    const DWORD valueSize = size > 1 ? 1u + data[1] % sizeof value : sizeof value;
    n = GetPrivateProfileStringA(first.c_str(), key.c_str(), "default", value, valueSize, f);
    Check(n < valueSize && value[n] == '\0' && std::strlen(value) == n);
    (void)GetPrivateProfileIntA(first.c_str(), key.c_str(), -1, f);

    // Set an existing key (when the names can be written back) and read it back.
    if (WritePrivateProfileStringA(first.c_str(), key.c_str(), "fuzz value", f)) {
        n = GetPrivateProfileStringA(first.c_str(), key.c_str(), "", value, sizeof value, f);
        Check(std::string(value, n) == "fuzz value");
    }
    // A new section goes after the original bytes, which stay as they were. The key
    // list of a missing section is the default, which no key name can spell ('=').
    const std::string before = Load(file);
    char probe[8];
    GetPrivateProfileStringA("~fuzz section~", nullptr, "=none=", probe, sizeof probe, f);
    const bool existed = std::strcmp(probe, "=none=") != 0;
    if (WritePrivateProfileStringA("~fuzz section~", "~new key~", "42", f)) {
        const std::string after = Load(file);
        Check(existed ||
              (after.size() > before.size() && after.compare(0, before.size(), before) == 0));
        Check(GetPrivateProfileIntA("~FUZZ SECTION~", "~NEW KEY~", 0, f) == 42u);
    }
    (void)WritePrivateProfileStringA(first.c_str(), key.c_str(), nullptr, f);
    (void)WritePrivateProfileStringA(first.c_str(), nullptr, nullptr, f);
    n = GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, f);
    CheckList(sections, sizeof sections, n);
    unlink(f);
    return 0;
}
