// export_job_test.cpp: the export job through the four exports of a copy of the
// filter module, with the recording import filter (recording_import.h) as its
// sibling: what the import filter is given, the job's own results, the memory result,
// the write callback kept in the setup, GetFilterInfo and the version.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "setup/setup_record.h"
#include "tests/filter/filter_fixture.h"
#include "tests/filter/recording_import.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace {

using namespace qvtest;

// The tests pick an export by value and loop over them. A new enumerator also needs a case in Name
// and CallExport and an entry in kAllExports.
enum class Export { GR, BM, CB, BMCB };

const char* Name(Export e) {
    switch (e) {
    case Export::GR:
        return "ExportGR";
    case Export::BM:
        return "ExportBM";
    case Export::CB:
        return "ExportCB";
    case Export::BMCB:
        return "ExportBMCB";
    }
    return "?";
}

// GR and BM take neither a caller value nor a callback, so for these two the last two arguments
// are dropped. That lets a test pass the same arguments for all four exports and still expect a
// caller value of 0 from GR and BM.
int16_t CallExport(const FilterProcs& p, Export e, const ExportFileSpec* file,
                   PictureRecord* picture, HGLOBAL setup, uint32_t callerValue = 0,
                   QvWriteCallback callback = nullptr) {
    switch (e) {
    case Export::GR:
        return p.exportGR(file, picture, setup);
    case Export::BM:
        return p.exportBM(file, picture, setup);
    case Export::CB:
        return p.exportCB(file, picture, setup, callerValue, callback);
    case Export::BMCB:
        return p.exportBMCB(file, picture, setup, callerValue, callback);
    }
    // Reached only with a value outside the enum; -1 differs from the 0, 5315 and 5355 that the
    // callers of CallExport expect.
    return -1;
}

// Kept by hand: the loops over this array skip an export that is not listed here.
constexpr Export kAllExports[] = {Export::GR, Export::BM, Export::CB, Export::BMCB};

// CallbackA and CallbackB are told apart by address alone, so they must stay two separate
// functions although their bodies are the same.
int32_t WINAPI CallbackA(uintptr_t, const void*, uint32_t count) {
    return static_cast<int32_t>(count);
}
int32_t WINAPI CallbackB(uintptr_t, const void*, uint32_t count) {
    return static_cast<int32_t>(count);
}

// A folder holding a copy of the filter under filterName and a recording import
// filter under importName (none when empty); both loaded.
class JobFolder {
  public:
    // The import filter is loaded from the very path where the job looks for its sibling. Both
    // then hold the same module, and the log fetched here is the one the job's calls write to.
    JobFolder(const std::string& filterName, const std::string& importName,
              const std::string& importSource = kRecordingFile) {
        // The variable has to be set before W32ReloadConfig, and both come before the filter makes
        // its setup. The windir subfolder is only named here, not created.
        setenv("QORVU_WINDIR", (folder_ / "windir").c_str(), 1);
        W32ReloadConfig();
        EXPECT_TRUE(CopyTo(kFilterFile, folder_ / filterName));
        if (!importName.empty()) {
            EXPECT_TRUE(CopyTo(importSource, folder_ / importName));
            import_ = LoadLibraryA((folder_ / importName).c_str());
            EXPECT_NE(import_, 0u) << GetLastError();
            const auto logProc = Proc<RecordingImportLogProc>(import_, "RecordingImportLog");
            log_ = logProc != nullptr ? logProc() : nullptr;
            EXPECT_NE(log_, nullptr);
            // An all-zero plan means that CreateSetup succeeds, no error is reported and no
            // picture block is made. The reset also clears the call counts, so a test can expect
            // exact numbers from its first export on.
            if (log_ != nullptr) {
                *log_ = RecordingLog{};
            }
        }
        // A failure here does not stop the constructor, and a constructor cannot end the test.
        // Each test therefore asserts module and setup itself before it goes on.
        filter_ = LoadFilter(folder_ / filterName);
        if (filter_.createSetup != nullptr) {
            setup_ = filter_.createSetup(0, nullptr, nullptr, nullptr);
        }
        EXPECT_NE(setup_, 0u);
    }
    // The order matters: the setup is destroyed through a pointer into the filter module, so that
    // module is freed afterwards. Folder removal follows when folder_ is destroyed, after both
    // modules have been released.
    ~JobFolder() {
        if (setup_ != 0 && filter_.destroySetup != nullptr) {
            filter_.destroySetup(setup_);
        }
        if (filter_.module != 0) {
            FreeLibrary(filter_.module);
        }
        if (import_ != 0) {
            FreeLibrary(import_);
        }
        // The request text belongs to no handle, so it would outlive this folder and reach the job
        // of the next test.
        VxSetRequestText(nullptr);
    }
    const FilterProcs& filter() const { return filter_; }
    HGLOBAL setup() const { return setup_; }
    HMODULE importModule() const { return import_; }
    // Needs a JobFolder that was given an import filter: with an empty importName log_ stays null
    // and this must not be called.
    RecordingLog& log() { return *log_; }
    const TempFolder& folder() const { return folder_; }

    // Writes the value straight into the locked record, as if a dialog had ended with it. The
    // ASSERT leaves only this method, not the calling test.
    void SetDialogResult(uint32_t value) {
        auto* record = static_cast<qv::SetupRecord*>(GlobalLock(setup_));
        ASSERT_NE(record, nullptr);
        record->dialogResult = value;
        // Without this unlock the lock count would stay above 0, and the cancelled-dialog test
        // checks that count after its exports.
        GlobalUnlock(setup_);
    }

  private:
    // Declared first and so destroyed last: the folder has to outlive the modules that were loaded
    // from it.
    TempFolder folder_;
    FilterProcs filter_;
    HGLOBAL setup_ = 0;
    HMODULE import_ = 0;
    // Points into the import module's own data, so it is valid only until that module is freed.
    RecordingLog* log_ = nullptr;
};

TEST(ExportJobTest, NoSetupReturns5315AndLoadsNothing) {
    JobFolder job("QORVU32.FLT", "DASKO32.FLT");
    ASSERT_TRUE(job.filter().module && job.setup());
    // A handle that was valid once: nonzero, but its setup is gone. The job must refuse it just as
    // it refuses 0, so a test for 0 alone would not be enough.
    const HGLOBAL stale = job.filter().createSetup(0, nullptr, nullptr, nullptr);
    job.filter().destroySetup(stale);
    const ExportFileSpec file = FileSpec("");
    for (Export e : kAllExports) {
        for (HGLOBAL setup : {HGLOBAL{0}, stale}) {
            // Filled anew for each call, so a change made by one export cannot hide behind
            // another.
            PictureRecord picture = {{1, 2, 3, 4, 5, 6}};
            EXPECT_EQ(CallExport(job.filter(), e, &file, &picture, setup, 7, CallbackA), 5315)
                << Name(e) << " setup " << setup;
            const PictureRecord unchanged = {{1, 2, 3, 4, 5, 6}};
            EXPECT_EQ(std::memcmp(&picture, &unchanged, sizeof picture), 0) << Name(e);
        }
    }
    // Counted over all eight calls, four exports with two bad handles each: the import filter is
    // not asked for a setup before the export setup has been checked.
    EXPECT_EQ(job.log().createCalls, 0);
}

TEST(ExportJobTest, CancelledDialogReturns5355UntilAnotherDialogEnds) {
    JobFolder job("QORVU32.FLT", "DASKO32.FLT");
    ASSERT_TRUE(job.filter().module && job.setup());
    // With 2 in dialogResult each of the four exports returns 5355; the 1 written further down
    // lets the job run again on the same setup.
    job.SetDialogResult(2);
    const ExportFileSpec file = FileSpec("");
    for (Export e : kAllExports) {
        PictureRecord picture = {{9, 0, 0, 0, 0, 0}};
        EXPECT_EQ(CallExport(job.filter(), e, &file, &picture, job.setup(), 0, CallbackA), 5355)
            << Name(e);
        // The path is empty, the case in which a successful job may replace element 0. A cancelled
        // one must leave the 9 alone.
        EXPECT_EQ(picture.value[0], 9u) << Name(e);
    }
    EXPECT_EQ(job.log().createCalls, 0);
    // The setup was unlocked again, and a cancelled export recorded no callback.
    EXPECT_EQ(GlobalFlags(job.setup()) & GMEM_LOCKCOUNT, 0u);
    // This lock comes after the GlobalFlags check because it raises the lock count itself.
    const auto* record = static_cast<const qv::SetupRecord*>(GlobalLock(job.setup()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->writeCallback, nullptr);
    GlobalUnlock(job.setup());

    job.SetDialogResult(1);
    PictureRecord picture{};
    // The same setup serves again, so the cancellation was held in dialogResult alone. The count
    // of 1 also shows that none of the four cancelled calls reached ImportFile.
    EXPECT_EQ(job.filter().exportBM(&file, &picture, job.setup()), 0);
    EXPECT_EQ(job.log().importCalls, 1);
}

// GR and CB must hand over dd_entry, BM and BMCB RASTER_dd_entry. The caller value arrives only
// through the two exports that have a parameter for it; the other two must deliver 0.
TEST(ExportJobTest, TheImportFilterReceivesItsSetupRequestAndStatusRecord) {
    const struct {
        Export e;
        const char* driverEntry;
        uint32_t callerValue; // given to the export
        uint32_t expectedCallerValue;
    } rows[] = {
        {Export::GR, "dd_entry", 0, 0},
        {Export::BM, "RASTER_dd_entry", 0, 0},
        {Export::CB, "dd_entry", 0xC0FFEE, 0xC0FFEE},
        {Export::BMCB, "RASTER_dd_entry", 42, 42},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Name(row.e));
        // A new folder for each row resets the log, so the counts of 1 below hold for every row.
        JobFolder job("QORVU32.FLT", "DASKO32.FLT");
        ASSERT_TRUE(job.filter().module && job.setup());
        // Set inside the loop, after the JobFolder is built, because the destructor of the row
        // before has cleared the text.
        ASSERT_TRUE(VxSetRequestText("/pictures/source photo.png"));
        const ExportFileSpec file = FileSpec("/out/picture.bmp");
        // Six different values, so that a swapped or shifted element shows up in the comparisons
        // below.
        PictureRecord picture = {{11, 22, 33, 44, 55, 96}};
        ASSERT_EQ(CallExport(job.filter(), row.e, &file, &picture, job.setup(), row.callerValue,
                             CallbackA),
                  0);
        const RecordingLog& log = job.log();
        EXPECT_EQ(log.createCalls, 1);
        // CreateSetup must get the import filter's own module handle, not the filter's.
        EXPECT_EQ(log.createModule, job.importModule());
        EXPECT_TRUE(log.createArgumentsNull);
        ASSERT_EQ(log.importCalls, 1);
        EXPECT_EQ(log.window, 0u);
        EXPECT_STREQ(log.text1, "");
        EXPECT_STREQ(log.outputPath, "/out/picture.bmp");
        EXPECT_STREQ(log.text2, "");

        EXPECT_EQ(log.request.kind, 0);
        // One handle is followed through the whole job: CreateSetup returns it, the request
        // carries it to ImportFile, and DestroySetup must get it back at the end.
        EXPECT_EQ(log.request.importSetup, log.createdSetup);
        EXPECT_NE(log.createdSetup, 0u);
        EXPECT_EQ(log.request.exportSetup, job.setup());
        EXPECT_TRUE(log.requestTexts1And2Empty);
        EXPECT_STREQ(log.requestText, "/pictures/source photo.png");
        EXPECT_NE(log.request.status, nullptr);
        EXPECT_EQ(log.request.reserved0, 0u);
        EXPECT_EQ(log.request.reserved1, 0u);
        EXPECT_TRUE(log.setupLockable); // the job does not hold the setup during the import

        const qv::StatusRecord& s = log.status;
        EXPECT_EQ(s.kind, 0);
        EXPECT_NE(s.statusContext, 0u);
        EXPECT_EQ(reinterpret_cast<void*>(s.statusCallback),
                  reinterpret_cast<void*>(&VxStatusCallback));
        // The entry is looked up in the filter module, not in the import filter. GetProcAddress
        // returns a FARPROC, so both sides are cast to one type before they are compared.
        EXPECT_EQ(reinterpret_cast<void*>(s.driverEntry),
                  reinterpret_cast<void*>(GetProcAddress(job.filter().module, row.driverEntry)));
        // Needed beside the comparison above, which two null pointers would also pass.
        EXPECT_NE(s.driverEntry, nullptr);
        EXPECT_EQ(s.drawingDC, 0u);
        EXPECT_EQ(s.referenceDC, 0u);
        const uint32_t expected[6] = {11, 22, 33, 44, 55, 96};
        EXPECT_EQ(std::memcmp(s.picture, expected, sizeof expected), 0);
        EXPECT_EQ(s.callerValue, row.expectedCallerValue);
        EXPECT_EQ(s.reserved, 0u);

        EXPECT_EQ(log.destroyCalls, 1);
        EXPECT_EQ(log.destroyedSetup, log.createdSetup);
        // A path was given: the picture record comes back as it went in.
        EXPECT_EQ(std::memcmp(picture.value, expected, sizeof expected), 0);
    }
}

// The job narrows the reported error to its low 16 bits: 0x10000 + 303 is 65839 and comes back as
// 303, while -1 is 0xFFFF in 16 bits and stays -1. All rows share one setup, so an error left over
// from the row before would show.
TEST(ExportJobTest, TheResultIsTheStatusContextsInSixteenBits) {
    const struct {
        int32_t reported;
        int16_t result;
    } rows[] = {{0, 0}, {6003, 6003}, {901, 901}, {0x10000 + 303, 303}, {-1, -1}};
    JobFolder job("QORVU32.FLT", "DASKO32.FLT");
    ASSERT_TRUE(job.filter().module && job.setup());
    const ExportFileSpec file = FileSpec("/out/x.bmp");
    for (const auto& row : rows) {
        // The plan is read during each ImportFile call, so it can be changed between exports. With
        // 0 the status callback is not called at all, and the job returns 0.
        job.log().plan.reportError = row.reported;
        PictureRecord picture{};
        EXPECT_EQ(job.filter().exportBM(&file, &picture, job.setup()), row.result) << row.reported;
    }
}

TEST(ExportJobTest, AnEmptyPathReturnsTheMemoryResultInElementZero) {
    JobFolder job("QORVU32.FLT", "DASKO32.FLT");
    ASSERT_TRUE(job.filter().module && job.setup());
    RecordingLog& log = job.log();
    // From here on ImportFile allocates 64 bytes and puts the handle into the status record's
    // picture[0], in the job's copy of the picture record.
    log.plan.pictureResult = 64;

    const ExportFileSpec memory = FileSpec("");
    PictureRecord picture = {{77, 1, 2, 3, 4, 5}};
    ASSERT_EQ(job.filter().exportBM(&memory, &picture, job.setup()), 0);
    ASSERT_NE(log.pictureBlock, 0u);
    // The 77 has been replaced by the block's handle, while elements 1 and 5 are still the host's.
    EXPECT_EQ(picture.value[0], log.pictureBlock);
    EXPECT_EQ(picture.value[1], 1u);
    EXPECT_EQ(picture.value[5], 5u);
    EXPECT_EQ(GlobalSize(picture.value[0]), 64u);
    // The block now belongs to the caller of the export. The job does not free it, so the test has
    // to.
    GlobalFree(log.pictureBlock);

    // A path: the element stays the host's even though the import replaced its copy.
    const ExportFileSpec path = FileSpec("/out/x.bmp");
    // Refilled because the memory export has overwritten element 0 with a handle.
    picture = {{77, 1, 2, 3, 4, 5}};
    ASSERT_EQ(job.filter().exportBM(&path, &picture, job.setup()), 0);
    EXPECT_EQ(picture.value[0], 77u);
    // The host's record still says 77, so the log is the only place where the test can find this
    // block's handle.
    GlobalFree(log.pictureBlock);

    // An empty path and a failed import: element 0 as the import left it, the host's.
    log.plan.pictureResult = 0;
    log.plan.reportError = 6001;
    picture = {{77, 1, 2, 3, 4, 5}};
    // With pictureResult at 0 no block is made, so element 0 is unchanged and there is nothing to
    // free.
    EXPECT_EQ(job.filter().exportGR(&memory, &picture, job.setup()), 6001);
    EXPECT_EQ(picture.value[0], 77u);
}

// The steps build on each other: each export checks what the calls before it left in the setup, so
// their order must not change. The callback lasts from job to job, the caller value does not.
TEST(ExportJobTest, AWriteCallbackStaysInTheSetupUntilReplaced) {
    JobFolder job("QORVU32.FLT", "DASKO32.FLT");
    ASSERT_TRUE(job.filter().module && job.setup());
    const FilterProcs& f = job.filter();
    const ExportFileSpec file = FileSpec("");
    PictureRecord picture{};

    ASSERT_EQ(f.exportBMCB(&file, &picture, job.setup(), 1234, CallbackA), 0);
    EXPECT_EQ(job.log().setupWriteCallback, CallbackA);
    EXPECT_EQ(job.log().status.callerValue, 1234u);

    // ExportBM has no callback parameter and must not clear the one that is stored. The 1234 of
    // the call before must be gone, because the caller value belongs to a single job.
    ASSERT_EQ(f.exportBM(&file, &picture, job.setup()), 0);
    EXPECT_EQ(job.log().setupWriteCallback, CallbackA);
    EXPECT_EQ(job.log().status.callerValue, 0u);

    ASSERT_EQ(f.exportCB(&file, &picture, job.setup(), 5, nullptr), 0); // 0 records nothing
    EXPECT_EQ(job.log().setupWriteCallback, CallbackA);
    EXPECT_EQ(job.log().status.callerValue, 5u);

    // The escape call is the second way to set the callback. Its effect shows in the next export,
    // whichever of the four that is.
    ASSERT_EQ(f.escapeSetup(job.setup(), QV_ESC_WRITE_CALLBACK, 0,
                            reinterpret_cast<intptr_t>(CallbackB), nullptr, 0),
              0);
    ASSERT_EQ(f.exportGR(&file, &picture, job.setup()), 0);
    EXPECT_EQ(job.log().setupWriteCallback, CallbackB);

    // Here 0 does clear the callback, unlike the null given to ExportCB above, which leaves it in
    // place.
    ASSERT_EQ(f.escapeSetup(job.setup(), QV_ESC_WRITE_CALLBACK, 0, 0, nullptr, 0), 0);
    ASSERT_EQ(f.exportBM(&file, &picture, job.setup()), 0);
    EXPECT_EQ(job.log().setupWriteCallback, nullptr);
}

TEST(ExportJobTest, AnImportFilterThatCannotServeEndsTheJobWith5318) {
    const ExportFileSpec file = FileSpec("/out/x.bmp");
    PictureRecord picture{};
    {
        SCOPED_TRACE("no import filter beside the module");
        // With an empty import name there is no log, so this block checks only the return value
        // and the status context.
        JobFolder job("QORVU32.FLT", "");
        ASSERT_TRUE(job.filter().module && job.setup());
        EXPECT_EQ(job.filter().exportBM(&file, &picture, job.setup()), 5318);
        // The status context was never begun: a new one can begin at once.
        const VXSTATUS context = VxStatusBegin(0, "t", "", 2, 0x02000004, 0);
        EXPECT_NE(context, 0u);
        // Ends the test's own context so that the jobs in the blocks below can begin theirs.
        VxStatusEnd(context);
    }
    {
        SCOPED_TRACE("an import filter without ImportFile");
        JobFolder job("QORVU32.FLT", "DASKO32.FLT", kPartialFile);
        ASSERT_TRUE(job.filter().module && job.setup());
        EXPECT_EQ(job.filter().exportBM(&file, &picture, job.setup()), 5318);
        // The partial module does have a CreateSetup. A count of 0 means that the job looks for
        // ImportFile before it makes a setup, so it has none to give back.
        EXPECT_EQ(job.log().createCalls, 0);
    }
    {
        SCOPED_TRACE("an import filter whose CreateSetup makes no setup");
        JobFolder job("QORVU32.FLT", "DASKO32.FLT");
        ASSERT_TRUE(job.filter().module && job.setup());
        job.log().plan.createSetupFails = 1;
        EXPECT_EQ(job.filter().exportGR(&file, &picture, job.setup()), 5318);
        EXPECT_EQ(job.log().createCalls, 1);
        EXPECT_EQ(job.log().importCalls, 0);
        // CreateSetup returned 0, so there is no import setup and DestroySetup must not be called.
        EXPECT_EQ(job.log().destroyCalls, 0);
    }
    {
        SCOPED_TRACE("an import filter whose CreateSetup finds no memory: 300, not 5318");
        JobFolder job("QORVU32.FLT", "DASKO32.FLT");
        ASSERT_TRUE(job.filter().module && job.setup());
        // Switched on only after JobFolder has made its setup, which would otherwise take the
        // failure. CreateSetup returns 0 here just as in the block above, so the job cannot tell
        // the two cases apart by that value alone.
        W32SetAllocFailure(1); // CreateSetup's block is the job's first allocation
        EXPECT_EQ(job.filter().exportBM(&file, &picture, job.setup()), 300);
        W32SetAllocFailure(0);
        EXPECT_EQ(job.log().createCalls, 1);
        EXPECT_EQ(job.log().importCalls, 0);
    }
}

// The first letter Q marks where the five-letter stem starts. ABQORVU32.FLT keeps its AB, but in
// QXQORVU32.FLT the match is the leading Q: QXQOR is replaced by DASKO and VU32.FLT remains, which
// gives DASKOVU32.FLT.
TEST(ExportJobTest, TheImportFilterIsTheSiblingOfTheModulesFileName) {
    const struct {
        const char* filter;
        const char* sibling;
    } rows[] = {
        {"QORVU32.FLT", "DASKO32.FLT"},
        {"ABQORVU32.FLT", "ABDASKO32.FLT"},
        {"QXQORVU32.FLT", "DASKOVU32.FLT"},
        {"qorvu32.flt", "dasko32.flt"}, // found case-insensitively
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filter);
        JobFolder job(row.filter, row.sibling);
        ASSERT_TRUE(job.filter().module && job.setup());
        // A DASKO32.FLT that is not the sibling must not be used.
        if (std::string(row.sibling) != "DASKO32.FLT" &&
            std::string(row.sibling) != "dasko32.flt") {
            // The decoy has no ImportFile, so a job that picked it would return 5318 instead of 0.
            // The rows whose sibling has this name are left out because the copy would overwrite
            // the filter under test.
            ASSERT_TRUE(CopyTo(kPartialFile, job.folder() / "DASKO32.FLT"));
        }
        const ExportFileSpec file = FileSpec("/out/x.bmp");
        PictureRecord picture{};
        EXPECT_EQ(job.filter().exportBM(&file, &picture, job.setup()), 0);
        EXPECT_EQ(job.log().importCalls, 1);
    }
}

TEST(FilterInfoTest, GetFilterInfoMakesASetupOrReportsNone) {
    TempFolder windir;
    setenv("QORVU_WINDIR", windir.path().c_str(), 1);
    W32ReloadConfig();
    // Loads the built module itself, not a copy: no export is run here, so no sibling is needed.
    const FilterProcs f = LoadFilter(kFilterFile);
    ASSERT_NE(f.module, 0u);
    EXPECT_EQ(f.version(), 0x02000004u);

    // A value that is neither 0 nor a handle from this test, so the checks show that the call
    // really writes to it. It is set again below for the failing case.
    HGLOBAL setup = 0xDEADu;
    EXPECT_EQ(f.getFilterInfo(1, 2, &setup, 3), 4);
    EXPECT_NE(setup, 0u);
    EXPECT_NE(GlobalLock(setup), nullptr);
    GlobalUnlock(setup);
    f.destroySetup(setup);

    setup = 0xDEADu;
    // With no memory for the record the call must return 0 and also store 0, so that the host is
    // not left with the old 0xDEAD as a handle.
    W32SetAllocFailure(1); // the setup record's allocation
    EXPECT_EQ(f.getFilterInfo(0, 0, &setup, 0), 0);
    W32SetAllocFailure(0);
    EXPECT_EQ(setup, 0u);

    // With nowhere to store the handle the call must leave no setup behind: the number of live
    // blocks is the same before and after.
    const uint32_t blocks = W32LiveBlocks();
    EXPECT_EQ(f.getFilterInfo(0, 0, nullptr, 0), 0);
    EXPECT_EQ(W32LiveBlocks(), blocks);
    FreeLibrary(f.module);
}

} // namespace
