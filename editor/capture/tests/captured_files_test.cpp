// The captured-files dialog: only captured files with a scene file beside them, never one reached
// through a link; the three sort orders and their directions; deleting after each question, with
// the files held open let go once; and the shared decompressor of the box's formats.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../../model/tests/command_kit.h"
#include "capture/Capturer.h"
#include "capture/DeleteCapturedFilesDlg.h"
#include "capture/Diskometer.h"
#include "capture/TapeAlbum.h"
#include "capture/tests/scene_kit.h"
#include "content/MediaFile.h"
#include "content/VmraCodec.h"
#include "plat/Dialogs.h"
#include "shell/StringUtil.h"

using namespace model_kit;
namespace dialogs = plat::dialogs;

namespace {

class CapturedFiles : public CommandTest {
protected:
    CapturedFiles() : CommandTest(true) {
        ::CreateDirectoryA("C:\\Video", NULL);
        settings->SetCapturedVideoFile("C:\\Video\\x.avi");
        dialogs::ResetDialogTesting();
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::DefaultButton);
    }
    ~CapturedFiles() override {
        if (dialog.GetSafeHwnd())
            dialog.DestroyWindow();
        dialogs::ResetDialogTesting();
    }
    // A captured file of kilobytes with its scene file, made at a moment of the year 2001.
    void Captured(const char* name, int kilobytes, int day, bool scenes = true) {
        const std::string base = root.Linux(std::string("drive_c/Video/") + name);
        std::ofstream(base + ".avi", std::ios::binary) << std::string(size_t(kilobytes) * 1024, 'v');
        if (scenes)
            std::ofstream(base + ".scn") << "scenes";
        CTime when(2001, 3, day, 12, 0, 0);
        SYSTEMTIME st;
        when.GetAsSystemTime(st);
        FILETIME ft;
        ::SystemTimeToFileTime(&st, &ft);
        HANDLE h = ::CreateFileA((CString("C:\\Video\\") + name + ".avi"), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        ::SetFileTime(h, &ft, NULL, NULL);
        ::CloseHandle(h);
    }
    void Open() {
        ASSERT_TRUE(dialog.Create(DeleteCapturedFilesDlg::IDD, NULL));
    }
    // A column's texts; names upper-cased, since names that differ only in case sort as one.
    std::vector<std::string> Column(int column) {
        std::vector<std::string> out;
        for (int i = 0; i < dialog.m_list.GetItemCount(); i++) {
            CString text = dialog.m_list.GetItemText(i, column);
            if (column == 0)
                text.MakeUpper();
            out.push_back(std::string(text));
        }
        return out;
    }
    void SelectRows(std::initializer_list<int> rows) {
        for (int r : rows)
            dialog.m_list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    }
    bool Exists(const char* windowsName) { return ::GetFileAttributesA(windowsName) != INVALID_FILE_ATTRIBUTES; }

    DeleteCapturedFilesDlg dialog;
};

using Texts = std::vector<std::string>;

TEST_F(CapturedFiles, OnlyCapturedFilesInTheirSortOrders) {
    Captured("beta", 30, 5);
    Captured("Alpha", 10, 9);
    Captured("alpha2", 20, 1);
    Captured("ALPHA", 40, 7);
    Captured("loose", 5, 2, false);  // no scene file: not a capture
    // A link to a captured file, with a scene file of its own, is not listed.
    ASSERT_EQ(::symlink(root.Linux("drive_c/Video/beta.avi").c_str(), root.Linux("drive_c/Video/link.avi").c_str()), 0);
    std::ofstream(root.Linux("drive_c/Video/link.scn")) << "scenes";
    Open();
    EXPECT_EQ(Column(0), (Texts{"ALPHA", "ALPHA", "ALPHA2", "BETA"}));
    dialog.OnColumnClick(DeleteCapturedFilesDlg::sortSize);
    EXPECT_EQ(Column(1), (Texts{"10 Kb", "20 Kb", "30 Kb", "40 Kb"}));
    EXPECT_EQ(Column(0), (Texts{"ALPHA", "ALPHA2", "BETA", "ALPHA"}));
    // The date twice: newest first; the name next keeps that direction.
    dialog.OnColumnClick(DeleteCapturedFilesDlg::sortDate);
    dialog.OnColumnClick(DeleteCapturedFilesDlg::sortDate);
    EXPECT_EQ(Column(2), (Texts{"03/09/01", "03/07/01", "03/05/01", "03/01/01"}));
    dialog.OnColumnClick(DeleteCapturedFilesDlg::sortName);
    EXPECT_EQ(Column(0), (Texts{"BETA", "ALPHA2", "ALPHA", "ALPHA"}));
}

TEST_F(CapturedFiles, EachFileGoesAfterItsQuestionWithItsSceneFile) {
    Captured("one", 1, 1);
    Captured("two", 1, 2);
    Captured("three", 1, 3);
    Open();
    // No to everything: nothing goes and the list stays as it was.
    SelectRows({0, 1});
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDNO);
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDNO);
    dialog.OnDelete();
    EXPECT_EQ(Column(0), (Texts{"ONE", "THREE", "TWO"}));
    EXPECT_TRUE(Exists("C:\\Video\\one.avi"));
    // Yes for the first selected, no for the second.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDYES);
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDNO);
    dialog.OnDelete();
    EXPECT_FALSE(Exists("C:\\Video\\one.avi"));
    EXPECT_FALSE(Exists("C:\\Video\\one.scn"));
    EXPECT_TRUE(Exists("C:\\Video\\three.avi"));
    EXPECT_EQ(Column(0), (Texts{"THREE", "TWO"}));
}

// The capture window's meter shows the space a delete freed at once, not at its next look.
TEST_F(CapturedFiles, DeletingRedrawsTheDiskMeter) {
    settings->SetSetupVideoStream(TRUE);
    int rate = 0;
    {
        Capturer probe(FALSE);
        rate = probe.GetDiskRate();
    }
    ASSERT_GT(rate, 0);
    Captured("big", 180 * rate, 1);
    long used = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Linux("drive_c")))
        if (entry.is_regular_file())
            used += long(entry.file_size() / 1024 + 1);
    // About five minutes of capture left with the file, eight without it.
    std::ofstream(root.Linux("machine.ini"), std::ios::app)
        << "\n[Drive Sizes]\nC=" << used + 10000 + 300 * rate << "\n";
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 400, 300), NULL, 0);
    {
        Diskometer meter(&parent);
        meter.Activate(TRUE);
        const CString before = meter.GetTimeLeftText();
        EXPECT_EQ(before, Diskometer::FormatTimeLeft(GetCaptureTimeLeft()));
        EXPECT_EQ(before.Find("minutes"), 2) << static_cast<LPCTSTR>(before);
        Open();
        SelectRows({0});
        dialogs::PushButton(dialogs::DialogKind::Dialog, IDYES);
        dialog.OnDelete();
        EXPECT_FALSE(Exists("C:\\Video\\big.avi"));
        EXPECT_EQ(meter.GetTimeLeftText(), Diskometer::FormatTimeLeft(GetCaptureTimeLeft()));
        EXPECT_NE(meter.GetTimeLeftText(), before);
        meter.Activate(FALSE);
    }
    parent.DestroyWindow();
}

// A file the editor holds open is let go, once per command, and deleted on the second try.
TEST_F(CapturedFiles, FilesHeldOpenAreLetGoOnce) {
    ::CreateDirectoryA("C:\\Video", NULL);
    scene_kit::WriteFile(root.Linux("drive_c/Video/held.avi"),
                         kavlo::test::MakeAvi({[] {
                             kavlo::test::AviFixtureStream s;
                             s.format = kavlo::test::BitmapFormat(16, 16, 24, BI_RGB);
                             s.chunks.assign(4, std::vector<uint8_t>(16 * 16 * 3, 90));
                             return s;
                         }()}));
    std::ofstream(root.Linux("drive_c/Video/held.scn")) << "scenes";
    RefPtr<MediaFile> holder = MediaFile::Create("C:\\Video\\held.avi", MediaFile::streamVideo, 0);
    ASSERT_TRUE(holder->IsOpen());
    MediaFile* shared = MediaFile::OpenShared("C:\\Video\\held.avi", MediaFile::streamVideo, 0);
    ASSERT_TRUE(shared);
    holder = NULL;
    Open();
    SelectRows({0});
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDYES);
    dialog.OnDelete();
    EXPECT_FALSE(Exists("C:\\Video\\held.avi"));
    EXPECT_FALSE(Exists("C:\\Video\\held.scn"));
    EXPECT_EQ(dialog.m_list.GetItemCount(), 0);
}

TEST_F(CapturedFiles, TheDecompressorIsOpenedOnceAndClosedOnce) {
    EXPECT_EQ(VmraCodec::GetUserCount(), 0);
    {
        VmraCodec first;
        EXPECT_TRUE(VmraCodec::IsOpen());
        VmraCodec second;
        EXPECT_EQ(VmraCodec::GetUserCount(), 2);
    }
    EXPECT_EQ(VmraCodec::GetUserCount(), 0);
    EXPECT_FALSE(VmraCodec::IsOpen());

    // A thumbnail of a frame in the box's format, decoded through the application's codec.
    std::vector<uint8_t> picture(160 * 120 * 3, 180);
    capdriver::FrameEncoder encoder;
    ASSERT_TRUE(encoder.Open());
    std::vector<uint8_t> frame;
    ASSERT_TRUE(encoder.Encode(Dib::FormatVmra, picture.data(), frame));
    Dib coded;
    ASSERT_TRUE(coded.CreateForFormat(Dib::FormatVmra));
    std::memcpy(coded.GetBits(), frame.data(), frame.size());
    RefPtr<Clip> clip(new Clip(SceneAsset(Tape("C:\\t.avi"), 0, 10), 0, 0));
    ASSERT_TRUE(clip->SetPicon(CRect(0, 0, 40, 30), coded));
    const BYTE* p = clip->GetPicon()->PixelAddress(20, 15);
    // Grey as it was coded, through the codec's gamma (black would be a frame left undecoded).
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR(p[c], 180, 40) << c;
    EXPECT_EQ(VmraCodec::GetUserCount(), 1) << "the application keeps it";
}

}  // namespace
