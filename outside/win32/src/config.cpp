// config.cpp: the Windows directory and the display, read from the environment
// at the first use and again after W32ReloadConfig.
//
// Windows directory: QORVU_WINDIR (made absolute against the current folder),
// else $XDG_CONFIG_HOME/qorvu, else $HOME/.config/qorvu (the password database's
// home folder when HOME is unset). It is created, with its parents, on first use.
//
// Display: QORVU_DISPLAY, parsed by config_display.cpp. A malformed value is
// treated as the default display and reported on standard error each time the
// configuration is read, so that a typing mistake is visible but nothing fails.
#include "config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "config_internal.h"
#include "files_resolve.h"
#include "w32/debug.h"

namespace w32 {
namespace {

struct Cache {
    std::mutex lock;
    bool haveWindir = false;
    std::string windir;
    bool haveDisplay = false;
    DeviceConfig display;
};

Cache& TheCache() {
    static Cache* cache = new Cache; // lives for the process
    return *cache;
}

std::string WithoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') {
        s.pop_back();
    }
    return s;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    if (passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return "/tmp";
}

void MakeFolders(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
                return; // the functions that use the folder report the failure
            }
        }
    }
}

std::string ReadWindowsDirectory() {
    std::string dir;
    const char* windir = std::getenv("QORVU_WINDIR");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (windir != nullptr && *windir != '\0') {
        dir = files::Slashes(windir);
        if (dir[0] != '/') {
            dir = files::CurrentFolder() + "/" + dir;
        }
    } else if (xdg != nullptr && *xdg == '/') {
        dir = std::string(xdg) + "/qorvu";
    } else {
        dir = HomeFolder() + "/.config/qorvu";
    }
    dir = WithoutTrailingSlash(dir);
    MakeFolders(dir);
    return dir;
}

} // namespace

const std::string& WindowsDirectory() {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.haveWindir) {
        c.windir = ReadWindowsDirectory();
        c.haveWindir = true;
    }
    return c.windir;
}

DeviceConfig Display() {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.haveDisplay) {
        const char* text = std::getenv("QORVU_DISPLAY");
        if (!ParseDisplay(text, c.display)) {
            std::fprintf(stderr,
                         "qorvu: QORVU_DISPLAY=\"%s\" is not WIDTHxHEIGHT@DPI:BITS or none;"
                         " using 1920x1080@96:32\n",
                         text);
        }
        c.haveDisplay = true;
    }
    return c.display;
}

void ForgetConfig() {
    Cache& c = TheCache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.haveWindir = false;
    c.haveDisplay = false;
}

} // namespace w32

extern "C" {

W32_EXPORT void W32ReloadConfig(void) {
    w32::ForgetConfig();
}

} // extern "C"
