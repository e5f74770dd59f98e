// VxSetupQuery: reaches EscapeSetup of the module that allocated the setup, with the
// six arguments unchanged; a setup whose owner has no EscapeSetup, or no known owner
// (the executable, a library not loaded as a module, an unloaded module), gives -1.
#include <gtest/gtest.h>

#include <string>

#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace {

// Loads test modules, has each allocate a setup, and sends queries on that setup through
// VxSetupQuery, which is given no module and has to find it from the owner of the block. The
// module notes the arguments of its latest escape in an EscapeCall, and the test reads them
// through a pointer fetched before the queries, so both sides must agree on this layout.
// TestFilter holds module, setup and pointer together and releases them at the end of a test.
struct EscapeCall {
    uint32_t calls;
    HGLOBAL setup;
    int32_t code;
    int32_t size;
    LPVOID input;
    LPVOID output;
    int32_t flag;
};

using CreateSetupProc = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
using LastEscapeProc = const EscapeCall*(WINAPI*)(void);

// A failed load or a missing export leaves setup at 0, so tests check setup before they use
// anything else here.
struct TestFilter {
    HMODULE module = 0;
    HGLOBAL setup = 0;
    const EscapeCall* last = nullptr;
    explicit TestFilter(const char* file) {
        module = LoadLibraryA((std::string(QORVU_OUT_DIR) + "/" + file).c_str());
        if (module == 0) {
            return;
        }
        auto create = reinterpret_cast<CreateSetupProc>(GetProcAddress(module, "CreateSetup"));
        auto lastEscape = reinterpret_cast<LastEscapeProc>(GetProcAddress(module, "LastEscape"));
        if (create != nullptr && lastEscape != nullptr) {
            // The allocation has to happen in the module's own code, since that is what makes the
            // module the owner.
            setup = create(module, nullptr, nullptr, nullptr);
            last = lastEscape();
        }
    }
    ~TestFilter() {
        GlobalFree(setup);
        if (module != 0) {
            FreeLibrary(module);
        }
    }
};

TEST(StatusSetupQuery, ReachesTheOwnersEscapeSetupWithEveryArgument) {
    TestFilter filter("VxSetupMod32.FLT");
    ASSERT_NE(filter.setup, 0u);
    EXPECT_EQ(W32GlobalOwner(filter.setup), filter.module);

    uint32_t value = 0;
    int input = 0;
    EXPECT_EQ(VxSetupQuery(filter.setup, 26, 4, nullptr, &value, 0), 0);
    EXPECT_EQ(value, 4321u) << "the module's answer came back";
    // This call differs from the first in code, size, input and flag, so the record below can only
    // match if it holds the second call.
    EXPECT_EQ(VxSetupQuery(filter.setup, 15, 8, &input, &value, 1), -1) << "its failure too";
    const EscapeCall& last = *filter.last;
    EXPECT_EQ(last.calls, 2u);
    EXPECT_EQ(last.setup, filter.setup);
    EXPECT_EQ(last.code, 15);
    EXPECT_EQ(last.size, 8);
    EXPECT_EQ(last.input, &input);
    EXPECT_EQ(last.output, &value);
    EXPECT_EQ(last.flag, 1);

    // The handle must stay the same, because the destructor frees filter.setup and the owner is
    // looked up by it.
    HGLOBAL moved = GlobalReAlloc(filter.setup, 64, GMEM_MOVEABLE);
    ASSERT_EQ(moved, filter.setup);
    EXPECT_EQ(W32GlobalOwner(filter.setup), filter.module) << "a reallocation keeps the owner";
}

TEST(StatusSetupQuery, SetupsWithoutAnEscapeGiveMinusOne) {
    TestFilter plain("VxPlainMod32.FLT");
    ASSERT_NE(plain.setup, 0u);
    EXPECT_EQ(W32GlobalOwner(plain.setup), plain.module);
    // 99 is a marker: none of the failing queries below may write to the output, which the last
    // line checks for all of them.
    uint32_t value = 99;
    EXPECT_EQ(VxSetupQuery(plain.setup, 26, 4, nullptr, &value, 0), -1) << "no EscapeSetup";

    HGLOBAL own = GlobalAlloc(GHND, 4);
    EXPECT_EQ(VxSetupQuery(own, 26, 4, nullptr, &value, 0), -1) << "the executable's block";
    EXPECT_EQ(VxSetupQuery(0, 26, 4, nullptr, &value, 0), -1);
    GlobalFree(own);
    // own is now a stale handle and has to be recognised as such by the lookup.
    EXPECT_EQ(VxSetupQuery(own, 26, 4, nullptr, &value, 0), -1) << "a freed block";
    EXPECT_EQ(value, 99u);
}

TEST(StatusSetupQuery, UnloadedOwnerIsNoOwner) {
    TestFilter filter("VxSetupMod32.FLT");
    ASSERT_NE(filter.setup, 0u);
    ASSERT_TRUE(FreeLibrary(filter.module));
    // Keeps the destructor from freeing the library a second time; the setup is still freed there.
    filter.module = 0;
    EXPECT_EQ(W32GlobalOwner(filter.setup), 0u);
    uint32_t value = 0;
    EXPECT_EQ(VxSetupQuery(filter.setup, 26, 4, nullptr, &value, 0), -1);

    // Loaded again (very likely at the same address): the old block still is not its.
    TestFilter again("VxSetupMod32.FLT");
    ASSERT_NE(again.setup, 0u);
    EXPECT_EQ(W32GlobalOwner(again.setup), again.module);
    // A match on the module's address alone would hand the old block to the new load.
    EXPECT_EQ(W32GlobalOwner(filter.setup), 0u);
}

} // namespace
