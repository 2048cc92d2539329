// The titler: title files byte for byte and what reading refuses, renderings from the picture a
// file carries or through the library, composing through the stand-in designer (new, edit,
// cancel, the off-screen dialog that Enter and Escape do not end), the background for overlay
// titles and the names titles suggest for their files.
#include <cstring>

#include "titler_kit.h"
#include "content/EditTitleCommand.h"
#include "content/GraphicAlbum.h"
#include "content/GraphicAsset.h"
#include "content/NewTitleCommand.h"
#include "shell/StringUtil.h"

using namespace titler_kit;
using model_kit::MakeClip;

namespace {

// A 160 by 120 picture of one colour and one opacity.
RefPtr<Dib> TitlerFlat(BYTE b, BYTE g, BYTE r, BYTE a, int width = 160, int height = 120) {
    // At 32 bits a row needs no padding, so the loop below can fill the picture as one run of
    // width * height * 4 bytes, whichever way up the rows are stored.
    RefPtr<Dib> picture(new Dib(width, height, 32));
    for (int i = 0; i < width * height; ++i) {
        BYTE* p = picture->GetBits() + i * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
    return picture;
}

// Whether every pixel of the 24-bit picture is the colour (and of an 8-bit one, the value).
bool Uniform(Dib& picture, DWORD value) {
    // The search stops at the first pixel that differs. A picture without pixels would count as
    // uniform, so the callers assert that the rendering succeeded before they ask.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.GetPixel(x, y) != value)
                return false;
    return true;
}

class TitleFileTest : public TitlerTest {};

TEST_F(TitleFileTest, ASavedTitleHasTheTagTheSchemaItsTextItsDataAndItsPicture) {
    // The file is checked front to back with one running offset: fixed head and text, a 16-bit
    // count, the library's data, then the picture. A new field in the format shifts everything
    // after it here.
    const std::string record = StandInTitle("Hello");
    ASSERT_TRUE(titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size())));
    ::CreateDirectoryA("C:\\Titles", NULL);
    ASSERT_TRUE(titler->SaveToFile("C:\\Titles\\Hello.vtl"));
    EXPECT_EQ(titler->GetCurrentPath(), "C:\\Titles\\Hello.vtl");
    const std::vector<BYTE> bytes = FileBytes("C:\\Titles\\Hello.vtl");
    // The numbers are little-endian: the schema reads as 0x80000001, and the 1 at offset 12 says
    // that a picture follows. The text is a count byte and its letters, with no closing zero.
    const BYTE head[] = {'v', 't', 'l', ' ', 0x01, 0x00, 0x00, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 5, 'H', 'e', 'l', 'l', 'o'};
    // This has to stop the test when it fails: the indexing and the memcpy below rely on the head,
    // the two count bytes, the data and a 40-byte header all being there.
    ASSERT_GT(bytes.size(), sizeof head + 2 + record.size() + 40);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + sizeof head), std::vector<BYTE>(head, head + sizeof head));
    size_t at = sizeof head;
    EXPECT_EQ(bytes[at] | bytes[at + 1] << 8, static_cast<int>(record.size()));
    at += 2;
    EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + record.size()), record);
    at += record.size();
    // The picture: a plain header of 160 by 120 at 32 bits, no colour table, then the rows.
    BITMAPINFOHEADER header;
    // The header starts wherever the text and the data end, an offset that need not be aligned, so
    // it is copied out and not read through a cast pointer.
    std::memcpy(&header, bytes.data() + at, sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 160);
    EXPECT_EQ(header.biHeight, 120);
    EXPECT_EQ(header.biBitCount, 32);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // The rows take 160 * 120 * 4 = 76800 bytes and run to the end of the file; nothing may follow
    // them.
    EXPECT_EQ(bytes.size(), at + 40 + 160u * 120 * 4);
    // The picture is the library's rendering: the text shows somewhere, opaque.
    int opaque = 0;
    // Here `at` still points at the picture's header. 40 skips it and 3 reaches the opacity, the
    // last of a pixel's four bytes, so the step of 4 visits one opacity per pixel.
    for (size_t i = at + 40 + 3; i < bytes.size(); i += 4)
        opaque += bytes[i] == 255;
    EXPECT_GT(opaque, 20);
    // The same bytes read back.
    ASSERT_TRUE(titler->LoadFromFile("C:\\Titles\\Hello.vtl"));
    EXPECT_EQ(titler->GetTitleText(), "Hello");
    EXPECT_STREQ(titler->GetLibrary()->GetTextString(), "Hello");
    EXPECT_TRUE(titler->IsPictureValid());
}

TEST_F(TitleFileTest, AnotherTagOrSchemaOrAShortFileIsNoTitle) {
    const std::string record = StandInTitle("Kept");
    RefPtr<Dib> picture = TitlerFlat(1, 2, 3, 4);
    WriteBytes("C:\\good.vtl", TitleFileBytes("Kept", record, picture));
    // This load has to come first: the text and the data it leaves behind are what the end of the
    // test compares after all the refusals.
    ASSERT_TRUE(titler->LoadFromFile("C:\\good.vtl"));
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        // Only the first four bytes decide this, so a file can count as a title file and still
        // fail to load, as the last two cases do.
        bool tag;  // IsTitleFile
    } cases[] = {
        {"three bytes", {'v', 't', 'l'}, false},
        {"empty", {}, false},
        {"another tag", TitleFileBytes("x", record, NULL, 0x206C7477), false},
        {"another schema", TitleFileBytes("x", record, NULL, Titler::kTag, 0x80000002), true},
        {"the tag alone", {'v', 't', 'l', ' '}, true},
    };
    // A count past the end, and a picture flag with no picture.
    std::vector<BYTE> longCount = TitleFileBytes("x", record, NULL);
    // The one-letter text puts its count byte at 16 and its letter at 17, so the data count is at
    // 18 and 19. It now claims 65535 bytes.
    longCount[16 + 2] = 0xFF, longCount[16 + 3] = 0xFF;
    std::vector<BYTE> noPicture = TitleFileBytes("x", record, NULL);
    // Offset 12 is the picture flag. The file was built without a picture and so ends right after
    // the data, where a reader that believes the flag expects a header.
    noPicture[12] = 1;
    for (Case& c : cases)
        WriteBytes(CString("C:\\") + c.what + ".vtl", c.bytes);
    WriteBytes("C:\\long count.vtl", longCount);
    WriteBytes("C:\\no picture.vtl", noPicture);
    for (const Case& c : cases) {
        const CString path = CString("C:\\") + c.what + ".vtl";
        EXPECT_EQ(Titler::IsTitleFile(path) != 0, c.tag) << c.what;
        EXPECT_EQ(titler->LoadFromFile(path), 0) << c.what;
        // A refused load does clear the path, although the text and the data of the earlier title
        // stay.
        EXPECT_EQ(titler->GetCurrentPath(), "") << c.what;
    }
    for (const char* path : {"C:\\long count.vtl", "C:\\no picture.vtl"}) {
        EXPECT_TRUE(Titler::IsTitleFile(path));
        EXPECT_EQ(titler->LoadFromFile(path), 0) << path;
    }
    // Nothing of a refused file took the place of what was read before.
    EXPECT_EQ(titler->GetTitleText(), "Kept");
    EXPECT_EQ(titler->GetPrivateData().GetSize(), static_cast<INT_PTR>(record.size()));
    EXPECT_FALSE(Titler::IsTitleFile(""));
    EXPECT_FALSE(Titler::IsTitleFile("C:\\missing.vtl"));
    // This check must stay ahead of the load of the missing file below, which does leave that
    // trace. IsTitleFile on a missing path leaves none.
    EXPECT_FALSE(Traced("can't open file")) << "short and foreign files are not traced";
    EXPECT_EQ(titler->LoadFromFile("C:\\missing.vtl"), 0);
    EXPECT_TRUE(Traced("Titler::LoadFromFile can't open file"));
}

// A file the user opens from the designer that is no title the editor can load: the answer is 0
// with the reason the designer shows, and the library keeps the title the user was working on.
TEST_F(TitleFileTest, AFileOpenedFromTheDesignerThatDoesNotLoadSaysWhy) {
    const std::string typed = StandInTitle("Typed");
    // This is the title in progress. Each case below compares the library's data with it, so an
    // open that replaced the data before failing would show up.
    ASSERT_TRUE(titler->GetLibrary()->SetPrivateData(typed.data(), static_cast<int>(typed.size())));
    const std::vector<BYTE> good = TitleFileBytes("Good", StandInTitle("Good"), TitlerFlat(1, 2, 3, 4));
    const std::string damaged = "The title file is damaged or cut short.";
    const std::string notATitle = "It is not a title file.";
    std::vector<BYTE> garbage(600);
    // The bytes are the same on every run and start 0, 138, 25, so they cannot be mistaken for the
    // tag.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<BYTE>(i * 7919 % 251);
    const std::vector<BYTE> bmp = {'B', 'M', 0x36, 0x03, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0};
    const std::vector<BYTE> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1};
    const std::vector<BYTE> avi = {'R', 'I', 'F', 'F', 0x24, 0x10, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'};
    // The reason tells how far reading got: no proper tag, a tag with another schema, or both
    // right and the rest cut short. For the four-letter text the data count ends at byte 23, so
    // the file of thirty bytes breaks off after it.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;  // none: no file
        std::string reason;
    } cases[] = {
        {"half.vtl", std::vector<BYTE>(good.begin(), good.begin() + good.size() / 2), damaged},
        {"thirty.vtl", std::vector<BYTE>(good.begin(), good.begin() + 30), damaged},
        {"garbage.vtl", garbage, notATitle},
        {"picture.bmp", bmp, notATitle},
        {"photo.jpg", jpeg, notATitle},
        {"video.avi", avi, notATitle},
        {"movie.zdr", MovieBytes(), notATitle},
        {"short.vtl", {'v', 't'}, notATitle},
        {"newer.vtl", TitleFileBytes("x", StandInTitle("x"), NULL, Titler::kTag, 0x80000002),
         "The title file was written by another version of the program."},
        {"missing.vtl", {}, "The file cannot be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = CString("C:\\") + c.name;
        // An empty vector leaves the file unwritten, so the case tests a failed open. Writing it
        // would make an empty file, which is refused for another reason.
        if (!c.bytes.empty())
            WriteBytes(path, c.bytes);
        EXPECT_EQ(titler->OnOpenFile(path), 0);
        EXPECT_EQ(std::string(titler->OnGetOpenError()), c.reason);
        // The string is built from pointer and size, so a zero byte in the data would not end the
        // comparison early.
        EXPECT_EQ(std::string(static_cast<const char*>(titler->GetLibrary()->GetPrivateData()),
                              static_cast<size_t>(titler->GetLibrary()->GetPrivateDataSize())),
                  typed);
    }
    // Data the library refuses: the library's own reason.
    WriteBytes("C:\\foreign.vtl", TitleFileBytes("Foreign", "not a stand-in title", NULL));
    EXPECT_EQ(titler->OnOpenFile("C:\\foreign.vtl"), 0);
    // Without this line the comparison below would also pass if both strings were empty.
    EXPECT_STRNE(titler->OnGetOpenError(), "");
    EXPECT_STREQ(titler->OnGetOpenError(), titler->GetLibrary()->GetErrorString());
    // A title that loads says nothing.
    WriteBytes("C:\\good.vtl", good);
    EXPECT_EQ(titler->OnOpenFile("C:\\good.vtl"), 1);
    // The failed opens above left a reason behind; a successful one has to clear it.
    EXPECT_STREQ(titler->OnGetOpenError(), "");
}

TEST_F(TitleFileTest, DataTheLibraryRefusesLoadsNothingAndForcesAReload) {
    // The file itself is well formed, picture included. Only the library turns its data down, so
    // this refusal comes later than those for a bad tag or a short file.
    WriteBytes("C:\\foreign.vtl", TitleFileBytes("Foreign", "not a stand-in title", TitlerFlat(9, 9, 9, 9)));
    EXPECT_EQ(titler->LoadFromFile("C:\\foreign.vtl"), 0);
    EXPECT_TRUE(Traced("not a stand-in title"));
    // The library still holds another title: neither the path nor the file's picture stands for it.
    EXPECT_EQ(titler->GetCurrentPath(), "");
    EXPECT_FALSE(titler->IsPictureValid());
    Dib picture;
    // The size asked for is exactly that of the file's picture, which would be enough to answer
    // from if the refused load had left it in force.
    EXPECT_EQ(titler->RenderToDib(picture, "C:\\foreign.vtl", 160, 120, 24), 0);
}

TEST_F(TitleFileTest, RenderingsComeFromTheFilePictureUpToItsLimitsThenFromTheLibrary) {
    // The file's picture is a flat colour and opacity; the library would draw the text "X".
    WriteBytes("C:\\flat.vtl", TitleFileBytes("X", StandInTitle("X"), TitlerFlat(0x40, 0x80, 0xC0, 0x60)));
    // RGB takes red first while TitlerFlat takes blue first, so both lines give the same colour.
    const DWORD flatColour = RGB(0xC0, 0x80, 0x40);
    Dib picture, key;
    ASSERT_TRUE(titler->RenderToDib(picture, "C:\\flat.vtl", 160, 120, 24));
    EXPECT_TRUE(Uniform(picture, flatColour)) << "the file's own picture";
    ASSERT_TRUE(titler->RenderToDib(picture, "C:\\flat.vtl", 320, 240, 24));
    EXPECT_EQ(picture.Width(), 320);
    EXPECT_TRUE(Uniform(picture, flatColour)) << "twice its size: scaled from it";
    // The limit is twice the picture's size, 320 by 240. Here the height is still within it and
    // the width is 2 over, so one side is enough to turn to the library.
    ASSERT_TRUE(titler->RenderToDib(picture, "C:\\flat.vtl", 322, 240, 24));
    EXPECT_FALSE(Uniform(picture, flatColour)) << "beyond: the library's";
    ASSERT_TRUE(titler->RenderAlphaToDib(key, "C:\\flat.vtl", 160, 120));
    EXPECT_EQ(key.BitCount(), 8);
    EXPECT_TRUE(Uniform(key, 0x60));
    ASSERT_TRUE(titler->RenderAlphaToDib(key, "C:\\flat.vtl", 80, 60));
    EXPECT_TRUE(Uniform(key, 0x60)) << "smaller: scaled from it";
    ASSERT_TRUE(titler->RenderAlphaToDib(key, "C:\\flat.vtl", 320, 240));
    // The flat picture would give 0x60 in every corner, while the library leaves the corner
    // outside its text clear. The same size was still served from the file for the colours.
    EXPECT_EQ(key.GetPixel(0, 0), 0u) << "an opacity is never scaled up: the library's";
    // Sizes of 0 are the TV's, and 0 bits are 24.
    ASSERT_TRUE(titler->RenderToDib(picture, "C:\\flat.vtl", 0, 0, 0));
    EXPECT_EQ(picture.Width(), GetSettings()->GetMixerVideoWidth());
    EXPECT_EQ(picture.Height(), GetSettings()->GetMixerVideoHeight());
    EXPECT_EQ(picture.BitCount(), 24);
    // Another file takes the library's place; a file that is no title renders nothing.
    WriteBytes("C:\\other.vtl", TitleFileBytes("Y", StandInTitle("Y"), NULL));
    ASSERT_TRUE(titler->RenderToDib(picture, "C:\\other.vtl", 160, 120, 32));
    // Rendering by path loads the file, so it changes the titler's current title as a side effect.
    EXPECT_EQ(titler->GetCurrentPath(), "C:\\other.vtl");
    WriteBytes("C:\\plain.bmp", {'B', 'M'});
    EXPECT_EQ(titler->RenderToDib(picture, "C:\\plain.bmp", 160, 120, 24), 0);
}

// ---- composing through the stand-in -------------------------------------------------------------

class ComposeTest : public TitlerTest {
protected:
    // This is the length a title gets when the command is given -1, and the one the album test
    // finds on its clips.
    ComposeTest() { GetSettings()->SetGraphicDuration(90); }
    Clip* TitleAt(int time, int track) { return Clips().FindClipAt(time, track, Asset::typeGraphic, 0); }
};

TEST_F(ComposeTest, ANewTitleLandsOnItsTrackAtThePositionAndUndoesAndRedoes) {
    // The answers are queued before Run, which returns only when composing is over. Pending() at 0
    // afterwards shows that the designer took them all.
    Expect({"Hello", "Yellow"});
    const int steps = undoer.GetUndoCount();
    NewTitleCommand(30, 1, CString(), -1).Run();
    EXPECT_EQ(Pending(), 0u);
    Clip* clip = TitleAt(40, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetStart(), 30);
    EXPECT_EQ(clip->GetDuration(), 90);
    EXPECT_EQ(clip->GetComment(), "Hello");
    const CString file = clip->GetFileName();
    // Only the folder and the start of the name, ten characters together, are compared; the rest
    // of a working file's name is left open.
    EXPECT_EQ(file.Left(10), "C:\\Temp\\_x");
    EXPECT_TRUE(Titler::IsTitleFile(file));
    EXPECT_EQ(clip->GetAsset()->GetTypeName(clip), LoadResString(50741));
    EXPECT_EQ(clip->GetAsset()->GetTypeName(NULL), LoadResString(50740));
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    undoer.Undo();
    EXPECT_EQ(TitleAt(40, 1), nullptr);
    undoer.Redo();
    // The clip is looked up again because the pointer from before the undo need not be the one now
    // on the track. No answers are queued, so the redo has to bring back the same file without
    // composing anew.
    clip = TitleAt(40, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetFileName(), file);
    EXPECT_EQ(clip->GetComment(), "Hello");
}

// The designer's text holds its control letters (the tab position of a click on an empty title,
// line breaks, tabs): the title file holds the text as the library reports it, the clip's comment
// the text as it reads.
TEST_F(ComposeTest, TheCommentIsTheTitlesTextWithoutItsControlLettersTheFileHoldsThemAll) {
    struct Case {
        // A hex escape takes in every hex digit that follows, so a text starting with a letter
        // from A to F cannot stand directly after \x0B in one literal.
        const char* typed;
        // A line break or a tab reads as one space, "\r\n" and a space before a break included,
        // and nothing is left at the ends. "\x0B\n" therefore gives an empty comment, yet the clip
        // is still made.
        const char* comment;
        const char* reported;  // what the library reports: its lines end in "\n" alone
    } cases[] = {
        {"\x0BSummer Holiday", "Summer Holiday", "\x0BSummer Holiday"},
        {"Summer\nHoliday", "Summer Holiday", "Summer\nHoliday"},
        {"Summer\r\nHoliday\n", "Summer Holiday", "Summer\nHoliday\n"},
        {"Name\tDate", "Name Date", "Name\tDate"},
        {"Summer \nHoliday", "Summer Holiday", "Summer \nHoliday"},
        {"\x0B\n", "", "\x0B\n"},
    };
    int start = 0;
    for (const Case& c : cases) {
        Expect({c.typed});
        NewTitleCommand(start, 1, CString(), 10).Run();
        Clip* clip = TitleAt(start + 1, 1);
        ASSERT_NE(clip, nullptr) << c.comment;
        EXPECT_EQ(clip->GetComment(), c.comment);
        ASSERT_TRUE(titler->LoadFromFile(clip->GetFileName()));
        EXPECT_EQ(titler->GetTitleText(), c.reported);
        // Each title is 10 frames long and the next starts 20 later, so the titles never overlap
        // and start + 1 finds the one just made.
        start += 20;
    }
}

TEST_F(ComposeTest, EditingWritesASecondFileKeepsTheClipsTimesAndUndoBringsTheOldTitleBack) {
    Expect({"Before"});
    NewTitleCommand(0, 1, CString(), 50).Run();
    Clip* before = TitleAt(10, 1);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetDuration(), 50);
    before->SetReversed(TRUE);
    Clips().HighlightSelection();
    const CString firstFile = before->GetFileName();
    const std::vector<BYTE> firstBytes = FileBytes(firstFile);
    // The flags are read after the reversing and the highlighting, so they are the state that
    // editing starts from and has to carry over to the new clip.
    const DWORD flags = before->GetFlags();

    Expect({"After", "Red"});
    // The track is given as -1, yet the title on track 1 at frame 10 is the one that must be
    // found.
    EditTitleCommand edit(10, -1, CString());
    ASSERT_TRUE(edit.CanDo());
    edit.Run();
    Clip* after = TitleAt(10, 1);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->GetStart(), 0);
    EXPECT_EQ(after->GetDuration(), 50);
    EXPECT_EQ(after->GetTrack(), 1);
    EXPECT_EQ(after->GetFlags(), flags);
    EXPECT_EQ(after->GetComment(), "After");
    // Undo brings back a clip that names the first file. Had editing written over that file, the
    // old clip would show the new title.
    EXPECT_NE(after->GetFileName(), firstFile);
    EXPECT_EQ(FileBytes(firstFile), firstBytes) << "the first file is untouched";
    ASSERT_TRUE(titler->LoadFromFile(after->GetFileName()));
    EXPECT_EQ(titler->GetTitleText(), "After");

    undoer.Undo();
    Clip* back = TitleAt(10, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileName(), firstFile);
    EXPECT_EQ(back->GetComment(), "Before");
}

TEST_F(ComposeTest, ACancelMakesNoClipNoFileAndNoStep) {
    Expect({"Never", "White", IDCANCEL});
    const int steps = undoer.GetUndoCount();
    const size_t files = WorkingFiles().size();
    NewTitleCommand(30, 1, CString(), -1).Run();
    // With no answers left over, the designer did run and was cancelled; otherwise the missing
    // clip would prove nothing.
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(TitleAt(40, 1), nullptr);
    EXPECT_EQ(Clips().GetCount(), 0);
    EXPECT_EQ(WorkingFiles().size(), files);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
}

TEST_F(ComposeTest, EnterAndEscapeDoNotEndTheOffScreenDialog) {
    HWND dialog = NULL;
    RECT place{};
    // The hook captures this test's locals by reference, so it must not run after the test has
    // returned. It reads the window's place while the dialog is open.
    onTitlerDialog = [&](HWND window) {
        dialog = window;
        ::GetWindowRect(window, &place);
        // The keys are posted, not sent, so they pass through the message loop. Standard dialog
        // handling there turns Enter into IDOK and Escape into IDCANCEL, the two commands posted
        // directly after them.
        for (UINT key : {VK_RETURN, VK_ESCAPE}) {
            ::PostMessageA(window, WM_KEYDOWN, key, 0);
            ::PostMessageA(window, WM_KEYUP, key, 0);
        }
        ::PostMessageA(window, WM_COMMAND, IDOK, 0);
        ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        // The user answers the designer only after those.
        Expect({"Still here"});
    };
    NewTitleCommand(0, 1, CString(), -1).Run();
    // A null handle would mean that the hook never ran and that `place` still held its zeros.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(place.left, -1000);
    EXPECT_EQ(place.top, -1000);
    Clip* clip = TitleAt(5, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetComment(), "Still here");
}

TEST_F(ComposeTest, OnlyAnOverlayTitleOverAPictureOrASceneGetsABackground) {
    ::CreateDirectoryA("C:\\pics", NULL);
    Dib still(64, 48, 24);
    still.Set(RGB(10, 200, 30));
    ASSERT_TRUE(still.Save("C:\\pics\\still.bmp"));
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\pics\\still.bmp"), 0, 0, 100));
    Clips().AddTail(model_kit::TransitionClip(1, 0, 100, 20));
    Clips().AddTail(model_kit::SceneClip(model_kit::Tape("C:\\tape.avi"), 0, 120, 100));
    struct Case {
        // On track 0 the still covers frames 0 to 100 and the scene 120 to 220, so an overlay
        // title at 50 or 150 has something beneath it. The others fail for being on the main
        // track, over nothing at 500, or on no track.
        int track, position;
        bool background;
    } cases[] = {{1, 50, true}, {1, 150, true}, {0, 50, false}, {1, 500, false}, {-1, 50, false}};
    for (const Case& c : cases) {
        // SetBackground takes no arguments and works from this context, so the context has to be
        // set first for each case.
        titler->SetContext(c.track, c.position);
        EXPECT_EQ(titler->SetBackground() != 0, c.background) << c.track << " at " << c.position;
    }
}

TEST_F(ComposeTest, TheDesignersSaveIsReportedAndTheSuggestedNameComesFromTheText) {
    // Suggested names take their folder from this setting; its file name, sunset.bmp, plays no
    // part.
    GetSettings()->SetGraphicFile("C:\\Pictures\\sunset.bmp");
    // Slashes and colons become hyphens, question marks and line breaks become spaces, and spaces
    // and dots at the end go. ".." has nothing left after that and falls back to "Untitled".
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"  Summer  ", "Summer"},
        {"a/b:c?d", "a-b-c d"},
        {"Two\nLines", "Two Lines"},
        {"..", "Untitled"},
        {"", "Untitled"},
        {"CON", "CON_"},
        {"lpt1.txt", "lpt1.txt_"},
        {"Ends with dots...", "Ends with dots"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Titler::MakeTitlePath(c.text), CString("C:\\Pictures\\") + c.name) << c.text;
    // A long text keeps its whole name; only what the file system would refuse is cut, leaving room
    // for the extension.
    const CString longText = "A very long title text for the summer holiday film of nineteen ninety-eight at the sea";
    EXPECT_EQ(Titler::MakeTitlePath(longText), CString("C:\\Pictures\\") + longText);
    // 12 is the length of "C:\\Pictures\\" and 255 the longest file name Windows file systems
    // take. The extension's length comes off because the suggested path does not carry it yet.
    EXPECT_EQ(Titler::MakeTitlePath(CString('x', 300)).GetLength(), 12 + 255 - Titler::GetTitleExtension().GetLength());
    // The library asks for a name with its text; the answer is kept as the saved path.
    const std::string record = StandInTitle("Beach day");
    titler->GetLibrary()->SetPrivateData(record.data(), static_cast<int>(record.size()));
    EXPECT_STREQ(titler->OnGetTitleName(), "C:\\Pictures\\Beach day");
    EXPECT_EQ(titler->GetSavedPath(), "C:\\Pictures\\Beach day");
    ::CreateDirectoryA("C:\\Pictures", NULL);
    // The path now has its extension, unlike the suggested one. Saving sets the flag and makes
    // this file the current title.
    EXPECT_TRUE(titler->OnSaveFile("C:\\Pictures\\Beach day.vtl"));
    EXPECT_TRUE(titler->GetSavedFlag());
    EXPECT_EQ(titler->GetCurrentPath(), "C:\\Pictures\\Beach day.vtl");
    EXPECT_TRUE(Titler::IsTitleFile("C:\\Pictures\\Beach day.vtl"));
    EXPECT_EQ(titler->Grab(NULL), 0);
    EXPECT_TRUE(Traced("Titler::Grab invoked"));
}

}  // namespace

namespace {

TEST_F(ComposeTest, TheTitleAlbumListsTitlesWithoutTryingThemAndPicturesThatLoad) {
    ::CreateDirectoryA("C:\\Album", NULL);
    Dib still(32, 24, 24);
    // The still is written before the title but is expected after it, so the list has to follow
    // the names and not the order of creation.
    ASSERT_TRUE(still.Save("C:\\Album\\b still.bmp"));
    WriteBytes("C:\\Album\\a title.vtl", TitleFileBytes("A", StandInTitle("A"), NULL));
    // This file has the tag but breaks off inside the schema, so it could not be loaded. It is
    // listed all the same, while the damaged picture below, which is tried, is left out.
    WriteBytes("C:\\Album\\c damaged.vtl", {'v', 't', 'l', ' ', 1, 2});
    WriteBytes("C:\\Album\\d damaged.jpg", {0xFF, 0xD8, 0xFF, 0x00});
    WriteBytes("C:\\Album\\e notes.txt", {'x'});
    GraphicAlbum album;
    album.Fill("C:\\Album\\");
    std::vector<std::string> names;
    for (int i = 0; i < album.GetClipList()->GetCount(); i++) {
        names.push_back(std::string(album.GetClipList()->GetAt(i)->GetFileName()));
        EXPECT_EQ(album.GetClipList()->GetAt(i)->GetTrack(), 1);
        EXPECT_EQ(album.GetClipList()->GetAt(i)->GetDuration(), 90);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\Album\\a title.vtl", "C:\\Album\\b still.bmp",
                                               "C:\\Album\\c damaged.vtl"}));
}

}  // namespace
