// version_linux.cpp: the runtime lines of `qorvu --version` under the stand-in: its two
// libraries, and the image and font libraries loaded into the process, each by the
// file that was really loaded (dl_iterate_phdr, symbolic links resolved).
#include <link.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

// The libraries worth naming: the image decoders and the font libraries.
constexpr const char* kLibraryPrefixes[] = {"libpng",  "libjpeg",     "libtiff",      "libgif",
                                            "libwebp", "libfreetype", "libfontconfig"};

int CollectLibrary(struct dl_phdr_info* info, size_t, void* data) {
    auto* names = static_cast<std::vector<std::string>*>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
        return 0;
    }
    char* real = realpath(info->dlpi_name, nullptr);
    std::string path = real != nullptr ? real : info->dlpi_name;
    free(real);
    const std::string file = path.substr(path.find_last_of('/') + 1);
    for (const char* prefix : kLibraryPrefixes) {
        if (file.rfind(prefix, 0) == 0) {
            for (const std::string& seen : *names) {
                if (seen == file) {
                    return 0;
                }
            }
            names->push_back(file);
        }
    }
    return 0;
}

} // namespace

void PrintRuntimeVersions() {
    std::printf("libw32.so %s, libvornex32.so %s\n", QORVU_VERSION, QORVU_VERSION);
    std::vector<std::string> names;
    dl_iterate_phdr(CollectLibrary, &names);
    std::string line;
    for (const std::string& n : names) {
        line += (line.empty() ? "" : ", ") + n;
    }
    std::printf("libraries: %s\n", line.empty() ? "none found" : line.c_str());
}

} // namespace host
