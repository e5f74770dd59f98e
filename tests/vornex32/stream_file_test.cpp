// Streams on files: round trips, the atomic replace of the destination, failures
// that must leave an existing file alone, reading, deleting.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support.h"

using namespace vxtest;

namespace {

using Names = std::vector<std::string>;

// A tmpfs of a few pages mounted below dir (root only); mounted says whether it is.
struct SmallDisk {
    std::string path;
    bool mounted = false;
    // A failed mount is no error here: mounted stays false and the test skips itself.
    explicit SmallDisk(const TempDir& dir) : path(dir / "disk") {
        mkdir(path.c_str(), 0755);
        mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    // The unmount has to come before the TempDir is removed, so a SmallDisk must be declared after
    // its TempDir. MNT_DETACH lets it succeed even while a file is still open.
    ~SmallDisk() {
        if (mounted) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
    // Writes a file until the disk is full.
    void Fill() const {
        int fd = open((path + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[4096] = {};
        // The last write that fits may be a short one; the loop ends when write returns -1 because
        // no space is left.
        while (write(fd, block, sizeof block) > 0) {
        }
        close(fd);
    }
};

TEST(FileStream, RoundTripWithPatchesAndZeroFill) {
    TempDir dir;
    VXSTREAM s = VxStreamOpen((dir / "out.bmp").c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    Bytes expected;
    ASSERT_TRUE(WritePatched(s, &expected));
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dir / "out.bmp"), expected);

    s = VxStreamOpen((dir / "long.bin").c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_TRUE(WriteLong(s, &expected));
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dir / "long.bin"), expected);
    // The exact list also shows that no temporary file has stayed behind.
    EXPECT_EQ(dir.Entries(), (Names{"long.bin", "out.bmp"}));
}

TEST(FileStream, DestinationChangesOnlyAtClose) {
    TempDir dir;
    std::string dest = dir / "out.bmp";
    WriteAll(dest, "old contents");
    // 0600 differs from the 0644 that a new file gets below, so kept permissions can be told from
    // default ones.
    chmod(dest.c_str(), 0600);
    VXSTREAM s = VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    ASSERT_EQ(VxStreamWrite(s, "new", 3), 3);
    EXPECT_EQ(ReadAll(dest), B("old contents"));
    // Being in the same folder puts both files on one file system, which a one-step rename over
    // the destination requires.
    EXPECT_EQ(dir.Entries().size(), 2u) << "the bytes go to a file beside the destination";
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dest), B("new"));
    EXPECT_EQ(dir.Entries(), Names{"out.bmp"});
    struct stat st {};
    ASSERT_EQ(stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";

    // With this mask a new file gets 0666 without 022, which is 0644, whatever the mask of the
    // caller. It applies to the whole process and is therefore put back right after the close.
    mode_t mask = umask(022);
    s = VxStreamOpen((dir / "fresh.bmp").c_str(), nullptr, VX_OPEN_WRITE);
    // Closing without a write still creates the destination, as an empty file.
    EXPECT_EQ(VxStreamClose(s), 0);
    umask(mask);
    ASSERT_EQ(stat((dir / "fresh.bmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_size, 0);
}

TEST(FileStream, SymbolicLinkedDestinationReplacesTheFileItNames) {
    TempDir dir;
    WriteAll(dir / "real.bmp", "old");
    // The link text is relative, so it has to be resolved from the folder of the link and not from
    // the current directory.
    ASSERT_EQ(symlink("real.bmp", (dir / "link.bmp").c_str()), 0);
    VXSTREAM s = VxStreamOpen((dir / "link.bmp").c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "new", 3), 3);
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dir / "real.bmp"), B("new"));
    struct stat st {};
    // stat would follow the link and report a regular file even if the link had survived; lstat
    // looks at the link itself.
    ASSERT_EQ(lstat((dir / "link.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(FileStream, BackslashSeparatesFolders) {
    TempDir dir;
    mkdir((dir / "sub").c_str(), 0755);
    // A backslash is an ordinary name character on Linux, so without a conversion this would name
    // a single oddly named file and not one inside sub.
    std::string path = dir.path + "\\sub\\out.bmp";
    VXSTREAM s = VxStreamOpen(path.c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    ASSERT_EQ(VxStreamWrite(s, "x", 1), 1);
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dir / "sub/out.bmp"), B("x"));
}

// Every way an output can end without success leaves the old file and no litter.
TEST(FileStream, AbandonedOrFailedOutputKeepsTheOldFile) {
    // finish gets a stream that is still open with 7 bytes written, and has to end it itself, by
    // an abort or by a close that fails.
    struct Case {
        const char* name;
        void (*finish)(VXSTREAM s, const char* path); // ends the stream, checks the result
    };
    const Case cases[] = {
        {"abort", [](VXSTREAM s, const char* path) { EXPECT_EQ(VxStreamAbort(s, path), 0); }},
        {"write past the largest position",
         [](VXSTREAM s, const char*) {
             // The largest value of int32_t is a valid position, but one more byte would end at
             // 2^31, which the type cannot hold.
             EXPECT_EQ(VxStreamSeek(s, 0x7FFFFFFF, VX_SEEK_SET), 0x7FFFFFFF);
             EXPECT_EQ(VxStreamWrite(s, "x", 1), 0);
             // The seek still works, so the write after it is refused because of the earlier
             // failure and not because of the position.
             EXPECT_EQ(VxStreamSeek(s, 0, VX_SEEK_SET), 0);
             EXPECT_EQ(VxStreamWrite(s, "more", 4), 0) << "a failed stream stays failed";
             EXPECT_NE(VxStreamClose(s), 0);
         }},
        {"write from a null buffer",
         [](VXSTREAM s, const char*) {
             EXPECT_EQ(VxStreamWrite(s, nullptr, 4), 0);
             EXPECT_NE(VxStreamClose(s), 0);
         }},
        {"record with an unknown format letter",
         [](VXSTREAM s, const char*) {
             uint32_t v = 0;
             // A refused record gives -1 where a plain write gives 0, but it fails the stream in
             // the same way.
             EXPECT_EQ(VxWriteStruct(s, "LQ", &v, 1), -1);
             EXPECT_NE(VxStreamClose(s), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a file left by one cannot disturb the listing of the
        // next.
        TempDir dir;
        std::string dest = dir / "out.bmp";
        WriteAll(dest, "old contents");
        VXSTREAM s = VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_WRITE);
        ASSERT_NE(s, 0u);
        ASSERT_EQ(VxStreamWrite(s, "partial", 7), 7);
        c.finish(s, dest.c_str());
        EXPECT_EQ(ReadAll(dest), B("old contents"));
        EXPECT_EQ(dir.Entries(), Names{"out.bmp"});
    }
}

TEST(FileStream, FullDiskFailsTheStreamAndKeepsTheOldFile) {
    TempDir dir;
    SmallDisk disk(dir);
    if (!disk.mounted) {
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    std::string dest = disk.path + "/out.bmp";
    WriteAll(dest, "old contents");

    // A long write runs out of space while writing.
    VXSTREAM s = VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    Bytes block(4096, 0x55);
    int32_t last = 0;
    // 64 blocks of 4096 bytes are 256 KiB, four times the disk, so the loop has to meet a write
    // that is not complete. last keeps the result of that write.
    for (int i = 0; i < 64 && (last = VxStreamWrite(s, block.data(), 4096)) == 4096; ++i) {
    }
    EXPECT_LT(last, 4096);
    EXPECT_EQ(VxStreamWrite(s, block.data(), 1), 0);
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dest), B("old contents"));

    // A short write fits the buffer and fails only when the close flushes it.
    disk.Fill();
    s = VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    // The write reports all 100 bytes although the disk has no room for them, so a caller has to
    // check the close too.
    EXPECT_EQ(VxStreamWrite(s, block.data(), 100), 100);
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dest), B("old contents"));
    Names entries;
    for (const auto& e : std::filesystem::directory_iterator(disk.path)) {
        entries.push_back(e.path().filename().string());
    }
    // The iterator gives names in no fixed order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (Names{"filler", "out.bmp"}));
}

TEST(FileStream, OpenFailsCleanly) {
    TempDir dir;
    mkdir((dir / "folder").c_str(), 0755);
    WriteAll(dir / "file", "x");
    // All zero, so it offers neither a callback nor a variable to store to.
    StreamTarget noWriter{};
    struct Case {
        std::string path;
        const StreamTarget* target;
        uint32_t mode;
        const char* why;
    };
    const Case cases[] = {
        {dir / "missing/out.bmp", nullptr, VX_OPEN_WRITE, "folder does not exist"},
        {dir / "file/out.bmp", nullptr, VX_OPEN_WRITE, "folder is a file"},
        {dir / "folder", nullptr, VX_OPEN_WRITE, "destination is a folder"},
        {dir.path + "/", nullptr, VX_OPEN_WRITE, "no file name"},
        {"", nullptr, VX_OPEN_WRITE, "empty path, no target"},
        {"", &noWriter, VX_OPEN_WRITE, "memory target without a variable"},
        {dir / "missing.bmp", nullptr, VX_OPEN_READ, "read a missing file"},
        {dir / "folder", nullptr, VX_OPEN_READ, "read a folder"},
        {dir / "file", &noWriter, VX_OPEN_READ, "read with a target"},
        {dir / "file", nullptr, 0x0001, "unknown mode"},
    };
    for (const Case& c : cases) {
        // Every refusal looks the same, a handle of 0, so why is the only thing that tells the
        // rows apart in a failure message.
        EXPECT_EQ(VxStreamOpen(c.path.c_str(), c.target, c.mode), 0u) << c.why;
    }
    EXPECT_EQ(VxStreamOpen(nullptr, nullptr, VX_OPEN_WRITE), 0u);
    EXPECT_EQ(VxStreamOpen(nullptr, nullptr, VX_OPEN_READ), 0u);
    EXPECT_EQ(dir.Entries(), (Names{"file", "folder"}));
}

TEST(FileStream, ReadsSizeAndBlocksAsAFileCopyDoes) {
    TempDir dir;
    std::string text(1000, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // The bytes repeat every 256, while blocks are read by 260, so a block that is lost or
        // read twice shifts the pattern and is noticed.
        text[i] = static_cast<char>(i * 31);
    }
    WriteAll(dir / "in.ini", text);
    VXSTREAM s = VxStreamOpen((dir / "in.ini").c_str(), nullptr, VX_OPEN_READ);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(VxStreamSeek(s, 0, VX_SEEK_END), 1000);
    EXPECT_EQ(VxStreamSeek(s, 0, VX_SEEK_CUR), 1000);
    EXPECT_EQ(VxStreamSeek(s, 0, VX_SEEK_SET), 0);
    std::string got;
    char block[260];
    // 1000 bytes arrive as three blocks of 260 and one of 220; the 0 after them ends the loop.
    for (int32_t n; (n = VxStreamRead(s, block, sizeof block)) > 0;) {
        got.append(block, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(VxStreamSeek(s, -1, VX_SEEK_SET), -1);
    EXPECT_EQ(VxStreamSeek(s, 0, VX_SEEK_CUR), 1000) << "a refused seek does not move";
    EXPECT_EQ(VxStreamSeek(s, 990, VX_SEEK_SET), 990);
    // Only 1000 - 990 = 10 bytes are left, and a short read is no error.
    EXPECT_EQ(VxStreamRead(s, block, sizeof block), 10);
    // Seeking past the end is allowed in a read stream; the read there gives 0, as at the end of
    // the file.
    EXPECT_EQ(VxStreamSeek(s, 5000, VX_SEEK_SET), 5000);
    EXPECT_EQ(VxStreamRead(s, block, sizeof block), 0);
    EXPECT_EQ(VxStreamSeek(s, 0, 3), -1) << "unknown origin";
    EXPECT_EQ(VxStreamWrite(s, "x", 1), 0) << "a read stream is not written";
    // The refused seeks and the refused write have not failed the read stream.
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dir / "in.ini"), B(text));
}

TEST(FileStream, DeleteModeRemovesTheFileAndCancelsItsPendingOutput) {
    TempDir dir;
    std::string dest = dir / "out.bmp";
    WriteAll(dest, "old");
    // Delete mode opens nothing, so its 0 does not mean failure and the folder has to be checked
    // for the result.
    EXPECT_EQ(VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_DELETE), 0u);
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_EQ(VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_DELETE), 0u) << "already gone";

    // Discarding an output that is still being written: the close must not bring it back.
    WriteAll(dest, "old");
    VXSTREAM s = VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "abandoned", 9), 9);
    // The same file spelled differently, so the pending output cannot be found by comparing the
    // path texts.
    std::string sameFile = dir.path + "/./out.bmp";
    EXPECT_EQ(VxStreamOpen(sameFile.c_str(), nullptr, VX_OPEN_DELETE), 0u);
    // The close counts as a success although its output is dropped, and the temporary file has to
    // go with it.
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_TRUE(dir.Entries().empty());
}

} // namespace
