// files_resolve.cpp: case-insensitive path resolution and the folders that the
// search orders of LoadLibraryA and OpenFile start from.
//
// Resolution decisions: an exact spelling wins over a case-insensitive match, so a
// folder holding both "a.ini" and "A.INI" resolves each to itself; among several
// case-insensitive matches the first in byte order is taken, so the result does not
// depend on the order readdir returns. Every folder on the way must be a folder
// (symbolic links are followed for that test, and kept in the returned path).
#include "files_resolve.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace w32::files {
namespace {

// Only A to Z change; other bytes, including those of multi-byte UTF-8 characters, must match
// exactly.
char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is <= so that start can land just past a trailing slash; end + 1 after the last
    // piece then ends the loop. Empty pieces are dropped: "/a//b/" gives "a" and "b", and "/"
    // gives nothing.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
    // The root already ends in a slash, so joining it the usual way would give "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entry of folder that equals name ignoring case, smallest in byte order.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string& match) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        // The test of found must come before the comparison, as match holds no candidate until the
        // first hit. With "Readme" and "README" present, "readme" yields "README", because 'E'
        // sorts before 'e'.
        if (SameTextNoCase(candidate, name) && (!found || candidate < match)) {
            match = candidate;
            found = true;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::string Slashes(const char* name) {
    std::string s = name == nullptr ? std::string() : std::string(name);
    for (char& c : s) {
        if (c == '\\') {
            c = '/';
        }
    }
    return s;
}

bool HasFolder(const char* name) {
    for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            return true;
        }
    }
    return false;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return true;
}

bool Resolve(const std::string& path, const std::string& base, std::string& out) {
    std::string p = Slashes(path.c_str());
    if (p.empty()) {
        errno = ENOENT;
        return false;
    }
    std::vector<std::string> done; // resolved components
    // The components of the base go in as spelled, without case matching or handling of "." and
    // "..". Only the components of path itself go through the loop below.
    if (p[0] != '/') {
        for (std::string& c : Components(base.empty() ? CurrentFolder() : base)) {
            done.push_back(std::move(c));
        }
    }
    auto current = [&done] {
        std::string s = "/";
        for (const std::string& c : done) {
            s = Join(s, c);
        }
        return s;
    };
    std::vector<std::string> parts = Components(p);
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".") {
            continue;
        }
        // At the root ".." has no effect. The component it removes has already been found on disk,
        // so "/missing/../b" fails at "missing" even if "/b" exists.
        if (part == "..") {
            if (!done.empty()) {
                done.pop_back();
            }
            continue;
        }
        std::string folder = current();
        struct stat st {};
        // This separates the two errors: a regular file used as a folder gives ENOTDIR, while a
        // folder that does not exist already failed with ENOENT when its own name was looked up.
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        std::string exact = Join(folder, part);
        // lstat accepts a link by its own name, even a dangling one; the stat of the next round or
        // the final one follows it. A hit here also avoids reading the folder.
        if (lstat(exact.c_str(), &st) == 0) {
            done.push_back(part);
            continue;
        }
        std::string match;
        if (!MatchInFolder(folder, part, match)) {
            errno = ENOENT;
            return false;
        }
        done.push_back(match);
    }
    std::string result = current();
    struct stat st {};
    // Needed for what the loop did not follow: a last component that is a dangling link, or a path
    // such as "." that adds no component to the base. out is assigned only after this succeeds, so
    // a failure leaves the caller's string as it was.
    if (stat(result.c_str(), &st) != 0) {
        errno = ENOENT;
        return false;
    }
    out = result;
    return true;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return std::string();
    }
    // readlink writes no terminating NUL, so the length has to come from n.
    return std::string(buffer, static_cast<size_t>(n));
}

std::string ExecutableFolder() {
    std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    // An empty path from a failed readlink also ends up here, so the current folder stands in for
    // the executable's.
    if (slash == std::string::npos) {
        return CurrentFolder();
    }
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return "/";
    }
    return buffer;
}

DWORD ErrorFromErrno(int code) {
    switch (code) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // Unlisted codes land here too, such as the EIO that CommitReplacement can return.
    default:
        return ERROR_ACCESS_DENIED;
    }
}

DWORD StoreWithNeededSize(const std::string& text, char* out, DWORD size) {
    // Keeps length + 1 below from wrapping to 0 in a DWORD.
    if (text.size() >= 0xFFFFFFFFu) {
        return 0;
    }
    DWORD length = static_cast<DWORD>(text.size());
    // The NUL needs a place as well: "/tmp/" has length 5, so size 6 stores it and returns 5,
    // while size 5 stores nothing and returns 6.
    if (out == nullptr || length >= size) {
        return length + 1;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return length;
}

std::string BaseName(const std::string& path) {
    std::string p = Slashes(path.c_str());
    size_t slash = p.rfind('/');
    // A path ending in a separator gives an empty name.
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

} // namespace w32::files
