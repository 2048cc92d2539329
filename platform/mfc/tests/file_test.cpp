// CFile over the platform's files (modes, share modes, errors as causes, status, names) and
// CStdioFile's text lines.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "afx.h"
#include "kavlo/TempRoot.h"

namespace {

// Drives CFile and CStdioFile with Windows paths inside a temporary root and checks the outcome
// from outside the framework. kPath and kLinux name the same file from the two sides: tests write
// through the first, and Slurp reads the bytes through the second with the standard library, so a
// mistake in the framework's own reading cannot hide one in its writing. Each test gets a new root
// and makes the files it needs. Several blocks exist only to close a file before the next step
// looks at it.
class FileTest : public ::testing::Test {
protected:
    kavlo::test::TempRoot root;
    // Takes a path below the root in the form of kLinux. Binary mode keeps CR and LF as they are
    // on disk, and a file that cannot be opened reads as an empty string.
    std::string Slurp(const std::string& windowsRelative) {
        std::ifstream in(root.Linux(windowsRelative), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static constexpr const char* kPath = "C:\\WINDOWS\\TEMP\\File.dat";
    static constexpr const char* kLinux = "drive_c/WINDOWS/TEMP/File.dat";
};

// Returns -1 when the open succeeds, since 0 is already the cause "none". The file closes on
// return, so a successful probe leaves no share lock behind. The two outputs are written only on
// failure.
int OpenCause(const char* path, UINT flags, LONG* osError = nullptr, CString* name = nullptr) {
    CFile file;
    CFileException e;
    if (file.Open(path, flags, &e))
        return -1;
    if (osError)
        *osError = e.m_lOsError;
    if (name)
        *name = e.m_strFileName;
    return e.m_cause;
}

TEST_F(FileTest, CreateWriteReadSeekAndLength) {
    {
        CFile file(kPath, CFile::modeCreate | CFile::modeWrite);
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetPosition(), 11u);
        // Five back from the end of 11 bytes is position 6, the start of "world". The write there
        // replaces those five bytes, so the length stays 11.
        EXPECT_EQ(file.Seek(-5, CFile::end), 6);
        file.Write("WORLD", 5);
        EXPECT_EQ(file.GetLength(), 11u);
        file.SetLength(20);
        EXPECT_EQ(file.SeekToEnd(), 20u);
        // Cutting to five bytes drops the rewritten word and the extension to 20, which is why
        // "hello" is left on disk.
        file.SetLength(5);
        EXPECT_EQ(file.GetLength(), 5u);
        file.Close();
        // Close resets the handle, which marks the object as having no open file.
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
    EXPECT_EQ(Slurp(kLinux), "hello");
    {
        // modeNoTruncate keeps the contents; plain modeCreate empties the file.
        CFile file(kPath, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(file.GetLength(), 5u);
        char buf[16] = {};
        EXPECT_EQ(file.Read(buf, sizeof buf), 5u);  // fewer at the end, no exception
        EXPECT_STREQ(buf, "hello");
        EXPECT_EQ(file.Read(buf, sizeof buf), 0u);
        file.SeekToBegin();
        EXPECT_EQ(file.GetPosition(), 0u);
    }
    CFile(kPath, CFile::modeCreate | CFile::modeWrite).Close();
    EXPECT_EQ(Slurp(kLinux), "");
}

TEST_F(FileTest, OpenFailuresCarryTheCauseAndTheGivenName) {
    LONG os = 0;
    CString name;
    EXPECT_EQ(OpenCause("C:\\WINDOWS\\TEMP\\Missing.dat", CFile::modeRead, &os, &name),
              CFileException::fileNotFound);
    // The folder exists and the file does not, which gives code 2. In the next check the folder
    // itself is missing, and that is a bad path instead.
    EXPECT_EQ(os, 2);
    EXPECT_STREQ(name, "C:\\WINDOWS\\TEMP\\Missing.dat");
    EXPECT_EQ(OpenCause("C:\\No\\Such\\Folder\\x.dat", CFile::modeCreate | CFile::modeWrite),
              CFileException::badPath);
    try {
        CFile file("C:\\WINDOWS\\TEMP\\Missing.dat", CFile::modeRead);
        // Unlike Open, which returns FALSE, the constructor reports failure by throwing, so
        // getting here is an error.
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, 2);
        e->Delete();
    }
}

TEST_F(FileTest, ShareModesGoThroughThePlatform) {
    CFile(kPath, CFile::modeCreate | CFile::modeWrite).Close();
    {
        CFile reader(kPath, CFile::modeRead | CFile::shareDenyWrite);
        // The second open denies nothing itself; it fails because the reader already open refuses
        // writers.
        EXPECT_EQ(OpenCause(kPath, CFile::modeWrite | CFile::shareDenyNone),
                  CFileException::sharingViolation);
        EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyNone), -1);
        // Two files that both deny writing can be open together, as neither of them writes.
        EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyWrite), -1);
    }
    {
        CFile only(kPath, CFile::modeReadWrite | CFile::shareExclusive);
        EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyNone),
                  CFileException::sharingViolation);
    }
    {
        CFile compat(kPath, CFile::modeRead | CFile::shareCompat);  // as exclusive
        EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyNone),
                  CFileException::sharingViolation);
    }
    // With the blocks above closed the same open succeeds, so the refusals came from the files
    // held open and not from the file itself.
    EXPECT_EQ(OpenCause(kPath, CFile::modeRead | CFile::shareDenyNone), -1);
}

TEST_F(FileTest, StatusAndNames) {
    time_t before = std::time(nullptr);
    CFile file(kPath, CFile::modeCreate | CFile::modeReadWrite);
    file.Write("12345", 5);
    file.Flush();
    CFileStatus status;
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_size, 5);
    // Two seconds of slack on either side allow for rounding between the file's time and the
    // clock.
    EXPECT_GE(status.m_mtime.GetTime() + 2, before);
    EXPECT_LE(status.m_mtime.GetTime(), std::time(nullptr) + 2);
    EXPECT_EQ(CString(status.m_szFullName).CompareNoCase(kPath), 0);
    EXPECT_EQ(file.GetFilePath().CompareNoCase(kPath), 0);
    EXPECT_EQ(file.GetFileName().CompareNoCase("File.dat"), 0);
    EXPECT_FALSE(file.GetFileTitle().IsEmpty());

    CFileStatus byName;
    ASSERT_TRUE(CFile::GetStatus(kPath, byName));
    EXPECT_EQ(byName.m_size, 5);
    EXPECT_EQ(byName.m_attribute & CFile::directory, 0);
    // The status taken by name must agree with the one taken from the open file.
    EXPECT_EQ(byName.m_mtime, status.m_mtime);
    EXPECT_FALSE(CFile::GetStatus("C:\\WINDOWS\\TEMP\\Missing.dat", byName));
    ASSERT_TRUE(CFile::GetStatus("C:\\WINDOWS", byName));
    EXPECT_NE(byName.m_attribute & CFile::directory, 0);
}

TEST_F(FileTest, RenameRemoveAndDuplicate) {
    CFile(kPath, CFile::modeCreate | CFile::modeWrite).Close();
    CFile::Rename(kPath, "C:\\WINDOWS\\TEMP\\Renamed.dat");
    CFileStatus status;
    EXPECT_FALSE(CFile::GetStatus(kPath, status));
    CFile::Remove("C:\\WINDOWS\\TEMP\\Renamed.dat");
    try {
        // Removing the file a second time must throw, with the cause and the name that was passed
        // in.
        CFile::Remove("C:\\WINDOWS\\TEMP\\Renamed.dat");
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_STREQ(e->m_strFileName, "C:\\WINDOWS\\TEMP\\Renamed.dat");
        e->Delete();
    }

    CFile file(kPath, CFile::modeCreate | CFile::modeReadWrite);
    file.Write("abc", 3);
    CFile* dup = file.Duplicate();
    dup->SeekToBegin();
    char c = 0;
    EXPECT_EQ(dup->Read(&c, 1), 1u);
    EXPECT_EQ(c, 'a');
    // The caller owns the duplicate. Deleting it must leave the original file open, which the
    // write after it relies on.
    delete dup;
    file.Write("d", 1);  // the original still works
}

TEST_F(FileTest, CausesOfPlatformErrors) {
    // Pairs of system error and expected cause. The last code has no cause of its own and falls
    // back to generic.
    struct Case {
        LONG error;
        int cause;
    } cases[] = {
        {0, CFileException::none},
        {2, CFileException::fileNotFound},
        {3, CFileException::badPath},
        {4, CFileException::tooManyOpenFiles},
        {5, CFileException::accessDenied},
        {32, CFileException::sharingViolation},
        {33, CFileException::lockViolation},
        {38, CFileException::endOfFile},
        {112, CFileException::diskFull},
        {131, CFileException::badSeek},
        {12345, CFileException::generic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileException::OsErrorToException(c.error), c.cause) << c.error;
}

TEST_F(FileTest, StdioTextModeTranslatesLineEnds) {
    {
        CStdioFile log(kPath, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeText);
        log.WriteString("first line\n");
        log.WriteString("second");
        log.WriteString(" line\n");
        // The position counts bytes as they will be on disk: "first line" with CR LF is 12,
        // "second line" with CR LF is 13, together 25. The text written in two pieces gets one
        // line end.
        EXPECT_EQ(log.GetPosition(), 25u);
        log.Flush();
        // Flushed text is visible to another reader at once.
        EXPECT_EQ(Slurp(kLinux), "first line\r\nsecond line\r\n");
        log.WriteString("no end");
    }
    EXPECT_EQ(Slurp(kLinux), "first line\r\nsecond line\r\nno end");

    CStdioFile in(kPath, CFile::modeRead | CFile::typeText);
    CString line;
    ASSERT_TRUE(in.ReadString(line));
    // This form drops the line end, while the buffer form below keeps it as a single "\n".
    EXPECT_STREQ(line, "first line");
    char buf[8];
    // Eight bytes hold seven characters and the terminator, so the line is split and the next call
    // carries on with the rest of it.
    EXPECT_STREQ(in.ReadString(buf, sizeof buf), "second ");
    EXPECT_STREQ(in.ReadString(buf, sizeof buf), "line\n");
    // Matches the position seen while writing, so the CR that was removed from each line is still
    // counted.
    EXPECT_EQ(in.GetPosition(), 25u);
    ASSERT_TRUE(in.ReadString(line));
    // A last line without a line end still counts as read; only the call after it reports the end.
    EXPECT_STREQ(line, "no end");
    EXPECT_FALSE(in.ReadString(line));
    EXPECT_EQ(in.ReadString(buf, sizeof buf), nullptr);
    // Seeking back makes the file readable again after its end was reached.
    in.SeekToBegin();
    char raw[5] = {};
    EXPECT_EQ(in.Read(raw, 4), 4u);
    EXPECT_STREQ(raw, "firs");
}

TEST_F(FileTest, StdioBinaryModeAndControlZ) {
    {
        CStdioFile out(kPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        // The literal is split because "d" is a hex digit and would otherwise be taken into the
        // \x1A escape.
        out.WriteString("a\nb\r\nc\x1A" "d");
    }
    EXPECT_EQ(Slurp(kLinux), "a\nb\r\nc\x1A" "d");
    CStdioFile bin(kPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(bin.ReadString(line));
    EXPECT_STREQ(line, "a");
    ASSERT_TRUE(bin.ReadString(line));
    // In binary mode only LF ends a line, so the CR stays in the text. The text-mode read of the
    // same bytes below gives "b".
    EXPECT_STREQ(line, "b\r");
    ASSERT_TRUE(bin.ReadString(line));
    EXPECT_STREQ(line, "c\x1A" "d");

    CStdioFile text(kPath, CFile::modeRead | CFile::shareDenyWrite);  // text is the default
    ASSERT_TRUE(text.ReadString(line));
    ASSERT_TRUE(text.ReadString(line));
    EXPECT_STREQ(line, "b");
    ASSERT_TRUE(text.ReadString(line));
    EXPECT_STREQ(line, "c");  // Ctrl-Z ends a text file
    EXPECT_FALSE(text.ReadString(line));
}

}  // namespace
