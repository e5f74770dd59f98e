// cmd_export.cpp: `qorvu export SOURCE OUTPUT [options]`: a setup from the profile
// file, the options applied through the filter's escapes (and, for the settings no
// escape reaches, through a private copy of the profile file), then one export;
// with --save, after it succeeded, the given settings go into the profile file in
// one replacement (profile_save.cpp).
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/setting_ids.h"
#include "filter_api.h"
#include "host/export_interrupt.h"
#include "host/export_options.h"
#include "host/export_paths.h"
#include "host/export_report.h"
#include "host/host.h"
#include "host/keep_pixels.h"
#include "host/profile_save.h"
#include "host/source_probe.h"
#include "platform/result_codes.h"
#include "vornex32/vornex32.h"

namespace host {
namespace {

constexpr char kOverrideProfile[] = "qorvu export";

struct FilterProcs {
    CreateSetupProc createSetup = nullptr;
    DestroySetupProc destroySetup = nullptr;
    EscapeSetupProc escapeSetup = nullptr;
    ExportProc exportBM = nullptr, exportGR = nullptr;
    ExportCallbackProc exportBMCB = nullptr, exportCB = nullptr;
};

template <typename T>
bool Find(HMODULE module, const char* name, T& out) {
    out = qv::ProcAddress<T>(module, name);
    if (out == nullptr) {
        std::fprintf(stderr, "qorvu: the filter does not export %s\n", name);
    }
    return out != nullptr;
}

bool FindAll(HMODULE m, FilterProcs& p) {
    return Find(m, "CreateSetup", p.createSetup) && Find(m, "DestroySetup", p.destroySetup) &&
           Find(m, "EscapeSetup", p.escapeSetup) && Find(m, "ExportBM", p.exportBM) &&
           Find(m, "ExportGR", p.exportGR) && Find(m, "ExportBMCB", p.exportBMCB) &&
           Find(m, "ExportCB", p.exportCB);
}

// Where a callback export's bytes go (one export per process), and the file's first
// bytes, kept to read the written size back.
struct CallbackSink {
    int fd = -1;
    uint8_t head[32] = {};
    size_t headBytes = 0;
    int error = 0; // errno of a failed write
};
CallbackSink g_sink;

int32_t WINAPI WriteToSink(uintptr_t, const void* bytes, uint32_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; i < count && g_sink.headBytes < sizeof g_sink.head; ++i) {
        g_sink.head[g_sink.headBytes++] = p[i];
    }
    for (uint32_t done = 0; done < count;) {
        const ssize_t n = write(g_sink.fd, p + done, count - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            g_sink.error = errno;
            return static_cast<int32_t>(done);
        }
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(count);
}

// The written picture's size from a file's first bytes; false when unreadable.
bool WrittenSize(const std::string& path, long& width, long& height) {
    uint8_t head[32] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return BmpHeaderSize(head, n, width, height);
}

std::string Number(int v) {
    return std::to_string(v);
}

bool HasProfile(const std::string& file, const std::string& name) {
    char driver[32] = {};
    return GetPrivateProfileStringA(name.c_str(), "Driver", "", driver, sizeof driver,
                                    file.c_str()) != 0;
}

// A private profile file for this export: a copy of file (or, without one, a profile
// holding the built-in defaults) with the overrides written into profile. Returns
// its path, or "" on failure.
std::string MakeOverrideFile(const std::string& file, std::string& profile) {
    const std::string temp = NewScratchFile(std::string(), "copy");
    if (temp.empty()) {
        return {};
    }
    if (!file.empty()) {
        if (!CopyFileWhole(file, temp)) {
            DeleteFileA(temp.c_str());
            return {};
        }
        return temp;
    }
    const std::string kDefaults[][2] = {{"Driver", "qorvu.1"},
                                        {"File Type", std::to_string(qv::kFileWin3)},
                                        {"Compression Mode", std::to_string(qv::kCompressDefault)},
                                        {"Color Format", std::to_string(qv::kFormat256)},
                                        {"Color Mode", std::to_string(qv::kColorNormal)},
                                        {"Resolution Mode", std::to_string(qv::kResSource)},
                                        {"X Resolution", "96"},
                                        {"Y Resolution", "96"},
                                        {"Size Mode", std::to_string(qv::kSizeSource)},
                                        {"Width", "6.67"},
                                        {"Height", "5.00"},
                                        {"Line Mode", std::to_string(qv::kLineModeDefault)}};
    profile = kOverrideProfile;
    bool ok =
        WritePrivateProfileStringA(kIndexSection, profile.c_str(), "qorvu.1", temp.c_str()) != 0;
    for (const auto& kv : kDefaults) {
        ok = ok && WritePrivateProfileStringA(profile.c_str(), kv[0].c_str(), kv[1].c_str(),
                                              temp.c_str()) != 0;
    }
    if (!ok) {
        DeleteFileA(temp.c_str());
        return {};
    }
    return temp;
}

// Writes the settings no escape reaches (and, with --save, the modes) into profile.
bool WriteProfileKeys(const ExportOptions& o, const std::string& file, const std::string& profile,
                      bool modes) {
    bool ok = true;
    auto put = [&](const char* key, int v) {
        ok = ok &&
             WritePrivateProfileStringA(profile.c_str(), key, Number(v).c_str(), file.c_str()) != 0;
    };
    if (o.fileType) {
        put("File Type", *o.fileType);
    }
    if (o.colorMode) {
        put("Color Mode", *o.colorMode);
    }
    if (modes && o.resolutionMode) {
        put("Resolution Mode", 307 + *o.resolutionMode);
    }
    if (modes && o.sizeMode) {
        put("Size Mode", 600 + *o.sizeMode);
    }
    return ok;
}

// Applies the escapes, with writeProfile also into the setup's profile file; the
// complaint of the first that the filter refuses, else "".
std::string ApplyEscapes(const FilterProcs& p, HGLOBAL setup, const ExportOptions& o,
                         bool writeProfile) {
    const int32_t save = writeProfile ? 1 : 0;
    auto escape = [&](int32_t code, int32_t size, intptr_t input) {
        return p.escapeSetup(setup, code, size, input, nullptr, save) == 0;
    };
    auto addr = [](const void* v) { return reinterpret_cast<intptr_t>(v); };
    int32_t v = 0;
    if (o.colorEscape && !(v = *o.colorEscape, escape(QV_ESC_COLOR_FORMAT, 4, addr(&v)))) {
        return "the filter refused the colour format";
    }
    if (o.compressionEscape &&
        !(v = *o.compressionEscape, escape(QV_ESC_COMPRESSION, 4, addr(&v)))) {
        return "the filter refused the compression";
    }
    if (o.resolutionMode) {
        v = *o.resolutionMode;
        escape(QV_ESC_RESOLUTION_MODE, 4, addr(&v));
        int32_t x = o.xDpi, y = o.yDpi;
        if (v == 3 && !(escape(QV_ESC_X_RESOLUTION, 4, addr(&x)) &&
                        escape(QV_ESC_Y_RESOLUTION, 4, addr(&y)))) {
            return "the filter refused the resolution";
        }
    }
    if (o.sizeMode) {
        v = *o.sizeMode;
        escape(QV_ESC_SIZE_MODE, 4, addr(&v));
        double w = o.widthInches, h = o.heightInches;
        if (v == 3 && !(escape(QV_ESC_WIDTH, 8, addr(&w)) && escape(QV_ESC_HEIGHT, 8, addr(&h)))) {
            return "the filter refused the size";
        }
    }
    return {};
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qorvu: %s\n", message.c_str());
    return kExitFailed;
}

// The failure message: the code and its text, the detail, and the system's reason.
void ReportFailure(int result, const ExportOptions& o, const std::string& source) {
    char detail[MAX_PATH] = {};
    VxStatusDetail(detail);
    std::string text = detail;
    std::string reason;
    if (result == qv::ERR_STREAM) {
        const std::string shown = o.output == "-" ? std::string("standard output") : o.output;
        if (g_sink.error != 0) {
            reason = std::strerror(g_sink.error);
        } else if (ClassifyOutput(o.output) == OutputKind::kFile) {
            reason = OutputFailureReason(o.output);
        }
        text = text.empty() ? shown : text;
    } else if (result == qv::ERR_SOURCE_OPEN) {
        reason = SourceFailureReason(source);
    }
    // A copied source is named as given, not by the private file it was copied to.
    const std::string named = o.source == "-" ? std::string("standard input") : o.source;
    for (size_t at = 0; source != o.source && (at = text.find(source, at)) != std::string::npos;
         at += named.size()) {
        text.replace(at, source.size(), named);
    }
    if (!reason.empty() && text.find(reason) == std::string::npos) {
        text += (text.empty() ? "" : ": ") + reason;
    }
    std::fprintf(stderr, "qorvu: export failed (%d): %s%s%s\n", result, VxResultText(result),
                 text.empty() ? "" : ": ", text.c_str());
}

// Ctrl-C before the export began: the message of a stopped export, exit 130.
int Stopped(const char* when) {
    std::fprintf(stderr, "qorvu: export failed (%d): %s: %s\n", qv::ERR_ABORTED,
                 VxResultText(qv::ERR_ABORTED), when);
    return kExitInterrupted;
}

// The export itself, on a setup with the options applied. source: the path the import
// filter reads (a spooled copy of standard input, or o.source).
int ExportWithSetup(const FilterProcs& p, HGLOBAL setup, const ExportOptions& o,
                    const std::string& source, const EffectiveSettings& settings,
                    const std::string& profile) {
    const std::string refused = ApplyEscapes(p, setup, o, false);
    if (!refused.empty()) {
        return Fail(refused);
    }
    SourceFacts facts;
    if (!StartsAsMetafile(source)) {
        ProbeSource(ModuleFolder(), source, facts);
    }
    if (Interrupted()) {
        return Stopped("before the export began");
    }
    KeepSourcePixels(p.escapeSetup, setup, o, settings.xDpi, facts);
    if (!VxSetRequestText(source.c_str())) {
        return Fail("the source path is too long");
    }
    VxSetProgressDisplay(o.quiet ? FALSE : TRUE);
    VxSetImportFlags(o.keepOrientation ? VX_IMPORT_KEEP_ORIENTATION : 0);
    VxSetMemoryLimit(o.memoryLimit);
    if (Interrupted()) {
        return Stopped("before the export began");
    }

    ExportFileSpec spec = {};
    PictureRecord picture = {};
    const OutputKind kind = ClassifyOutput(o.output);
    if (kind == OutputKind::kFile) {
        std::memcpy(spec.path, o.output.c_str(), o.output.size() + 1);
    }
    g_sink = CallbackSink{};
    if (kind == OutputKind::kStdout) {
        g_sink.fd = STDOUT_FILENO;
    } else if (kind == OutputKind::kDirect) {
        std::string why;
        g_sink.fd = OpenDirectOutput(o.output, why);
        if (g_sink.fd < 0) {
            std::fprintf(stderr, "qorvu: export failed (%d): %s: %s: %s\n", qv::ERR_STREAM,
                         VxResultText(qv::ERR_STREAM), o.output.c_str(), why.c_str());
            return kExitFailed;
        }
    }
    int16_t result = 0;
    if (kind != OutputKind::kFile) {
        const ExportCallbackProc run = o.vector ? p.exportCB : p.exportBMCB;
        result = run(&spec, &picture, setup, 0, WriteToSink);
        if (kind == OutputKind::kDirect) {
            close(g_sink.fd);
        }
    } else {
        result = (o.vector ? p.exportGR : p.exportBM)(&spec, &picture, setup);
    }
    if (result != 0) {
        ReportFailure(result, o, source);
        return result == qv::ERR_ABORTED ? kExitInterrupted : kExitFailed;
    }
    long width = 0, height = 0;
    const bool written = kind == OutputKind::kFile
                             ? WrittenSize(o.output, width, height)
                             : BmpHeaderSize(g_sink.head, g_sink.headBytes, width, height);
    if (!o.quiet && written && facts.width > 0) {
        const std::string note =
            SizeNote(facts.width, facts.height, facts.dpi, width, height, o, settings, profile);
        if (!note.empty()) {
            std::fprintf(stderr, "qorvu: note: %s\n", note.c_str());
        }
    }
    return kExitOk;
}

// The source the import filter reads: o.source, or a private copy of standard input or
// of a pipe (spooled then names it, for removal). Returns kExitOk or the exit status.
int PrepareSource(ExportOptions& o, std::string& source, std::string& spooled) {
    std::string reason;
    bool copied = false, interrupted = false;
    if (!PrepareSourceFile(o.source, source, copied, reason, interrupted)) {
        if (interrupted) {
            return Stopped(o.source == "-" ? "while reading standard input"
                                           : "while reading the source");
        }
        return Fail("cannot read " + reason);
    }
    if (copied) {
        spooled = source;
    }
    // Without a name to go by (standard input), a metafile is told by its first bytes.
    if (o.source == "-") {
        o.vector = o.vector || StartsAsMetafile(source);
    }
    return kExitOk;
}

// --save, after the export succeeded: every given setting into profile of file, as
// one replacement of the file. The filter writes its own keys, through the same
// escapes on a setup of the staging copy, so the saved text is the filter's.
int SaveExportSettings(const FilterProcs& p, HMODULE filter, const ExportOptions& o,
                       const std::string& file, const std::string& profile) {
    const std::string failure = SaveSettings(file, [&](const std::string& staging) {
        if (!WriteProfileKeys(o, staging, profile, true)) {
            return ReasonText(GetLastError());
        }
        const HGLOBAL setup = p.createSetup(filter, staging.c_str(), profile.c_str(), nullptr);
        if (setup == 0) {
            return ReasonText(ERROR_NOT_ENOUGH_MEMORY);
        }
        const bool refused = !ApplyEscapes(p, setup, o, true).empty();
        const DWORD error = GetLastError();
        p.destroySetup(setup);
        return refused ? ReasonText(error) : std::string();
    });
    return failure.empty() ? kExitOk : Fail(failure);
}

// Prints the warnings for options that will change nothing.
void WarnIgnoredOptions(const ExportOptions& o, const EffectiveSettings& settings) {
    for (const std::string& w : IgnoredOptionWarnings(o, settings)) {
        std::fprintf(stderr, "qorvu: warning: %s\n", w.c_str());
    }
}

} // namespace

int RunExport(const std::vector<std::string>& args) {
    ExportOptions o;
    const std::string complaint = ParseExportOptions(args, o);
    if (!complaint.empty()) {
        return UsageError("export", complaint);
    }
    if (o.help) {
        return PrintHelp("export");
    }
    if (o.source.size() >= MAX_PATH || o.output.size() >= MAX_PATH) {
        return Fail("paths of 260 characters or more cannot be exported");
    }
    HoldInterrupts();
    SweepTemporaryFolder();
    std::string file = LocateProfileFile(o.profileFile);
    if (!o.profileFile.empty() && file.empty()) {
        return Fail("profile file " + o.profileFile + " not found");
    }
    SweepProfileFolder(file);
    std::string profile = o.profile;
    if (!file.empty()) {
        if (profile.empty()) {
            profile = CurrentProfile(file);
        }
        if (profile.empty()) {
            return Fail("the profile file " + file + " names no current profile: use --profile");
        }
        if (!HasProfile(file, profile)) {
            return Fail("no profile '" + profile + "' in " + file);
        }
    } else if (!profile.empty()) {
        return Fail("there is no profile file to take the profile '" + profile + "' from");
    }
    if (o.save && file.empty()) {
        return Fail("--save: there is no profile file to save into");
    }
    const EffectiveSettings settings = ReadEffectiveSettings(file, profile, o);
    WarnIgnoredOptions(o, settings);
    std::string source, spooled;
    if (const int status = PrepareSource(o, source, spooled); status != kExitOk) {
        return status;
    }

    // Settings that no escape reaches, and the modes when one is the printer's (its
    // resolution and page are taken only when the profile is loaded), go into a private
    // copy that lives for this export only; --save writes them, with the rest, once the
    // export has succeeded.
    const std::string profileFile = file;
    std::string temp;
    const bool printerMode = (o.resolutionMode && *o.resolutionMode == kModePrinter) ||
                             (o.sizeMode && *o.sizeMode == kModePrinter);
    if (o.fileType || o.colorMode || printerMode) {
        temp = MakeOverrideFile(file, profile);
        if (temp.empty() || !WriteProfileKeys(o, temp, profile, printerMode)) {
            if (!temp.empty()) {
                DeleteFileA(temp.c_str());
            }
            if (!spooled.empty()) {
                unlink(spooled.c_str());
            }
            return Fail("cannot make a temporary profile file");
        }
        file = temp;
    }

    std::string modulePath;
    const HMODULE filter = LoadFilter(modulePath);
    FilterProcs p;
    int status = kExitFailed;
    if (filter != 0 && FindAll(filter, p)) {
        const HGLOBAL setup = p.createSetup(filter, file.empty() ? nullptr : file.c_str(),
                                            profile.empty() ? nullptr : profile.c_str(), nullptr);
        if (setup == 0) {
            Fail("the filter cannot create a setup");
        } else {
            status = ExportWithSetup(p, setup, o, source, settings, profile);
            p.destroySetup(setup);
            if (status == kExitOk && o.save) {
                status = SaveExportSettings(p, filter, o, profileFile, profile);
            }
        }
    }
    if (filter != 0) {
        FreeLibrary(filter);
    }
    if (!temp.empty()) {
        DeleteFileA(temp.c_str());
    }
    if (!spooled.empty()) {
        unlink(spooled.c_str());
    }
    return status;
}

} // namespace host
