// modules.cpp: the module table and LoadLibraryA, FreeLibrary, GetModuleHandleA,
// GetModuleFileNameA, ModulePath.
//
// A module is a shared library opened with dlopen(RTLD_NOW | RTLD_LOCAL). Its
// handle is a 32-bit value that is never reused within the process (0x10000000
// upwards in steps of 0x10000), so a handle kept after FreeLibrary fails cleanly.
// The executable has the fixed handle kExecutableModule.
//
// Decisions:
// - Names: '\' separates folders like '/'. A name without an extension gets
//   ".DLL"; a trailing '.' means "no extension" and is dropped.
// - A name with a folder is resolved case-insensitively (files_resolve.h); a
//   relative one, and a bare name, is looked for in the executable's folder, the
//   current folder and the Windows directory, in that order.
// - The same file (device and inode) loaded twice gives the same handle and a
//   reference count; the file name kept is the one of the first load. The
//   executable's own file gives kExecutableModule.
// - DllMain (optional) gets DLL_PROCESS_ATTACH after the first load; FALSE makes
//   it get DLL_PROCESS_DETACH at once, the module is unloaded and LoadLibraryA
//   fails with ERROR_DLL_INIT_FAILED. The last FreeLibrary sends
//   DLL_PROCESS_DETACH before the module is closed. Modules still loaded at
//   process exit get no notification.
// - Failures: no such file ERROR_MOD_NOT_FOUND; a library that needs a missing
//   library ERROR_MOD_NOT_FOUND, a missing symbol ERROR_PROC_NOT_FOUND, anything
//   else dlopen refuses ERROR_BAD_EXE_FORMAT.
// - Every new load takes the next load epoch before dlopen (so that what its
//   constructors and DllMain allocate already counts as the module's); the
//   owner of a global memory block (W32GlobalOwner) is the module whose code
//   holds the allocating call and that was loaded no later than the block.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "config.h"
#include "files_resolve.h"
#include "module_table.h"
#include "modules_internal.h"
#include "w32/module_abi.h"

namespace w32 {
namespace {

constexpr HMODULE kFirstModule = 0x10000000u;
constexpr HMODULE kModuleStep = 0x10000u;
constexpr size_t kMaxNameLength = 4095;

struct Module {
    HMODULE handle = 0;
    void* library = nullptr;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    uint32_t references = 0;
    uint64_t loadEpoch = 0; // the epoch its load began
};

struct Modules {
    std::recursive_mutex lock; // DllMain may load or free modules
    std::vector<std::unique_ptr<Module>> loaded;
    HMODULE next = kFirstModule;
    void* executable = nullptr;
};

std::atomic<uint64_t> g_loadEpoch{0}; // loads begun so far

Modules& TheModules() {
    static Modules* modules = new Modules; // lives for the process
    return *modules;
}

Module* ByHandle(Modules& m, HMODULE handle) {
    for (auto& mod : m.loaded) {
        if (mod->handle == handle) {
            return mod.get();
        }
    }
    return nullptr;
}

Module* ByFile(Modules& m, const struct stat& st) {
    for (auto& mod : m.loaded) {
        if (mod->device == st.st_dev && mod->inode == st.st_ino) {
            return mod.get();
        }
    }
    return nullptr;
}

void Remove(Modules& m, HMODULE handle) {
    for (size_t i = 0; i < m.loaded.size(); ++i) {
        if (m.loaded[i]->handle == handle) {
            m.loaded.erase(m.loaded.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

DWORD OpenError() {
    const char* text = dlerror();
    if (text == nullptr) {
        return ERROR_BAD_EXE_FORMAT;
    }
    if (std::strstr(text, "cannot open shared object file") != nullptr) {
        return ERROR_MOD_NOT_FOUND;
    }
    if (std::strstr(text, "undefined symbol") != nullptr) {
        return ERROR_PROC_NOT_FOUND;
    }
    return ERROR_BAD_EXE_FORMAT;
}

BOOL Notify(HMODULE handle, void* library, DWORD reason) {
    auto entry = reinterpret_cast<W32DllMainProc>(OwnSymbol(library, W32_DLLMAIN_SYMBOL));
    if (entry == nullptr) {
        return TRUE;
    }
    try {
        return entry(handle, reason, nullptr);
    } catch (...) {
        return FALSE; // an exception must not cross into the caller
    }
}

HMODULE Load(const char* name) {
    std::string file = ModuleFileName(name);
    std::string path;
    if (file.empty() || !FindModuleFile(file, path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    struct stat self {};
    std::string exe = files::ExecutablePath();
    if (stat(exe.c_str(), &self) == 0 && self.st_dev == st.st_dev && self.st_ino == st.st_ino) {
        return kExecutableModule; // already loaded, never unloaded
    }
    Modules& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (Module* known = ByFile(m, st)) {
        if (known->references == UINT32_MAX) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        ++known->references;
        return known->handle;
    }
    if (m.next == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); // every handle value has been used
        return 0;
    }
    auto mod = std::make_unique<Module>();
    mod->handle = m.next;
    mod->path = path;
    mod->device = st.st_dev;
    mod->inode = st.st_ino;
    mod->references = 1;
    mod->loadEpoch = g_loadEpoch.fetch_add(1) + 1;
    m.loaded.reserve(m.loaded.size() + 1);
    (void)dlerror();
    mod->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mod->library == nullptr) {
        SetLastError(OpenError());
        return 0;
    }
    HMODULE handle = mod->handle;
    void* library = mod->library;
    m.next = m.next > UINT32_MAX - kModuleStep ? 0 : m.next + kModuleStep;
    m.loaded.push_back(std::move(mod)); // reserved above: cannot throw
    if (!Notify(handle, library, DLL_PROCESS_ATTACH)) {
        (void)Notify(handle, library, DLL_PROCESS_DETACH);
        Remove(m, handle);
        dlclose(library);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return 0;
    }
    return handle;
}

} // namespace

std::string ModuleFileName(const char* name) {
    if (name == nullptr || *name == '\0' || std::strlen(name) > kMaxNameLength) {
        return std::string();
    }
    std::string file = files::Slashes(name);
    std::string base = files::BaseName(file);
    if (base.empty() || base == "." || base == "..") {
        return std::string();
    }
    if (base.back() == '.') {
        file.pop_back();
    } else if (base.find('.') == std::string::npos) {
        file += ".DLL";
    }
    return file;
}

bool FindModuleFile(const std::string& file, std::string& path) {
    if (file[0] == '/') {
        return files::Resolve(file, std::string(), path);
    }
    const std::string folders[] = {files::ExecutableFolder(), files::CurrentFolder(),
                                   WindowsDirectory()};
    for (const std::string& folder : folders) {
        struct stat st {};
        if (files::Resolve(file, folder, path) && stat(path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            return true;
        }
    }
    return false;
}

void* OwnSymbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) {
        return nullptr;
    }
    void* address = dlsym(library, name);
    if (address == nullptr) {
        return nullptr;
    }
    void* ownMap = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &ownMap) != 0) {
        return nullptr;
    }
    Dl_info info{};
    void* symbolMap = nullptr;
    if (dladdr1(address, &info, &symbolMap, RTLD_DL_LINKMAP) == 0 || symbolMap != ownMap) {
        return nullptr; // defined by a library the module depends on
    }
    return address;
}

void* ModuleLibrary(HMODULE module) {
    Modules& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (module == 0 || module == kExecutableModule) {
        if (m.executable == nullptr) {
            m.executable = dlopen(nullptr, RTLD_NOW);
        }
        return m.executable;
    }
    Module* mod = ByHandle(m, module);
    return mod == nullptr ? nullptr : mod->library;
}

bool ModulePath(HMODULE module, std::string& out) {
    if (module == 0 || module == kExecutableModule) {
        out = files::ExecutablePath();
        return !out.empty();
    }
    Modules& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    Module* mod = ByHandle(m, module);
    if (mod == nullptr) {
        return false;
    }
    out = mod->path;
    return true;
}

uint64_t ModuleLoadEpoch() {
    return g_loadEpoch.load();
}

HMODULE ModuleOfAddress(const void* address, uint64_t epoch) {
    if (address == nullptr) {
        return 0;
    }
    Dl_info info{};
    void* codeMap = nullptr;
    if (dladdr1(address, &info, &codeMap, RTLD_DL_LINKMAP) == 0 || codeMap == nullptr) {
        return 0;
    }
    Modules& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    for (auto& mod : m.loaded) {
        void* ownMap = nullptr;
        if (mod->loadEpoch <= epoch && dlinfo(mod->library, RTLD_DI_LINKMAP, &ownMap) == 0 &&
            ownMap == codeMap) {
            return mod->handle;
        }
    }
    if (m.executable == nullptr) {
        m.executable = dlopen(nullptr, RTLD_NOW);
    }
    void* exeMap = nullptr;
    if (m.executable != nullptr && dlinfo(m.executable, RTLD_DI_LINKMAP, &exeMap) == 0 &&
        exeMap == codeMap) {
        return kExecutableModule;
    }
    return 0;
}

HMODULE ModuleByName(const char* name) {
    std::string file = files::Slashes(name);
    Modules& m = TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    if (files::HasFolder(name)) {
        std::string path;
        struct stat st {};
        std::string withExt = ModuleFileName(name);
        for (const std::string& candidate : {file, withExt}) {
            if (!candidate.empty() && files::Resolve(candidate, std::string(), path) &&
                stat(path.c_str(), &st) == 0) {
                if (Module* mod = ByFile(m, st)) {
                    return mod->handle;
                }
                struct stat self {};
                std::string exe = files::ExecutablePath();
                if (stat(exe.c_str(), &self) == 0 && self.st_dev == st.st_dev &&
                    self.st_ino == st.st_ino) {
                    return kExecutableModule;
                }
            }
        }
        return 0;
    }
    std::string withExt = ModuleFileName(name);
    for (auto& mod : m.loaded) {
        std::string base = files::BaseName(mod->path);
        if (files::SameTextNoCase(base, file) || files::SameTextNoCase(base, withExt)) {
            return mod->handle;
        }
    }
    if (files::SameTextNoCase(files::BaseName(files::ExecutablePath()), file)) {
        return kExecutableModule;
    }
    return 0;
}

} // namespace w32

extern "C" {

W32_EXPORT HMODULE WINAPI LoadLibraryA(LPCSTR path) {
    try {
        return w32::Load(path);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT BOOL WINAPI FreeLibrary(HMODULE module) {
    if (module == w32::kExecutableModule) {
        return TRUE;
    }
    w32::Modules& m = w32::TheModules();
    std::lock_guard<std::recursive_mutex> guard(m.lock);
    w32::Module* mod = w32::ByHandle(m, module);
    if (mod == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--mod->references > 0) {
        return TRUE;
    }
    void* library = mod->library;
    mod->references = 1; // keeps the entry reachable while DllMain runs
    (void)w32::Notify(module, library, DLL_PROCESS_DETACH);
    mod = w32::ByHandle(m, module);
    if (mod != nullptr && --mod->references > 0) {
        return TRUE; // DllMain loaded itself again
    }
    w32::Remove(m, module);
    dlclose(library);
    return TRUE;
}

W32_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    if (name == nullptr) {
        return w32::kExecutableModule;
    }
    try {
        HMODULE found = w32::ModuleByName(name);
        if (found == 0) {
            SetLastError(ERROR_MOD_NOT_FOUND);
        }
        return found;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size) {
    if (out == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    out[0] = '\0';
    try {
        std::string path;
        if (!w32::ModulePath(module, path)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        if (path.size() < size) {
            std::memcpy(out, path.c_str(), path.size() + 1);
            return static_cast<DWORD>(path.size());
        }
        std::memcpy(out, path.data(), size - 1);
        out[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

} // extern "C"
