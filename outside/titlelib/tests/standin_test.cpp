// The stand-in designer: its title record, its drawing with real opacity, and composing in its
// dialog (text, colour, save as) through the library's calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StandInRecord.h"
#include "StandInRender.h"
#include "TitleVexa.h"
#include "commdlg.h"
#include "kavlo/TempRoot.h"
#include "plat/Dialogs.h"
#include "plat/Paths.h"
#include "plat/User.h"
#include "VexaLink.h"

namespace dialogs = plat::dialogs;

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(StandInRecord, KeepsTextAndColourThroughItsTextForm) {
    StandInRecord record;
    record.text = "Two\nlines \\ and a backslash";
    record.colour = 0x12AB9F;
    const std::string bytes = record.Format();
    EXPECT_EQ(bytes, "Stand-in title 1\nColour=12AB9F\nText=Two\\nlines \\\\ and a backslash\n");
    StandInRecord read;
    ASSERT_TRUE(read.Parse(Bytes(bytes), bytes.size(), nullptr));
    EXPECT_EQ(read.text, record.text);
    EXPECT_EQ(read.colour, record.colour);
    // A carriage return is no part of a title, escaped or not: the text reads back as written.
    const std::string returns = "Stand-in title 1\nColour=000000\nText=a\\\rb\rc\n";
    ASSERT_TRUE(read.Parse(Bytes(returns), returns.size(), nullptr));
    EXPECT_EQ(read.text, "abc");
    EXPECT_EQ(read.Format(), "Stand-in title 1\nColour=000000\nText=abc\n");
}

TEST(StandInRecord, RefusesWhatIsNotARecord) {
    const std::string longText = "Stand-in title 1\nColour=FFFFFF\nText=" + std::string(1001, 'x') + "\n";
    const char* cases[] = {
        "",
        "Stand-in title 2\nColour=FFFFFF\nText=a\n",
        "Stand-in title 1\nColour=FFFFF\nText=a\n",
        "Stand-in title 1\nColour=GGGGGG\nText=a\n",
        "Stand-in title 1\nText=a\n",
        "Stand-in title 1\nColour=FFFFFF\n",
    };
    for (const char* c : cases) {
        StandInRecord r;
        std::string error;
        EXPECT_FALSE(r.Parse(Bytes(c), std::strlen(c), &error)) << c;
        EXPECT_FALSE(error.empty());
    }
    StandInRecord r;
    EXPECT_FALSE(r.Parse(Bytes(longText), longText.size(), nullptr));
    const std::string withZero("Stand-in title 1\nColour=FFFFFF\nText=a\0b\n", 40);
    EXPECT_FALSE(r.Parse(Bytes(withZero), withZero.size(), nullptr));
    const std::string huge(StandInRecord::kMaxBytes + 1, 'a');
    EXPECT_FALSE(r.Parse(Bytes(huge), huge.size(), nullptr));
}

// Opacity and colour of pixel (x, y from the top) of a packed bottom-up 32-bit picture.
struct Pixel {
    uint8_t b, g, r, a;
};
Pixel At(const std::vector<uint8_t>& picture, int x, int y) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, picture.data(), sizeof h);
    const uint8_t* p = picture.data() + sizeof h + (static_cast<size_t>(h.biHeight - 1 - y) * h.biWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(StandInDrawing, TheTextIsOpaqueInItsColourWithSoftEdgesAndAShadow) {
    StandInRecord record;
    record.text = "Good Morning";
    record.colour = 0xFFE000;
    std::vector<uint8_t> picture = DrawStandInTitle(record, 320, 240);
    ASSERT_EQ(picture.size(), sizeof(BITMAPINFOHEADER) + 320u * 240 * 4);
    BITMAPINFOHEADER h;
    std::memcpy(&h, picture.data(), sizeof h);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biWidth, 320);
    EXPECT_EQ(h.biHeight, 240);
    int opaque = 0, partial = 0, shadow = 0, wrongColour = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            Pixel p = At(picture, x, y);
            if (p.a == 255 && p.r == 0xFF && p.g == 0xE0 && p.b == 0)
                ++opaque;
            else if (p.a == 255)
                ++wrongColour;
            else if (p.a > 0 && p.r == 0 && p.g == 0)
                ++shadow;
            else if (p.a > 0)
                ++partial;
        }
    EXPECT_GT(opaque, 500);
    EXPECT_GT(partial, 50);
    EXPECT_GT(shadow, 100);
    EXPECT_EQ(wrongColour, 0);
    // The corners are clear.
    EXPECT_EQ(At(picture, 0, 0).a, 0);
    EXPECT_EQ(At(picture, 319, 239).a, 0);

    record.text.clear();
    picture = DrawStandInTitle(record, 16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(At(picture, x, y).a, 0);
}

class Caller : public VexaUlCallback {
public:
    int ShowOnTv(BITMAPINFOHEADER*) override { return 1; }
    int Grab(void*) override { return 0; }
    int OnOpenFile(const char* path) override {
        opened.push_back(path);
        return 1;
    }
    int OnSaveFile(const char* path) override {
        saved.push_back(path);
        if (ul)
            savedData.assign(static_cast<const char*>(ul->GetPrivateData()), ul->GetPrivateDataSize());
        return 1;
    }
    const char* OnGetTitleName() override { return "C:\\Titles\\Suggested"; }

    VexaUl* ul = nullptr;
    std::vector<std::string> opened, saved;
    std::string savedData;
};

// The library uses the designer program when the program folder has one, unless the setting asks
// for the stand-in: these tests ask for it before the library is made.
bool AskForStandIn() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Title Library", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    RegSetValueExA(key, "Stand-in", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
    return true;
}

class StandInComposeTest : public ::testing::Test {
protected:
    StandInComposeTest() : asked(AskForStandIn()), ul("Kavlo400", nullptr, &caller) {
        dialogs::ResetDialogTesting();
        caller.ul = &ul;
        ul.SetFileExtension(".vtl", "Kavlo Titles");
        ul.SetTvSize(720, 480);
    }
    ~StandInComposeTest() override { dialogs::ResetDialogTesting(); }

    // The next run of the stand-in's dialog: the text and colour (by its name) typed in, then the
    // button.
    void Answer(const std::string& text, const char* colour, int button) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.button = button;
        answer.action = [=, this](HWND dialog) {
            char caption[64] = {};
            GetWindowTextA(dialog, caption, sizeof caption);
            shownCaption = caption;
            char before[256] = {};
            GetDlgItemTextA(dialog, 100, before, sizeof before);
            shownText = before;
            SetDlgItemTextA(dialog, 100, text.c_str());
            LRESULT at = SendDlgItemMessageA(dialog, 101, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(colour));
            SendDlgItemMessageA(dialog, 101, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        };
        dialogs::PushAnswer(answer);
    }

    StandInRecord Current() {
        StandInRecord r;
        EXPECT_TRUE(r.Parse(static_cast<const uint8_t*>(ul.GetPrivateData()),
                            static_cast<size_t>(ul.GetPrivateDataSize()), nullptr));
        return r;
    }

    kavlo::test::TempRoot root;
    Caller caller;
    bool asked;
    VexaUl ul;
    std::string shownCaption, shownText;
};

TEST_F(StandInComposeTest, ANewTitleIsTypedThenEditedOrCancelled) {
    ASSERT_TRUE(ul.UsesStandIn());
    ASSERT_TRUE(ul.SetPrivateData(nullptr, 0));
    Answer("Summer\r\nHoliday", "Red", IDOK);
    ASSERT_EQ(ul.Compose(), 1);
    EXPECT_EQ(shownCaption, "Title - Kavlo400");
    EXPECT_EQ(shownText, "");
    EXPECT_STREQ(ul.GetTextString(), "Summer\nHoliday");
    EXPECT_EQ(Current().colour, 0xE00000u);
    const std::string composed(static_cast<const char*>(ul.GetPrivateData()), ul.GetPrivateDataSize());

    // Editing starts from the current title; a cancel leaves it as it was, with no error text.
    Answer("Changed", "Blue", IDCANCEL);
    EXPECT_EQ(ul.Compose(), 0);
    EXPECT_EQ(shownText, "Summer\r\nHoliday");
    EXPECT_STREQ(ul.GetErrorString(), "");
    EXPECT_EQ(std::string(static_cast<const char*>(ul.GetPrivateData()), ul.GetPrivateDataSize()), composed);

    // The picture of the current title.
    BITMAPINFOHEADER* picture = ul.Render(160, 120);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->biWidth, 160);
    EXPECT_EQ(picture->biHeight, 120);
    EXPECT_EQ(picture->biBitCount, 32);
}

TEST_F(StandInComposeTest, SaveAsSuggestsTheCallersNameAndHandsItTheCurrentTitle) {
    // The dialog's Save As button, then the file dialog's answer, then OK.
    dialogs::ScriptedAnswer typed;
    typed.kind = dialogs::DialogKind::Dialog;
    typed.button = 103;
    typed.action = [](HWND dialog) { SetDlgItemTextA(dialog, 100, "Saved title"); };
    dialogs::PushAnswer(typed);
    std::string suggested;
    dialogs::ScriptedAnswer file;
    file.kind = dialogs::DialogKind::FileDialog;
    file.action = [&](HWND dialog) {
        char name[MAX_PATH] = {};
        // The file name box of the save dialog holds the suggestion.
        GetDlgItemTextA(dialog, edt1, name, sizeof name);
        suggested = name;
        SetDlgItemTextA(dialog, edt1, "C:\\Titles\\Mine.vtl");
    };
    dialogs::PushAnswer(file);
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDOK);
    CreateDirectoryA("C:\\Titles", nullptr);
    ASSERT_EQ(ul.Compose(), 1);
    ASSERT_EQ(caller.saved.size(), 1u);
    EXPECT_EQ(caller.saved[0], "C:\\Titles\\Mine.vtl");
    EXPECT_NE(suggested.find("Suggested"), std::string::npos) << suggested;
    StandInRecord atSave;
    ASSERT_TRUE(atSave.Parse(reinterpret_cast<const uint8_t*>(caller.savedData.data()), caller.savedData.size(), nullptr));
    EXPECT_EQ(atSave.text, "Saved title");
}

// The host brings the designer's hidden window to the front whenever its own window gets the
// focus, and that may come while the save dialog is open, or come late, for a dialog that its save
// dialog has disabled since: the front passes on to the save dialog, where the user's Enter takes
// the suggested name.
TEST_F(StandInComposeTest, BroughtToTheFrontTheSaveDialogKeepsTheKeyboard) {
    CreateDirectoryA("C:\\Titles", nullptr);
    // A lost key leaves the save dialog to be cancelled.
    dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
    for (bool hiddenOwner : {true, false}) {
        SCOPED_TRACE(hiddenOwner ? "the hidden owner" : "the designer's dialog");
        caller.saved.clear();
        dialogs::PushButton(dialogs::DialogKind::Dialog, 103);
        bool inFront = false;
        dialogs::ScriptedAnswer file;
        file.kind = dialogs::DialogKind::FileDialog;
        file.button = 0;  // the Enter key ends it
        file.action = [&](HWND dialog) {
            HWND designer = GetWindow(dialog, GW_OWNER);
            SetForegroundWindow(hiddenOwner ? FindWindowA(vexalink::kHiddenWindowClass, nullptr) : designer);
            inFront = GetForegroundWindow() == dialog && IsChild(dialog, GetFocus());
            plat::user::InjectKeyPress(VK_RETURN);
        };
        dialogs::PushAnswer(file);
        dialogs::PushButton(dialogs::DialogKind::Dialog, IDOK);
        ASSERT_EQ(ul.Compose(), 1);
        EXPECT_TRUE(inFront);
        ASSERT_EQ(caller.saved.size(), 1u);
        EXPECT_EQ(caller.saved[0], "C:\\Titles\\Suggested.vtl");
    }
}

TEST_F(StandInComposeTest, DamagedDataIsRefusedAndTheTitleStays) {
    StandInRecord record;
    record.text = "Kept";
    const std::string good = record.Format();
    ASSERT_TRUE(ul.SetPrivateData(good.data(), static_cast<int>(good.size())));
    EXPECT_STREQ(ul.GetTextString(), "Kept");
    const char bad[] = "not a title";
    EXPECT_EQ(ul.SetPrivateData(bad, sizeof bad), 0);
    EXPECT_STRNE(ul.GetErrorString(), "");
    EXPECT_EQ(std::string(static_cast<const char*>(ul.GetPrivateData()), ul.GetPrivateDataSize()), good);
    EXPECT_EQ(ul.Render(0, 10), nullptr);
    EXPECT_EQ(ul.Render(5000, 10), nullptr);
}

TEST_F(StandInComposeTest, TheBackgroundMustBeA24BitPicture) {
    std::vector<uint8_t> picture(sizeof(BITMAPINFOHEADER) + 16 * 12 * 3);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 16;
    h.biHeight = 12;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(picture.data(), &h, sizeof h);
    EXPECT_NE(ul.SetBackground(reinterpret_cast<BITMAPINFOHEADER*>(picture.data())), 0);
    h.biBitCount = 32;
    std::memcpy(picture.data(), &h, sizeof h);
    EXPECT_EQ(ul.SetBackground(reinterpret_cast<BITMAPINFOHEADER*>(picture.data())), 0);
    EXPECT_EQ(ul.SetBackground(nullptr), 0);
}

}  // namespace
