// filter_fixture.h: helpers of the filter tests: a temporary folder that is removed
// again, file copies under other names, the module paths of the build, and the
// filter's exports looked up with GetProcAddress.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/filter_api.h"
#include "w32/w32.h"

namespace qvtest {

// Must stay above the other paths, which are built from it when the program starts.
inline const std::string kOutDir = QORVU_OUT_DIR;
inline const std::string kFilterFile = kOutDir + "/qorvu32.FLT";
inline const std::string kRecordingFile = kOutDir + "/recording_import.FLT";
inline const std::string kPartialFile = kOutDir + "/recording_import_partial.FLT";
inline const std::string kImportFile = kOutDir + "/DASKO32.FLT";

// Owns one folder under /tmp: made in the constructor and removed with everything in it by the
// destructor. Modules loaded from it should be freed first.
class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/qv_filter_XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        // An empty path means that mkdtemp failed and there is no folder to remove.
        if (!path_.empty()) {
            std::filesystem::remove_all(path_, ec);
        }
    }
    // Not copyable, since the first copy to be destroyed would delete the folder while the other
    // still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    // Only joins the text; nothing is created, so the result may name a file that does not exist
    // yet.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Replaces an existing target and reports failure through the result instead of throwing, so
// callers wrap it in EXPECT_TRUE or ASSERT_TRUE.
inline bool CopyTo(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// line ends as they are.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The filter's exports in one loaded module.
struct FilterProcs {
    // Not freed by this struct: whoever called LoadFilter has to call FreeLibrary, after the last
    // use of the pointers below.
    HMODULE module = 0;
    GetFilterInfoProc getFilterInfo = nullptr;
    QAVGetFilterVersionProc version = nullptr;
    CreateSetupProc createSetup = nullptr;
    DestroySetupProc destroySetup = nullptr;
    EscapeSetupProc escapeSetup = nullptr;
    ExportProc exportGR = nullptr;
    ExportProc exportBM = nullptr;
    ExportCallbackProc exportCB = nullptr;
    ExportCallbackProc exportBMCB = nullptr;
};

// Nothing checks T against the real function, so it has to match the export's signature and
// calling convention. A missing name gives null.
template <typename T>
T Proc(HMODULE module, const char* name) {
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

// Loads path; on failure the result's module is 0 and a test failure is added.
inline FilterProcs LoadFilter(const std::string& path) {
    FilterProcs p;
    p.module = LoadLibraryA(path.c_str());
    if (p.module == 0) {
        ADD_FAILURE() << "cannot load " << path << ": error " << GetLastError();
        return p;
    }
    p.getFilterInfo = Proc<GetFilterInfoProc>(p.module, "GetFilterInfo");
    p.version = Proc<QAVGetFilterVersionProc>(p.module, "QAVGetFilterVersion");
    p.createSetup = Proc<CreateSetupProc>(p.module, "CreateSetup");
    p.destroySetup = Proc<DestroySetupProc>(p.module, "DestroySetup");
    p.escapeSetup = Proc<EscapeSetupProc>(p.module, "EscapeSetup");
    p.exportGR = Proc<ExportProc>(p.module, "ExportGR");
    p.exportBM = Proc<ExportProc>(p.module, "ExportBM");
    p.exportCB = Proc<ExportCallbackProc>(p.module, "ExportCB");
    p.exportBMCB = Proc<ExportCallbackProc>(p.module, "ExportBMCB");
    // A missing export adds a failure but does not stop the test; its pointer stays null and the
    // module stays loaded.
    EXPECT_TRUE(p.getFilterInfo && p.version && p.createSetup && p.destroySetup && p.escapeSetup &&
                p.exportGR && p.exportBM && p.exportCB && p.exportBMCB)
        << "an export is missing from " << path;
    return p;
}

inline ExportFileSpec FileSpec(const std::string& path) {
    // Zeroed first because copy writes no terminator. At most sizeof path - 1 characters are
    // copied, so the last byte stays zero and a longer path is cut. An empty path leaves the field
    // all zero, which asks the job for a memory result.
    ExportFileSpec file{};
    path.copy(file.path, sizeof file.path - 1);
    return file;
}

} // namespace qvtest
