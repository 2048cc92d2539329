// The title designer's dialogs in the running program, answered by scripted input: the background
// dialog behind command 34000, find and replace (57636, 57641) with find again (34003), and the
// typeface and look browser (34004, 34005) with its picture cache.
#include "title_screen_kit.h"

#include <afxdlgs.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/BKG_DLG.h"
#include "app/DOC_MANAGER.h"
#include "app/SETTINGS.h"
#include "app/TARSO_DOC.h"
#include "app/BROWSE_DLG.h"
#include "app/COLOR_CONTROLS.h"
#include "app/FIND_REPLACE_DIALOG.h"
#include "app/FONT_TOOLBAR.h"
#include "app/STYLE_DOC.h"
#include "app/THUMBNAIL_CACHE.h"
#include "lang/KPTR.h"
#include "plat/Dialogs.h"
#include "kavlo/Golden.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/LOOK.h"
#include "render/LOOK_LIBRARY.h"
#include "render/LOOKEDIT_PROP_SHEET.h"
#include "scene/DETAIL.h"
#include "render/CLIP_SHDR.h"
#include "render/RAMP.h"
#include "render/TEXTURE.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

using namespace program_kit;

namespace {

namespace dialogs = plat::dialogs;

uint32_t Rgb(const KCOLOR* colour) { return colour ? colour->GetPacked() & 0xFFFFFF : 0xDEADBEEF; }

COLOR_BUTTON* Swatch(HWND dialog, int id) {
    return dynamic_cast<COLOR_BUTTON*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog, id)));
}

void DialogsClick(HWND dialog, int id) { ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Selects one item of the browser's list (-1: takes the selection from every item).
void SelectItem(HWND dialog, int item, bool on = true) {
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = on ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    ::SendMessageA(::GetDlgItem(dialog, BROWSE_DLG::IDC_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                   reinterpret_cast<LPARAM>(&state));
}

int SelectedItem(HWND dialog) {
    return static_cast<int>(::SendMessageA(::GetDlgItem(dialog, BROWSE_DLG::IDC_LIST), LVM_GETNEXTITEM,
                                           static_cast<WPARAM>(-1), LVNI_SELECTED));
}

class Dialogs : public TitleScreenTest {
protected:
    void SetUp() override {
        dialogs::ResetDialogTesting();
        dialogs::SetUnansweredPolicy(dialogs::Unanswered::Cancel);
        StartTitles(SW_SHOWNORMAL);
        if (!HasFatalFailure())
            ActivateTitle();
    }
    // The program title, its window active, as the current title.
    void ActivateTitle() {
        FindProgramTitle();
        if (HasFatalFailure())
            return;
        doc->GetFrame()->ActivateFrame();
        SetCurrentKgenDoc(doc);
        Pump();
    }
    void TearDown() override {
        if (Frame() && Frame()->GetFindReplaceDialog())
            Frame()->GetFindReplaceDialog()->DestroyWindow();
        FIND_REPLACE_DIALOG::GetKept() = FIND_REPLACE_DIALOG::Kept();
        BROWSE_DLG::RememberedIndex(0) = BROWSE_DLG::RememberedIndex(1) = -1;
        dialogs::ResetDialogTesting();
        TitleScreenTest::TearDown();
    }
    void Command(UINT id) {
        Frame()->SendMessage(WM_COMMAND, id);
        Pump();
    }
    // Runs the command with one scripted answer for the dialog it opens.
    void CommandAnswered(UINT id, const std::function<void(HWND)>& action, int button) {
        dialogs::ScriptedAnswer answer;
        answer.kind = dialogs::DialogKind::Dialog;
        answer.action = action;
        answer.button = button;
        dialogs::PushAnswer(answer);
        Command(id);
        EXPECT_EQ(dialogs::PendingAnswers(), 0u) << "the dialog of " << id << " did not open";
    }
    std::string Text() {
        FIELD* field = doc->GetCurrentField(0);
        std::string out;
        for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next())
            if (l->Next() || l->GetCode() != '\n')
                out.push_back(static_cast<char>(l->GetCode()));
        return out;
    }
    std::string Selected() {
        FIELD* field = doc->GetCurrentField(0);
        std::string out;
        for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next())
            if (l->IsSelected())
                out.push_back(static_cast<char>(l->GetCode()));
        return out;
    }
    // The index of the first selected letter of the current field; -1 for none.
    int FirstSelected() {
        FIELD* field = doc->GetCurrentField(0);
        int index = 0;
        for (LETTER* l = field ? field->GetFirstLetter(FALSE) : nullptr; l; l = l->Next(), index++)
            if (l->IsSelected())
                return index;
        return -1;
    }
    FIND_REPLACE_DIALOG* FindDialog() { return dynamic_cast<FIND_REPLACE_DIALOG*>(Frame()->GetFindReplaceDialog()); }
    // Types into the dialog's find (and replace) box and presses a button, as the user would.
    void Press(int button, const char* find, const char* replace = nullptr) {
        FIND_REPLACE_DIALOG* dialog = FindDialog();
        ASSERT_TRUE(dialog);
        dialog->SetDlgItemText(1152, find);
        if (replace)
            dialog->SetDlgItemText(1153, replace);
        DialogsClick(dialog->m_hWnd, button);
        Pump();
    }
};

// ---- background ----

// A new title's background is its grey colour, not shown: the dialog opens on no background with
// every group greyed, while the swatches still hold the grey and the default ramp.
TEST_F(Dialogs, BackgroundNotShownOpensOnNoneWithTheColoursKept) {
    ASSERT_EQ(doc->GetBackgroundMode(), 1);
    const uint32_t grey = Rgb(dynamic_cast<KCOLOR*>(doc->GetBackgroundShader()));
    CommandAnswered(
        34000,
        [&](HWND d) {
            EXPECT_EQ(::IsDlgButtonChecked(d, 1018), BST_CHECKED);
            for (int id = 1010; id <= 1017; id++)
                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, id))) << id;
            EXPECT_EQ(Rgb(Swatch(d, 1010)->GetColor()), grey);
            EXPECT_EQ(Rgb(Swatch(d, 1011)->GetColor()), 0xFF0000u);
            EXPECT_EQ(Rgb(Swatch(d, 1014)->GetColor()), 0x0000FFu);
        },
        IDCANCEL);
    EXPECT_EQ(doc->GetBackgroundMode(), 1);
}

// Each kind enables its own group; the ramp chosen without touching its corners is red over blue,
// one undo step.
TEST_F(Dialogs, BackgroundRampDefaultsToRedOverBlueAndUndoes) {
    const struct {
        int radio;
        std::vector<int> enabled;
    } kinds[] = {{1019, {1010}}, {1020, {1011, 1012, 1013, 1014}}, {1021, {1015, 1016, 1017}}, {1018, {}}};
    CommandAnswered(
        34000,
        [&](HWND d) {
            for (const auto& k : kinds) {
                DialogsClick(d, k.radio);
                for (int id = 1010; id <= 1017; id++) {
                    const bool on = std::find(k.enabled.begin(), k.enabled.end(), id) != k.enabled.end();
                    EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(d, id)) != 0, on) << k.radio << " " << id;
                }
            }
            DialogsClick(d, 1020);
        },
        IDOK);
    auto* ramp = dynamic_cast<RAMP*>(doc->GetBackgroundShader());
    ASSERT_TRUE(ramp);
    EXPECT_EQ(doc->GetBackgroundMode(), 0);
    const uint32_t expected[4] = {0xFF0000u, 0xFF0000u, 0x0000FFu, 0x0000FFu};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Rgb(ramp->m_corners[i]), expected[i]) << i;
    EXPECT_EQ(ramp->m_hilightOn, 0);
    EXPECT_EQ(ramp->m_opacity, 100);
    ASSERT_EQ(Run("undo"), "");
    EXPECT_TRUE(dynamic_cast<KCOLOR*>(doc->GetBackgroundShader()));
    EXPECT_EQ(doc->GetBackgroundMode(), 1);

    // Opened on the ramp, the dialog shows its corners.
    KPTR<RAMP> shown(new RAMP(new KCOLOR(KCOLOR_RGB, 0, 100, 0, 100), new KCOLOR(KCOLOR_RGB, 100, 100, 0, 100),
                              new KCOLOR(KCOLOR_RGB, 0, 0, 0, 100), new KCOLOR(KCOLOR_RGB, 100, 100, 100, 100), 100,
                              100, 100, 0, 0, 0, 0, 0, nullptr, 21));
    KGEN_DOC::SetBackgroundShader(doc, shown, 0);
    CommandAnswered(
        34000,
        [&](HWND d) {
            EXPECT_EQ(::IsDlgButtonChecked(d, 1020), BST_CHECKED);
            EXPECT_EQ(Rgb(Swatch(d, 1011)->GetColor()), 0x00FF00u);
            EXPECT_EQ(Rgb(Swatch(d, 1012)->GetColor()), 0xFFFF00u);
            EXPECT_EQ(Rgb(Swatch(d, 1014)->GetColor()), 0xFFFFFFu);
        },
        IDCANCEL);
}

// A cancelled colour edit keeps the swatch; a chosen one becomes the shown colour background.
// No background clears it through the undoable clear command.
TEST_F(Dialogs, BackgroundColourEditsAndNoBackground) {
    dialogs::ScriptedAnswer outer;
    outer.kind = dialogs::DialogKind::Dialog;
    uint32_t afterCancel = 0;
    outer.action = [&](HWND d) {
        DialogsClick(d, 1019);
        const uint32_t before = Rgb(Swatch(d, 1010)->GetColor());
        DialogsClick(d, 1010);  // cancelled
        afterCancel = Rgb(Swatch(d, 1010)->GetColor()) ^ before;
        DialogsClick(d, 1010);  // green
    };
    outer.button = IDOK;
    dialogs::PushAnswer(outer);
    dialogs::PushButton(dialogs::DialogKind::ColorDialog, IDCANCEL);
    dialogs::ScriptedAnswer green;
    green.kind = dialogs::DialogKind::ColorDialog;
    green.setColor = true;
    green.color = RGB(0, 255, 0);
    dialogs::PushAnswer(green);
    Command(34000);
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_EQ(afterCancel, 0u);
    auto* colour = dynamic_cast<KCOLOR*>(doc->GetBackgroundShader());
    ASSERT_TRUE(colour);
    EXPECT_EQ(Rgb(colour), 0x00FF00u);
    EXPECT_EQ(doc->GetBackgroundMode(), 0);

    CommandAnswered(34000, [&](HWND d) { DialogsClick(d, 1018); }, IDOK);
    EXPECT_EQ(doc->GetBackgroundMode(), 1);
    ASSERT_EQ(Run("undo"), "");
    EXPECT_EQ(doc->GetBackgroundMode(), 0);
    EXPECT_EQ(Rgb(dynamic_cast<KCOLOR*>(doc->GetBackgroundShader())), 0x00FF00u);
}

// A picture chosen through the browse button becomes the texture background; a shader of
// another kind has no page, so the command opens nothing.
TEST_F(Dialogs, BackgroundPictureAndOtherShaders) {
    {
        // Two pixels, red and blue, 24 bits.
        std::vector<uint8_t> bmp(54, 0);
        const auto put32 = [&](size_t at, uint32_t v) {
            for (size_t i = 0; i < 4; i++)
                bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        put32(10, 54);
        put32(14, 40);
        put32(18, 2);
        put32(22, 1);
        bmp[26] = 1;
        bmp[28] = 24;
        bmp.insert(bmp.end(), {0, 0, 255, 255, 0, 0, 0, 0});
        CFile file("C:\\sky.bmp", CFile::modeCreate | CFile::modeWrite);
        file.Write(bmp.data(), static_cast<UINT>(bmp.size()));
    }
    CString typed;
    dialogs::ScriptedAnswer outer;
    outer.kind = dialogs::DialogKind::Dialog;
    outer.action = [&](HWND d) {
        DialogsClick(d, 1021);
        DialogsClick(d, 1016);
        char text[260] = {};
        ::GetDlgItemTextA(d, 1015, text, sizeof text);
        typed = text;
    };
    dialogs::PushAnswer(outer);
    dialogs::PushFileAnswer("C:\\sky.bmp");
    Command(34000);
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_EQ(typed.CompareNoCase("C:\\sky.bmp"), 0) << static_cast<const char*>(typed);
    auto* texture = dynamic_cast<TEXTURE*>(doc->GetBackgroundShader());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->m_name.CompareNoCase("C:\\sky.bmp"), 0) << static_cast<const char*>(texture->m_name);
    EXPECT_EQ(doc->GetBackgroundMode(), 0) << "the chosen picture is shown";

    // Opened on the picture, the dialog shows its name.
    CommandAnswered(
        34000,
        [&](HWND d) {
            EXPECT_EQ(::IsDlgButtonChecked(d, 1021), BST_CHECKED);
            char text[260] = {};
            ::GetDlgItemTextA(d, 1015, text, sizeof text);
            EXPECT_EQ(CString(text).CompareNoCase("C:\\sky.bmp"), 0) << text;
        },
        IDCANCEL);

    // A picture that is not there: its message, the background stays.
    CommandAnswered(
        34000, [&](HWND d) { ::SetDlgItemTextA(d, 1015, "C:\\gone.bmp"); }, IDOK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("gone.bmp"), std::string::npos) << Boxes()[0].text;
    EXPECT_EQ(doc->GetBackgroundShader(), texture);
    EXPECT_EQ(doc->GetBackgroundMode(), 0);

    KPTR<SHADER> clip(new CLIP_SHDR);
    KGEN_DOC::SetBackgroundShader(doc, clip, 0);
    dialogs::ClearRecordedDialogs();
    Command(34000);
    EXPECT_TRUE(dialogs::RecordedDialogs().empty());
    EXPECT_EQ(doc->GetBackgroundShader(), clip.Get());
}

// ---- find and replace ----

TEST_F(Dialogs, FindSelectsMatchesAndAnEmptyFindDoesNothing) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"one two one\""), "");
    ASSERT_EQ(Run("select what=letters"), "");
    ASSERT_TRUE(doc->HasSelection());
    Command(57636);
    FIND_REPLACE_DIALOG* dialog = FindDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->IsFindOnly());
    EXPECT_FALSE(doc->HasSelection()) << "opening deselects the title";
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog->m_hWnd, 1038))) << "no help button";
    // Nothing to search for: no command, no box.
    dialog->FindNext();
    EXPECT_FALSE(doc->HasSelection());
    EXPECT_TRUE(Boxes().empty());

    ASSERT_EQ(Run("text_cursor direction=home"), "");
    Press(IDOK, "one");
    EXPECT_EQ(Selected(), "one");
    EXPECT_EQ(FIND_REPLACE_DIALOG::GetKept().find, "one");
    EXPECT_EQ(LOWORD(dialog->SendMessage(DM_GETDEFID)), IDOK);
    // Find again (34003) goes on with the kept text: the second "one".
    Command(34003);
    EXPECT_EQ(Selected(), "one");
    EXPECT_EQ(FirstSelected(), 8);
    // A second find command only brings the open dialog forward.
    Command(57641);
    EXPECT_EQ(FindDialog(), dialog);
    EXPECT_TRUE(dialog->IsFindOnly());
}

// With another window active, find, replace and find again only beep.
TEST_F(Dialogs, FindCommandsOutsideTheTitleOnlyBeep) {
    Command(34006);  // the presets window
    TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0);
    ASSERT_TRUE(presets);
    presets->GetFrame()->ActivateFrame();
    Pump();
    plat::user::ClearRecordedMessageBeeps();
    for (UINT id : {57636u, 57641u, 34003u})
        Command(id);
    EXPECT_EQ(Frame()->GetFindReplaceDialog(), nullptr);
    EXPECT_EQ(plat::user::RecordedMessageBeeps(), std::vector<UINT>(3, MB_ICONEXCLAMATION));
}

// A failed search in the replace dialog says so with its own message and makes Cancel the default;
// Replace All replaces every match as one command.
TEST_F(Dialogs, ReplaceFailureAndReplaceAll) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"one two one\""), "");
    Command(57641);
    FIND_REPLACE_DIALOG* dialog = FindDialog();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->IsFindOnly());
    Press(IDOK, "zebra");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("zebra"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("nothing was replaced"), std::string::npos) << Boxes()[0].text;
    EXPECT_EQ(LOWORD(dialog->SendMessage(DM_GETDEFID)), IDCANCEL);

    ASSERT_EQ(Run("text_cursor direction=home"), "");
    Press(1025, "one", "1");
    EXPECT_EQ(Text(), "1 two 1");
    ASSERT_EQ(Run("undo"), "");
    EXPECT_EQ(Text(), "one two one");
}

// With the dialog in front, Ctrl+F and Ctrl+G find the next match; Ctrl+H replaces only after
// the dialog's last action was a replacement, else it beeps.
TEST_F(Dialogs, CtrlKeysInTheDialogFindAndReplace) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"one two one\""), "");
    ASSERT_EQ(Run("text_cursor direction=home"), "");
    Command(57641);
    FIND_REPLACE_DIALOG* dialog = FindDialog();
    ASSERT_TRUE(dialog);
    Press(IDOK, "one", "1");
    ASSERT_EQ(Selected(), "one");
    const auto chord = [&](UINT key) {
        dialog->GetDlgItem(1152)->SetFocus();
        plat::user::InjectKey(VK_CONTROL, true);
        plat::user::InjectKeyPress(key);
        plat::user::InjectKey(VK_CONTROL, false);
        PumpAsTheProgram();
    };
    plat::user::ClearRecordedMessageBeeps();
    chord('H');
    EXPECT_EQ(Text(), "one two one");
    EXPECT_EQ(plat::user::RecordedMessageBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    chord('G');
    EXPECT_EQ(Selected(), "one");
    EXPECT_EQ(FirstSelected(), 8) << "the second match";
    Press(1024, "one", "1");
    chord('H');
    EXPECT_EQ(Text(), "1 two 1");
    chord('F');
    EXPECT_EQ(Boxes().size(), 1u) << "nothing left to find";
}

// Closing keeps the dialog's place: the next one, of either kind, opens there.
TEST_F(Dialogs, FindDialogReopensWhereItWasClosed) {
    ASSERT_EQ(Run("field"), "");
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->SetWindowPos(nullptr, 100, 50, 700, 500, SWP_NOZORDER);
    Pump();
    Command(57636);
    ASSERT_TRUE(FindDialog());
    CRect first;
    FindDialog()->GetWindowRect(&first);
    CRect main;
    Frame()->GetWindowRect(&main);
    // Centred across the main window wherever that stands, just below its top.
    EXPECT_EQ(first.top, main.top + 4);
    EXPECT_EQ(first.left, main.left + main.Width() / 2 - first.Width() / 2);
    FindDialog()->SetWindowPos(nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    DialogsClick(FindDialog()->m_hWnd, IDCANCEL);
    Pump();
    EXPECT_EQ(Frame()->GetFindReplaceDialog(), nullptr);
    Command(57641);
    ASSERT_TRUE(FindDialog());
    CRect second;
    FindDialog()->GetWindowRect(&second);
    EXPECT_EQ(second.TopLeft(), CPoint(123, 77));
    // Taken away with its owner rather than closed, the dialog is forgotten too: the next command
    // opens a new one.
    FindDialog()->DestroyWindow();
    EXPECT_EQ(Frame()->GetFindReplaceDialog(), nullptr);
    Command(57636);
    EXPECT_TRUE(FindDialog());
}

// ---- the browser and its pictures ----

// Idle rendering takes the first missing picture among the visible items, then the one at the next
// index, then any; the next index walks on by one with every picture, wherever that picture was, so
// the order outside the visible rows goes on where it was. Placeholders become renderings and the
// cache lets its sample go when all are done.
TEST_F(Dialogs, ThumbnailsRenderVisibleItemsFirst) {
    THUMBNAIL_CACHE* cache = Frame()->GetThumbnailCache();
    ASSERT_TRUE(cache);
    cache->BuildLookThumbnails(2);
    ASSERT_TRUE(cache->IsReady(THUMBNAIL_CACHE::KIND_LOOK));
    const int total = static_cast<int>(cache->GetNames(1).size());
    ASSERT_EQ(total, GetLookLibrary()->GetCount());
    EXPECT_EQ(cache->GetImageList(1)->GetImageCount(), total);
    const std::vector<BYTE>& marks = cache->GetRenderedMarks(1);
    EXPECT_EQ(marks[0] + marks[1] + marks[2], 2);
    const struct {
        int first, last, expected;
    // The build rendered items 0 and 1: the next index is 2, and moves on with each picture.
    } order[] = {{10, 12, 10}, {10, 12, 11}, {10, 12, 12}, {10, 12, 5}, {0, 1, 6}, {total - 1, total + 5, total - 1},
                 {total - 1, total - 1, 8}};
    for (const auto& c : order) {
        int index = -1;
        ASSERT_EQ(cache->RenderNextIdle(1, c.first, c.last, &index), 1);
        EXPECT_EQ(index, c.expected) << c.first << ".." << c.last;
        EXPECT_EQ(marks[static_cast<size_t>(index)], 1);
    }
    int index = -1;
    while (cache->RenderNextIdle(1, 0, 0, &index)) {
    }
    EXPECT_TRUE(cache->IsDone(1));
    EXPECT_FALSE(cache->HoldsSample());
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), total);
    EXPECT_EQ(cache->RenderNextIdle(1, 0, 0, &index), 0);
}

// A rendered sample differs from the placeholder and from the plain background.
TEST_F(Dialogs, ThumbnailIsARealRenderingOfTheSample) {
    THUMBNAIL_CACHE* cache = Frame()->GetThumbnailCache();
    cache->BuildTypefaceThumbnails(0);
    ASSERT_FALSE(cache->GetNames(0).empty());
    KPTR<FBUF> picture = cache->RenderAlone(0, cache->GetNames(0).front());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 64);
    EXPECT_EQ(picture->Height(), 48);
    const uint32_t ground = picture->GetPixel(0, 0);
    int ink = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            ink += picture->GetPixel(x, y) != ground;
    EXPECT_GT(ink, 40) << "the two sample letters";
}

// The typeface sample's pixels, one row of colours a line, against the stored picture; with
// KAVLO_WRITE_GOLDEN=1 set the picture is stored instead. Speed work on the glyph path must leave
// every pixel as it was.
TEST_F(Dialogs, TypefaceSampleKeepsItsPixels) {
    THUMBNAIL_CACHE* cache = Frame()->GetThumbnailCache();
    cache->BuildTypefaceThumbnails(0);
    const std::vector<CString>& names = cache->GetNames(0);
    ASSERT_NE(std::find(names.begin(), names.end(), CString("Arial")), names.end());
    std::string text;
    for (int pass = 0; pass < 2; pass++) {
        // The second rendering, after the face was let go, draws the same.
        KPTR<FBUF> picture = cache->RenderAlone(0, "Arial");
        ASSERT_TRUE(picture);
        std::string rows;
        char hex[8];
        for (int y = 0; y < picture->Height(); y++) {
            for (int x = 0; x < picture->Width(); x++) {
                std::snprintf(hex, sizeof hex, "%06x", picture->GetPixel(x, y) & 0xFFFFFFu);
                rows += hex;
            }
            rows += "\n";
        }
        if (pass == 1)
            EXPECT_EQ(rows, text) << "a second rendering";
        text = rows;
    }
    kavlo::test::ExpectGolden(std::string(PROGRAM_GOLDEN_DIR) + "/typeface_sample.txt", text);
}

// OK without a chosen item is Cancel; the minimum size is the opening size and the width is at
// most twice it.
TEST_F(Dialogs, BrowserOkWithoutSelectionCancelsAndKeepsItsSizeLimits) {
    THUMBNAIL_CACHE* cache = Frame()->GetThumbnailCache();
    CSize initial;
    MINMAXINFO limits{};
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.action = [&](HWND d) {
        SelectItem(d, -1, false);
        RECT r;
        ::GetWindowRect(d, &r);
        initial = CSize(r.right - r.left, r.bottom - r.top);
        limits.ptMaxTrackSize = {10000, 10000};
        ::SendMessageA(d, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    };
    answer.button = IDOK;
    dialogs::PushAnswer(answer);
    BROWSE_DLG dialog(1, Frame(), cache);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(limits.ptMinTrackSize.x, initial.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, initial.cy);
    EXPECT_EQ(limits.ptMaxTrackSize.x, 2 * initial.cx);
}

// Made larger, the browser keeps OK and Cancel at their distance to the bottom right corner, the
// list takes the growth, and the place is stored for the next browser.
TEST_F(Dialogs, BrowserResizesAroundItsListAndRemembersItsPlace) {
    struct Placed {
        CRect ok, cancel, list;
    };
    const auto read = [](HWND d) {
        Placed p;
        ::GetWindowRect(::GetDlgItem(d, IDOK), &p.ok);
        ::GetWindowRect(::GetDlgItem(d, IDCANCEL), &p.cancel);
        ::GetWindowRect(::GetDlgItem(d, BROWSE_DLG::IDC_LIST), &p.list);
        return p;
    };
    Placed before, after;
    CRect grown;
    CommandAnswered(
        34005,
        [&](HWND d) {
            before = read(d);
            CRect r;
            ::GetWindowRect(d, &r);
            ::SetWindowPos(d, nullptr, 40, 30, r.Width() + 100, r.Height() + 60, SWP_NOZORDER);
            ::GetWindowRect(d, &grown);
            after = read(d);
        },
        IDCANCEL);
    const CSize moved(after.ok.left - before.ok.left, after.ok.top - before.ok.top);
    // Both buttons moved alike; the list's bottom right corner moved with them, its top left with the window.
    EXPECT_EQ(CSize(after.cancel.left - before.cancel.left, after.cancel.top - before.cancel.top), moved);
    EXPECT_EQ(after.ok.right - after.list.right, before.ok.right - before.list.right);
    EXPECT_EQ(after.ok.bottom - after.list.bottom, before.ok.bottom - before.list.bottom);
    EXPECT_EQ(after.list.Width() - before.list.Width(), 100);
    EXPECT_EQ(after.list.Height() - before.list.Height(), 60);
    CRect reopened;
    CommandAnswered(34005, [&](HWND d) { ::GetWindowRect(d, &reopened); }, IDCANCEL);
    EXPECT_EQ(reopened, grown);

    // A stored place of a size no user could drag to opens within the limits.
    CWnd tiny;
    ASSERT_TRUE(tiny.CreateEx(0, AfxRegisterWndClass(0), "tiny", WS_POPUP, CRect(10, 20, 60, 60), nullptr, 0));
    GetTarsoSettings()->RecordBrowserPlacement(&tiny);
    tiny.DestroyWindow();
    CommandAnswered(34005, [&](HWND d) { ::GetWindowRect(d, &reopened); }, IDCANCEL);
    EXPECT_EQ(reopened.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(reopened.Width(), grown.Width() - 100);
    EXPECT_EQ(reopened.Height(), grown.Height() - 60);
}

// The look browser (34005) puts the chosen look into the style; the typeface browser (34004) its
// typeface; the next browser offers the same item again.
TEST_F(Dialogs, BrowsersApplyTheChosenLookAndTypeface) {
    const int row = 5;
    CommandAnswered(
        34005,
        [&](HWND d) {
            SelectItem(d, row);
        },
        IDOK);
    STYLE_DOC* style = GetStyleDoc();
    ASSERT_TRUE(style);
    KPTR<LOOK> expected(GetLookLibrary()->GetLook(row));
    EXPECT_TRUE(style->GetLook()->IsEqual(expected));
    EXPECT_EQ(BROWSE_DLG::RememberedIndex(1), row);
    int offered = -1;
    CommandAnswered(
        34005,
        [&](HWND d) {
            offered = SelectedItem(d);
        },
        IDCANCEL);
    EXPECT_EQ(offered, row);

    const std::vector<CString>& faces = Frame()->GetThumbnailCache()->GetNames(0);
    CString chosen;
    CommandAnswered(
        34004,
        [&](HWND d) {
            const int last = static_cast<int>(faces.size()) - 1;
            SelectItem(d, last);
            chosen = faces.back();
        },
        IDOK);
    ASSERT_FALSE(chosen.IsEmpty());
    EXPECT_EQ(style->GetFont()->m_typeface, chosen);
}

// On a screen 800 pixels wide the browser has no maximize box and never opens maximized.
TEST_F(Dialogs, NarrowScreenBrowserHasNoMaximizeBox) {
    plat::display::Configure(800, 600, 32);
    DWORD style = 0;
    BOOL zoomed = TRUE;
    dialogs::ScriptedAnswer answer;
    answer.kind = dialogs::DialogKind::Dialog;
    answer.action = [&](HWND d) {
        style = static_cast<DWORD>(::GetWindowLongA(d, GWL_STYLE));
        zoomed = ::IsZoomed(d);
    };
    answer.button = IDCANCEL;
    dialogs::PushAnswer(answer);
    BROWSE_DLG dialog(1, Frame(), Frame()->GetThumbnailCache());
    dialog.DoModal();
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_FALSE(zoomed);
    plat::display::Configure(1024, 768, 32);
}

}  // namespace

namespace {

// The dialogs on a private screen, photographed as the user sees them.
class DialogsOnScreen : public Dialogs {
protected:
    void SetUp() override {
        dialogs::ResetDialogTesting();
        StartOnScreen();
        if (!IsSkipped() && !HasFatalFailure())
            ActivateTitle();
    }
    static void Shot(HWND window, const char* name) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        plat::user::PumpUntilIdle();
        RECT area;
        ::GetWindowRect(window, &area);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &area)) << name;
    }
};

TEST_F(DialogsOnScreen, BackgroundFindAndBrowseAsShown) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"Find me, find me again\""), "");
    doc->UpdateViewsNow();

    // The background dialog on a ramp.
    CommandAnswered(34000, [&](HWND d) {
        DialogsClick(d, 1020);
        Shot(d, "titler_background");
    }, IDCANCEL);

    // The replace dialog over the title, after a search.
    Command(57641);
    ASSERT_TRUE(FindDialog());
    ASSERT_EQ(Run("text_cursor direction=home"), "");
    Press(IDOK, "find", "seek");
    EXPECT_EQ(Selected(), "Find");
    Frame()->UpdateWindow();
    Pump();
    Shot(Frame()->m_hWnd, "titler_find");
    DialogsClick(FindDialog()->m_hWnd, IDCANCEL);
    Pump();

    // The look browser with every picture rendered while it waited, then the typefaces.
    CommandAnswered(34005, [&](HWND d) {
        SelectItem(d, 9);
        Shot(d, "titler_browse");
    }, IDCANCEL);
    CommandAnswered(34004, [&](HWND d) { Shot(d, "titler_browse_typefaces"); }, IDCANCEL);
    const std::vector<BYTE>& marks = Frame()->GetThumbnailCache()->GetRenderedMarks(1);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 0), 0) << "placeholders left";
}

// The font toolbar's look editor button, clicked on screen: Cancel leaves the style's look alone;
// OK with the face hidden gives the style that look, as one undo step.
TEST_F(DialogsOnScreen, TheFontToolbarsLookEditorButtonEditsTheStylesLook) {
    auto* bar = dynamic_cast<FONT_TOOLBAR*>(Frame()->GetFontToolbar());
    ASSERT_TRUE(bar);
    STYLE_DOC* style = GetStyleDoc();
    ASSERT_TRUE(style && style->GetLook());
    const auto faceHidden = [&] {
        DETAIL* face = style->GetLook()->FindDetail(ktag("face"));
        return face && face->m_hide;
    };
    ASSERT_FALSE(faceHidden());
    const auto click = [&] {
        CRect item;
        bar->GetItemRect(bar->CommandToIndex(CMD_LOOK_EDITOR), &item);
        const LPARAM at = MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar->SendMessage(WM_LBUTTONUP, 0, at);
        Pump();
    };
    const KPTR<LOOK> before = style->GetLook();
    dialogs::ScriptedAnswer cancel;
    cancel.kind = dialogs::DialogKind::Dialog;
    cancel.action = [&](HWND sheet) { Shot(sheet, "titler_look_editor_from_toolbar"); };
    cancel.button = IDCANCEL;
    dialogs::PushAnswer(cancel);
    click();
    ASSERT_EQ(dialogs::PendingAnswers(), 0u) << "the look editor did not open";
    EXPECT_EQ(style->GetLook(), before.Get());

    dialogs::ScriptedAnswer hide;
    hide.kind = dialogs::DialogKind::Dialog;
    hide.action = [](HWND sheet) {
        auto* editor = dynamic_cast<LOOKEDIT_PROP_SHEET*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_TRUE(editor);
        editor->m_facePage.CheckDlgButton(1071, BST_CHECKED);
    };
    hide.button = IDOK;
    dialogs::PushAnswer(hide);
    click();
    ASSERT_EQ(dialogs::PendingAnswers(), 0u);
    EXPECT_TRUE(faceHidden());
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    Pump();
    EXPECT_FALSE(faceHidden());
}

// A colour picked in the look editor leaves the keys with the editor: the colour button hands
// the focus back to the title only when no dialog holds the frame, so Enter then presses the
// editor's OK and types nothing into the title behind it.
TEST_F(DialogsOnScreen, AColourPickedInTheLookEditorLeavesItTheKeys) {
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"Hello\""), "");
    ASSERT_EQ(Run("select what=field"), "");
    doc->UpdateViewsNow();
    Pump();
    bool keysInEditor = false;
    dialogs::ScriptedAnswer editor;
    editor.kind = dialogs::DialogKind::Dialog;
    editor.action = [&](HWND sheet) {
        auto* look = dynamic_cast<LOOKEDIT_PROP_SHEET*>(CWnd::FromHandlePermanent(sheet));
        ASSERT_TRUE(look);
        dialogs::ScriptedAnswer colour;
        colour.kind = dialogs::DialogKind::ColorDialog;
        colour.setColor = true;
        colour.color = RGB(255, 255, 0);
        dialogs::PushAnswer(colour);
        // The face's colour button, clicked.
        RECT r;
        ::GetWindowRect(::GetDlgItem(look->m_facePage.m_hWnd, 1060), &r);
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        plat::user::InjectMouseMove(at.x, at.y);
        plat::user::InjectClick(at.x, at.y, 0);
        plat::user::PumpUntilIdle();
        const HWND focus = ::GetFocus();
        keysInEditor = ::GetActiveWindow() == sheet && focus && (focus == sheet || ::IsChild(sheet, focus));
        // Enter, left for the editor's own loop.
        plat::user::InjectKeyPress(VK_RETURN);
    };
    editor.button = 0;
    dialogs::PushAnswer(editor);
    // Should Enter not reach the editor, it is cancelled.
    dialogs::PushButton(dialogs::DialogKind::Dialog, IDCANCEL);
    Command(CMD_LOOK_EDITOR);
    EXPECT_TRUE(keysInEditor);
    EXPECT_EQ(dialogs::PendingAnswers(), 1u) << "Enter did not end the look editor";
    dialogs::ClearAnswers();
    EXPECT_EQ(Text(), "Hello");
    // The editor's OK gave the selected letters the yellow face.
    LETTER* first = doc->GetCurrentField(0)->GetFirstLetter(FALSE);
    ASSERT_TRUE(first && first->GetLook());
    DETAIL* face = first->GetLook()->FindDetail(ktag("face"));
    ASSERT_TRUE(face);
    EXPECT_EQ(Rgb(dynamic_cast<KCOLOR*>(face->GetShader())), 0xFFFF00u);
}

}  // namespace
