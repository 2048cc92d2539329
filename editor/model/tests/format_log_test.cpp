// The output format of a made movie and the log of made files and capture folders.
#include "cliplist_kit.h"
#include "model/MadeMovieLog.h"
#include "model/MovieFormat.h"
#include "output/CodecArray.h"
#include "shell/ResourceLibraries.h"

#include <set>
#include <vfw.h>

using namespace model_kit;

namespace {

// The test's own libraries object is lent to app for the length of one test. The destructor body
// runs before the member is destroyed, so clearing the pointer there means app never holds the
// address of a dead object.
class FormatTest : public ModelTest {
protected:
    FormatTest() : ModelTest(false) { app.m_pResourceLibraries = &libraries; }
    ~FormatTest() override { app.m_pResourceLibraries = NULL; }
    ResourceLibraries libraries;
};

// A compressor of the test that calls itself "Same".
LRESULT CALLBACK SameNamed(DWORD_PTR, HDRVR, UINT msg, LPARAM l1, LPARAM l2) {
    // The six driver messages must be answered with a nonzero value; a zero on load or open makes
    // Video for Windows treat the compressor as one that cannot be opened.
    switch (msg) {
    case DRV_LOAD:
    case DRV_ENABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_DISABLE:
    case DRV_FREE:
        return 1;
    case ICM_GETINFO: {
        auto* info = reinterpret_cast<ICINFO*>(l1);
        // l2 carries the size of the caller's buffer. A missing or short one gets 0, the reply for
        // no bytes written.
        if (!info || static_cast<DWORD>(l2) < sizeof *info)
            return 0;
        const char16_t name[] = u"Same";
        // The range of the array includes its terminating zero, so five characters are copied and
        // the description ends after "Same".
        std::copy(std::begin(name), std::end(name), info->szDescription);
        return sizeof *info;
    }
    default:
        // The query whether a format can be compressed ends here too, yet the list is still
        // expected to hold "Same": refusing it does not keep a compressor out.
        return ICERR_UNSUPPORTED;
    }
}

// A compressor whose description fills its whole field, with no terminating zero; the name field
// that follows holds more letters.
LRESULT CALLBACK FullNamed(DWORD_PTR, HDRVR, UINT msg, LPARAM l1, LPARAM l2) {
    switch (msg) {
    case ICM_GETINFO: {
        auto* info = reinterpret_cast<ICINFO*>(l1);
        if (!info || static_cast<DWORD>(l2) < sizeof *info)
            return 0;
        std::fill(std::begin(info->szDescription), std::end(info->szDescription), u'D');
        // The X letters are a marker. A reader that looks for a zero instead of stopping at the
        // field's end runs on into them, and the name then no longer consists of D alone.
        std::fill(std::begin(info->szDriver), std::end(info->szDriver), u'X');
        return sizeof *info;
    }
    case ICM_COMPRESS_QUERY:
        return ICERR_UNSUPPORTED;
    default:
        // DRV_LOAD to DRV_FREE are the consecutive values 1 to 6, the same six messages that
        // SameNamed lists one by one.
        return msg >= DRV_LOAD && msg <= DRV_FREE ? 1 : ICERR_UNSUPPORTED;
    }
}

TEST_F(FormatTest, ACompressorsDescriptionIsReadWithinItsField) {
    const DWORD full = mmioFOURCC('f', 'u', 'l', 'l');
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, full, reinterpret_cast<LPARAM>(&FullNamed), NULL, ICINSTALL_FUNCTION));
    // The list is filled as it is constructed, so the compressor has to be installed before this
    // line and can be removed straight after it.
    CodecArray codecs;
    ICRemove(ICTYPE_VIDEO, full, 0);
    bool found = false;
    for (int i = 0; i < codecs.GetSize(); i++) {
        const std::string name(codecs.GetAt(i).description);
        // Both conditions are needed: an empty name also has no letter other than D, but find
        // gives npos for it and not 0.
        if (name.find('D') == 0 && name.find_first_not_of('D') == std::string::npos) {
            found = true;
            // The field is 256 bytes of two-byte characters, so the name must have all 128
            // letters: none lost at the end, none added.
            EXPECT_EQ(name.size(), sizeof(ICINFO::szDescription) / sizeof(WCHAR));
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(FormatTest, TheCompressorListNamesEachCompressorOnce) {
    const DWORD same1 = mmioFOURCC('s', 'a', 'm', '1'), same2 = mmioFOURCC('s', 'a', 'm', '2');
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, same1, reinterpret_cast<LPARAM>(&SameNamed), NULL, ICINSTALL_FUNCTION));
    // One handler serves both codes, so the two entries have the same description and differ by
    // code alone.
    ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, same2, reinterpret_cast<LPARAM>(&SameNamed), NULL, ICINSTALL_FUNCTION));
    CodecArray codecs;
    ICRemove(ICTYPE_VIDEO, same1, 0);
    ICRemove(ICTYPE_VIDEO, same2, 0);
    std::set<std::string> names;
    std::vector<std::string> found;
    for (int i = 0; i < codecs.GetSize(); i++) {
        const std::string name(codecs.GetAt(i).name);
        // insert reports false in second when the name is already in the set, which makes a
        // repeated name fail here with its text.
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        found.push_back(name);
    }
    // Two compressors with one description stay apart by their codes.
    EXPECT_EQ(names.count("Same"), 1u);
    EXPECT_EQ(names.count("Same (sam2)"), 1u);
    // The platform's decompressors of camera and MPEG-4 files compress nothing: they are no choice.
    // Motion JPEG is made as well as read, and whole frames need no decompressor.
    EXPECT_EQ(names.count("DV"), 0u);
    EXPECT_EQ(names.count("MPEG-4 part 2"), 0u);
    EXPECT_EQ(names.count("Motion JPEG"), 1u);
    EXPECT_EQ(names.count("Full Frames (Uncompressed)"), 1u);
}

TEST_F(FormatTest, RateTexts) {
    struct {
        int rate, scale;
        // Being whole does not decide the form: 25, 15 and 5 are written plain, but 24 gets three
        // decimals, and 12500/1000 is written "12" although it is 12.5. A scale of zero gives
        // "0.000" and no division.
        const char* text;
    } cases[] = {{25, 1, "25"}, {30000, 1001, "29.970"}, {12500, 1000, "12"}, {15, 1, "15"}, {24, 1, "24.000"},
                 {5, 1, "5"}, {7, 2, "3.500"}, {1, 0, "0.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(MovieFormat::RateText(c.rate, c.scale)), c.text) << c.rate << "/" << c.scale;
    // The two parsers return the halves of one fraction. "29.97" becomes 29970/1000, which is not
    // the pair 30000/1001, so a rate taken from a text need not be the pair that a movie was made
    // with.
    EXPECT_EQ(MovieFormat::ParseRate("29.97"), 29970);
    EXPECT_EQ(MovieFormat::ParseRateScale("29.97"), 1000);
    EXPECT_EQ(MovieFormat::ParseRate("15"), 15);
    EXPECT_EQ(MovieFormat::ParseRateScale("15"), 1);
}

TEST_F(FormatTest, AudioTextsAndTheirParsers) {
    struct {
        int channels, bits;
        const char* text;
    } formats[] = {{1, 8, "Mono, 8 bits"}, {1, 16, "Mono, 16 bits"}, {2, 8, "Stereo, 8 bits"}, {2, 16, "Stereo, 16 bits"}};
    for (const auto& f : formats) {
        CString text = MovieFormat::AudioFormatText(f.channels, f.bits);
        EXPECT_EQ(std::string(text), f.text);
        EXPECT_EQ(MovieFormat::ParseAudioChannels(text), f.channels);
        EXPECT_EQ(MovieFormat::ParseAudioBits(text), f.bits);
    }
    for (int rate : {11025, 22050, 44100})
        EXPECT_EQ(MovieFormat::ParseAudioRate(MovieFormat::AudioRateText(rate)), rate);
    // A rate outside the three above does not survive: it is written as the lowest of them.
    EXPECT_EQ(std::string(MovieFormat::AudioRateText(8000)), "11025 Hz");
    // A text that matches nothing is mono, 8 bits, 11025 Hz.
    EXPECT_EQ(MovieFormat::ParseAudioChannels("loud"), 1);
    EXPECT_EQ(MovieFormat::ParseAudioBits("loud"), 8);
    EXPECT_EQ(MovieFormat::ParseAudioRate("loud"), 11025);
}

TEST_F(FormatTest, RecordRoundTripDefaultsAndWaveFormat) {
    MovieFormat format;
    EXPECT_EQ(std::string(format.m_outputFile), "C:\\Movie.avi");
    EXPECT_EQ(format.m_nVideoWidth, 160);
    EXPECT_EQ(format.m_nAudioRate, 11025);
    format.m_videoCompressor = "Cinepak";
    format.m_nVideoRate = 30000;
    format.m_nVideoScale = 1001;
    format.m_bEnableAudio = FALSE;
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { format.Serialize(ar); });
    // string, DWORD, string, 5 DWORDs, DWORD, string, 3 DWORDs.
    EXPECT_EQ(bytes.size(), 1u + 12 + 4 + 1 + 7 + 20 + 4 + 1 + 12);
    MovieFormat loaded;
    // The target starts with other values than the stored ones, such as 22050 for the audio rate,
    // so a field that Serialize left out would not match by chance.
    loaded.SetDefaults22kStereo();
    Load(bytes, [&](CArchive& ar) { loaded.Serialize(ar); });
    EXPECT_TRUE(loaded == format);
    MovieFormat copy(format);
    EXPECT_TRUE(copy == format);

    MovieFormat stereo;
    stereo.SetDefaults22kStereo();
    const WaveFormat& wave = stereo.GetWaveFormat();
    EXPECT_EQ(wave.wFormatTag, 1);
    EXPECT_EQ(wave.nChannels, 2);
    EXPECT_EQ(wave.nSamplesPerSec, 22050u);
    // Two channels of 16 bits are 4 bytes a sample frame, and 22050 of those a second are 88200
    // bytes.
    EXPECT_EQ(wave.nBlockAlign, 4);
    EXPECT_EQ(wave.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(wave.cbSize, 0);
}

class LogTest : public ModelTest {
protected:
    LogTest() : ModelTest(true) {
        app.m_pResourceLibraries = &libraries;
        // The path is kept so that the tests can read and overwrite the log file behind the
        // class's back. The result of CreateDirectory is ignored, as a folder that already exists
        // serves as well.
        path = settings->GetMakeMovieLog();
        ::CreateDirectory("C:\\Capture", NULL);
    }
    ~LogTest() override { app.m_pResourceLibraries = NULL; }
    // What is read is the state on disk, so a log must have been saved or closed before its
    // changes show up here.
    std::vector<BYTE> LogBytes() {
        CFile file(path, CFile::modeRead);
        std::vector<BYTE> bytes(file.GetLength());
        if (!bytes.empty())
            file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    static void Touch(const char* name) {
        CFile file(name, CFile::modeCreate | CFile::modeWrite);
        // 3000 bytes count as 2 kilobytes in the expectations below, since 3000 / 1024 is rounded
        // down.
        std::vector<BYTE> bytes(3000, 1);
        file.Write(bytes.data(), 3000);
    }
    ResourceLibraries libraries;
    CString path;
};

TEST_F(LogTest, AnEmptyLogIsTwoZeroCountsAndFoldersAreRecordedOnce) {
    { MadeMovieLog log; }
    // The eight bytes are the count of files and the count of folders, four each; closing an
    // untouched log writes them.
    EXPECT_EQ(LogBytes(), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0}));
    Touch("C:\\Capture\\Tape1.avi");
    Touch("C:\\Capture\\tape2.avi");
    {
        MadeMovieLog log;
        log.AddFolder("C:\\Capture\\Tape1.avi");
        // The same folder in other letter case must find the first entry, which works because
        // folders are kept in lower case with their closing backslash.
        log.AddFolder("c:\\CAPTURE\\tape2.avi");
        ASSERT_EQ(log.GetFolderList().GetCount(), 1);
        EXPECT_EQ(std::string(log.GetFolderList().GetHead()->text), "c:\\capture\\");
        CString folder;
        int cookie = 0;
        log.GetNext(folder, cookie);
        EXPECT_EQ(cookie, 1);
        // The cookie is the position of the next folder. Past the last one the call empties the
        // text and sets the cookie back to 0, which is how a loop knows that it is done.
        log.GetNext(folder, cookie);
        EXPECT_EQ(std::string(folder), "");
        EXPECT_EQ(cookie, 0);
        log.Add("C:\\Capture\\Tape1.avi");
    }
    {
        MadeMovieLog again;
        EXPECT_EQ(again.m_nFilesRead, 1);
        EXPECT_EQ(again.m_nFoldersRead, 1);
        EXPECT_EQ(again.GetExistingKilobytes(), 2u);
        // Save writes what the lists hold and empties them.
        again.Save();
        EXPECT_TRUE(again.GetFileList().IsEmpty());
        EXPECT_TRUE(again.GetFolderList().IsEmpty());
        // In all 49 bytes: the file count, 1 + 20 for the file's path and 4 more for that entry,
        // then the folder count, 1 + 11 for "c:\capture\" and 4 more.
        EXPECT_EQ(LogBytes().size(), 4u + 1 + 20 + 4 + 4 + 1 + 11 + 4);
    }
    // Closing the log after an explicit save must not write the emptied lists over the file.
    EXPECT_EQ(LogBytes().size(), 4u + 1 + 20 + 4 + 4 + 1 + 11 + 4);
}

TEST_F(LogTest, OnlyCapturesWithASceneFileAreListed) {
    Touch("C:\\Capture\\one.avi");
    Touch("C:\\Capture\\one.scn");
    Touch("C:\\Capture\\two.avi");
    // No folder is added by hand, so the setting has to be in place before the log is made.
    settings->SetCapturedVideoFile("C:\\Capture\\one.avi");
    MadeMovieLog log;
    CStringArray names;
    CDWordArray kilobytes;
    CArray<CTime, CTime> created;
    // The three arrays run in parallel: one index stands for the same file in each. two.avi is
    // left out because no two.scn lies beside it.
    EXPECT_EQ(log.GetFiles(names, kilobytes, created), 1);
    ASSERT_EQ(names.GetSize(), 1);
    // The folder is recorded in lower case; the names below it as the file system stores them.
    EXPECT_EQ(std::string(names[0]), "c:\\Capture\\one.avi");
    EXPECT_EQ(kilobytes[0], 2u);
}

TEST_F(LogTest, ADamagedLogReadsAsEmpty) {
    {
        MadeMovieLog log;
        log.Add("C:\\Capture\\a.avi");
        log.Add("C:\\Capture\\b.avi");
    }
    std::vector<BYTE> bytes = LogBytes();
    // The cuts fall inside the first count, in the middle, and one byte before the end. In the
    // last case both file entries are still whole, so what was read before the failure must be
    // dropped as well.
    for (size_t cut : {size_t(3), bytes.size() / 2, bytes.size() - 1}) {
        {
            // Each round writes from the bytes kept in memory, so whatever a log of the round
            // before wrote on closing has no influence.
            CFile file(path, CFile::modeCreate | CFile::modeWrite);
            file.Write(bytes.data(), static_cast<UINT>(cut));
        }
        MadeMovieLog log;
        EXPECT_TRUE(log.GetFileList().IsEmpty()) << cut;
        EXPECT_EQ(log.m_nFilesRead, 0);
    }
    EXPECT_TRUE(Traced("is damaged, read as empty"));
    // A count far beyond the file's size is refused before anything is made.
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        // Little-endian 0x7FFFFFFF, over two thousand million entries, in a file of eight bytes.
        const BYTE huge[] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
        file.Write(huge, sizeof huge);
    }
    MadeMovieLog log;
    EXPECT_TRUE(log.GetFileList().IsEmpty());
}

TEST_F(LogTest, RemovingEntries) {
    Touch("C:\\Capture\\keep.avi");
    MadeMovieLog log;
    log.Add("C:\\Capture\\keep.avi");
    // This file is never created: Add takes a path without looking for it, and RemoveMissing is
    // what drops it.
    log.Add("C:\\Capture\\gone.avi");
    log.RemoveMissing();
    EXPECT_EQ(log.GetFileList().GetCount(), 1);
    // The limit lies ten seconds ahead, so even a file made a moment ago is older than it.
    log.RemoveOlderThan(CTime::GetCurrentTime().GetTime() + 10);
    EXPECT_TRUE(log.GetFileList().IsEmpty());
    log.Add("C:\\Capture\\keep.avi");
    // With TRUE the files go from the disk along with their entries. The list was empty after the
    // step above, hence the Add before it.
    log.Clear(TRUE);
    EXPECT_EQ(::GetFileAttributes("C:\\Capture\\keep.avi"), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
