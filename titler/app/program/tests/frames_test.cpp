// Child frames and the macro editor with real windows: switching title windows is recorded as
// view_show and one undo step, the close box runs file_close, the caption buttons wait for an edit
// of the editor; the macro editor's insertion rules, its files and its Undo.
#include "program_kit.h"

#include <afxprint.h>
#include <afxres.h>

#include <shellapi.h>

#include <vector>

#include "app/CHANNEL_MANAGER.h"
#include "app/CHILD_FRAME.h"
#include "app/DOC_MANAGER.h"
#include "app/INSYNC.h"
#include "app/PRESETS_DOC.h"
#include "app/PRESETS_VIEW.h"
#include "imaging/FBUF.h"
#include "plat/Display.h"
#include "scene/FONT.h"
#include "app/TARSO_DOC.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KEDIT_VIEW.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"

using namespace program_kit;

namespace {

std::vector<std::string> g_framesRecorded;

class Frames : public ProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start());
        g_framesRecorded.clear();
        set_macro_recorder(TRUE, [](const char* text) { g_framesRecorded.push_back(text); });
        get_undoer()->Enable();
    }
    void TearDown() override { set_macro_recorder(FALSE, nullptr); }
    CMDIChildWnd* FrameOf(TARSO_DOC* doc) { return dynamic_cast<CMDIChildWnd*>(doc->GetFrame()); }
};

TEST_F(Frames, SwitchingTitleWindowsIsRecordedAndUndone) {
    KGEN_DOC* program = GetChannelManager()->GetChannelDoc(-6, 0, FALSE);
    KGEN_DOC* preview = GetChannelManager()->GetChannelDoc(-5, 0, FALSE);
    ASSERT_TRUE(program && preview);
    ShowFrame(preview->GetFrame(), TRUE);
    FrameOf(program)->MDIActivate();
    Pump();
    g_framesRecorded.clear();
    const CString undoBefore = get_undoer()->GetLastName();
    FrameOf(preview)->MDIActivate();
    Pump();
    ASSERT_EQ(g_framesRecorded.size(), 1u);
    EXPECT_EQ(g_framesRecorded[0], "view_show preview");
    FrameOf(program)->MDIActivate();
    Pump();
    ASSERT_EQ(g_framesRecorded.size(), 2u);
    EXPECT_EQ(g_framesRecorded[1], "view_show program");
    // Undo makes the preview current again; view_show's own activation is not recorded twice.
    ASSERT_TRUE(get_undoer()->CanUndo());
    EXPECT_EQ(Run("undo"), "");
    Pump();
    EXPECT_EQ(FindCurrentKgenDoc(), static_cast<KGEN_DOC*>(preview));
    int shows = 0;
    for (const std::string& text : g_framesRecorded)
        shows += text.rfind("view_show", 0) == 0;
    EXPECT_EQ(shows, 2);
}

// Files dragged from the desktop and dropped on a title's window, as the display hands a drop over:
// the main frame takes the drop and hands it to the child frame under the drop point, which sees
// both files; a drop beside every child frame reaches none of them.
struct DropSeen {
    HWND window;
    std::vector<std::string> names;
};
std::vector<DropSeen> g_drops;
LRESULT CALLBACK NoteDrops(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_DROPFILES) {
        DropSeen seen{call->hwnd, {}};
        HDROP drop = reinterpret_cast<HDROP>(call->wParam);
        for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < n; i++) {
            char name[MAX_PATH];
            DragQueryFileA(drop, i, name, MAX_PATH);
            seen.names.emplace_back(name);
        }
        g_drops.push_back(seen);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(Frames, FilesDroppedOnATitleWindowGoToItsFrame) {
    KGEN_DOC* title = GetCurrentKgenDoc();
    ASSERT_TRUE(title);
    CMDIChildWnd* child = FrameOf(title);
    ASSERT_TRUE(child && child->IsWindowVisible());
    EXPECT_TRUE(Frame()->GetExStyle() & WS_EX_ACCEPTFILES);
    g_drops.clear();
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, NoteDrops, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    auto* sink = plat::display::GetInputSink();
    ASSERT_TRUE(sink);
    CRect r;
    child->GetWindowRect(&r);
    const std::vector<std::string> files = {root.Linux("drive_c/one.ttl"), root.Linux("drive_c/two.ttl")};
    sink->FilesDropped(files, r.CenterPoint().x, r.CenterPoint().y);
    PumpAsTheProgram();
    // Posted to the main frame, which hands it on (sent) to the child frame.
    ASSERT_EQ(g_drops.size(), 1u);
    EXPECT_EQ(g_drops[0].window, child->GetSafeHwnd());
    EXPECT_EQ(g_drops[0].names, (std::vector<std::string>{"C:\\one.ttl", "C:\\two.ttl"}));
    // On the main frame's status bar: no child frame there, the drop ends with the main frame.
    g_drops.clear();
    CRect bar;
    Frame()->GetStatusBar()->GetWindowRect(&bar);
    sink->FilesDropped(files, bar.left + 5, bar.CenterPoint().y);
    PumpAsTheProgram();
    EXPECT_TRUE(g_drops.empty());
    UnhookWindowsHookEx(hook);
}

TEST_F(Frames, TheCloseBoxRunsFileClose) {
    TARSO_DOC* title = GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE);
    ASSERT_NE(title, nullptr);
    Pump();
    const int before = GetDocManager()->CountDocs(1);
    g_framesRecorded.clear();
    title->GetFrame()->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(GetDocManager()->CountDocs(1), before - 1);
    bool closed = false;
    for (const std::string& text : g_framesRecorded)
        closed = closed || text.rfind("file_close", 0) == 0;
    EXPECT_TRUE(closed) << (g_framesRecorded.empty() ? std::string() : g_framesRecorded.back());
}

// Undoing a close brings the title back in its window where the window stood.
TEST_F(Frames, UndoOfACloseBringsTheWindowBackWhereItWas) {
    TARSO_DOC* title = GetDocManager()->CreateDoc(1, 0, CHANNEL_A, TRUE);
    ASSERT_NE(title, nullptr);
    Pump();
    CFrameWnd* frame = title->GetFrame();
    ASSERT_TRUE(frame);
    frame->MoveWindow(37, 29, 300, 200);
    Pump();
    WINDOWPLACEMENT moved = {};
    moved.length = sizeof moved;
    ASSERT_TRUE(frame->GetWindowPlacement(&moved));
    const int before = GetDocManager()->CountDocs(1);
    frame->SendMessage(WM_CLOSE);
    Pump();
    ASSERT_EQ(GetDocManager()->CountDocs(1), before - 1);
    EXPECT_EQ(Run("undo"), "");
    Pump();
    EXPECT_EQ(GetDocManager()->CountDocs(1), before);
    bool placed = false;
    DOC_ITERATOR titles(1, 0, CHANNEL_ANY, FALSE, "");
    while (TARSO_DOC* doc = titles.Next()) {
        WINDOWPLACEMENT now = {};
        now.length = sizeof now;
        if (doc->GetFrame() && doc->GetFrame()->GetWindowPlacement(&now))
            placed = placed || EqualRect(&now.rcNormalPosition, &moved.rcNormalPosition);
    }
    EXPECT_TRUE(placed);
    CRect shown;
    Frame()->GetWindowRect(&shown);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_close_undone"), &shown));
}

TEST_F(Frames, CaptionButtonsWaitForAnEditOfTheEditor) {
    CCmdUI state;
    struct Probe : CCmdUI {
        BOOL enabled = TRUE;
        void Enable(BOOL on = TRUE) override { enabled = on; }
        void SetText(LPCTSTR) override {}
    } probe;
    probe.m_nID = 34008;
    probe.DoUpdate(Frame(), FALSE);
    EXPECT_FALSE(probe.enabled);
    GetInsync()->m_mode = 3;
    GetInsync()->m_state = -1;
    probe.DoUpdate(Frame(), FALSE);
    EXPECT_TRUE(probe.enabled);
    GetInsync()->m_mode = 0;
    GetInsync()->m_state = 0;
}

TEST_F(Frames, PresetButtonsShowTheirPresetsAndNameThemInTips) {
    Frame()->SendMessage(WM_COMMAND, 34006);
    Pump();
    auto* view = dynamic_cast<PRESETS_VIEW*>(GetPresetsDoc(0)->GetView());
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 24; i++) {
        ASSERT_TRUE(view->m_buttons[i].GetSafeHwnd()) << i;
        ASSERT_TRUE(view->m_buttons[i].m_font.Get() != nullptr) << i;
        EXPECT_EQ(view->m_buttons[i].m_font->m_typeface,
                  PRESETS_DOC::GetPresetFont(GetPresetsDoc(0), i + 1)->m_typeface) << i;
    }
    // Preset 9 is bold Arial of size 80, its size written as the menu item writes it; 14 is bold
    // and italic; each tip fits 79 characters.
    const std::string nine(view->ButtonTip(8)), fourteen(view->ButtonTip(13));
    ASSERT_EQ(PRESETS_DOC::GetPresetFont(GetPresetsDoc(0), 9)->m_size, 80);
    EXPECT_EQ(nine.rfind("Arial 80. ", 0), 0u) << nine;
    EXPECT_NE(nine.find("Bold"), std::string::npos) << nine;
    EXPECT_NE(fourteen.find("Italic"), std::string::npos) << fourteen;
    for (int i = 0; i < 24; i++)
        EXPECT_LE(view->ButtonTip(i).GetLength(), 79) << i;
    // Every sample shown renders one whole pair of letters inside its button.
    view->RenderSamples(0);
    view->UpdateWindow();
    Pump();
    for (int i = 0; i < 24 * 100000 && view->RenderSamples(1); i++) {
    }
    Pump();
    int rendered = 0;
    for (int i = 0; i < 24; i++) {
        FBUF* picture = view->m_buttons[i].GetPicture();
        // Buttons scrolled out of the window are never painted, so never rendered.
        if (!picture)
            continue;
        rendered++;
        const CRect ink = InkBox(picture);
        EXPECT_TRUE(ink.left > 0 && ink.top > 0 && ink.right < picture->Width() && ink.bottom < picture->Height())
            << "preset " << i + 1 << " ink " << ink.left << "," << ink.top << "-" << ink.right << "," << ink.bottom
            << " in " << picture->Width() << "x" << picture->Height();
    }
    EXPECT_GE(rendered, 12);
    CRect shown;
    view->GetWindowRect(&shown);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_preset_buttons"), &shown));
    // Latin faces sample "A" and "a".
    EXPECT_EQ(view->m_buttons[0].m_first, 'A');
    EXPECT_EQ(view->m_buttons[0].m_second, 'a');
    // A sample scrolled out of sight before it finished takes no idle slices until it is seen again.
    LETTER_BUTTON& first = view->m_buttons[0];
    ASSERT_TRUE(first.SetLetter('B', 'b', PRESETS_DOC::GetPresetFont(GetPresetsDoc(0), 1),
                                PRESETS_DOC::GetPresetLook(GetPresetsDoc(0), 1), 0, 0.5));
    ASSERT_TRUE(first.NeedsRender());
    CRect place;
    first.GetWindowRect(&place);
    view->ScreenToClient(&place);
    first.SetWindowPos(nullptr, place.left, -4 * shown.Height(), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(view->RenderSamples(1), 0);
    EXPECT_TRUE(first.NeedsRender());
    first.SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(view->RenderSamples(1), 1);
    EXPECT_EQ(PRESETS_VIEW::SampleScaleFor(1024), 0.4);
    EXPECT_EQ(PRESETS_VIEW::SampleScaleFor(1280), 0.2);
}

class MacroEditor : public Frames {
protected:
    KEDIT_DOC* Macro() { return get_macro_doc(0); }
    std::string Text() {
        CString text;
        Macro()->GetText(text);
        return std::string(text);
    }
    void Put(const char* text, int caretStart, int caretEnd) {
        auto* view = dynamic_cast<KEDIT_VIEW*>(Macro()->GetView());
        view->SetWindowText(text);
        view->GetEditCtrl().SetSel(caretStart, caretEnd);
        Macro()->SetModified(FALSE);
    }
    int Caret() { return dynamic_cast<KEDIT_VIEW*>(Macro()->GetView())->GetCaretPos(); }
};

TEST_F(MacroEditor, InsertionRules) {
    ASSERT_NE(Macro(), nullptr);
    struct Case {
        const char* before;
        int start, end;
        const char* text;
        BOOL newline;
        const char* after;
        int caret;
        bool modified;
    } cases[] = {
        {"ab", 1, 1, "", TRUE, "ab", 1, false},
        {"ab", 1, 1, "X", FALSE, "aXb", 2, true},
        {"ab", 0, 2, "X", TRUE, "X\r\n", 3, true},
        {"a\rb", 1, 1, "X", TRUE, "aX\rb", 4, true},
        {"ab", 2, 2, "X", TRUE, "abX\r\n", 5, true},
    };
    for (const Case& c : cases) {
        Put(c.before, c.start, c.end);
        Macro()->InsertText(c.text, c.newline, TRUE);
        EXPECT_EQ(Text(), c.after) << c.before << " + " << c.text;
        EXPECT_EQ(Caret(), c.caret) << c.before << " + " << c.text;
        EXPECT_EQ(Macro()->IsModified() != FALSE, c.modified) << c.before << " + " << c.text;
    }
}

// A note for the macro text goes in front of it as a line of its own; an empty one adds nothing.
TEST_F(MacroEditor, RecordedNotesGoInFront) {
    ASSERT_NE(Macro(), nullptr);
    set_macro_recorder(FALSE, nullptr);  // into the macro text itself, not the test's record
    Put("typed", 5, 5);
    RecordText("");
    EXPECT_EQ(Text(), "typed");
    RecordText("note");
    EXPECT_EQ(Text().rfind("note", 0), 0u) << Text();
    EXPECT_NE(Text().find("typed"), std::string::npos);
}

// A macro run by name while it is open in the editor runs the editor's text, unsaved edits and
// all, not the file as last saved.
TEST_F(MacroEditor, AnOpenMacroRunsAsItStandsInTheEditor) {
    ASSERT_NE(Macro(), nullptr);
    {
        CFile file("opened.mcr", CFile::modeCreate | CFile::modeWrite);
        const char text[] = "global $opened\r\n$opened = 1";
        file.Write(text, sizeof text - 1);
    }
    const CString path = Macro()->m_strPathName;
    Macro()->m_strPathName = "opened.mcr";
    Put("global $opened\r\n$opened = 2", 0, 0);
    EXPECT_EQ(Run("opened.mcr"), "");
    KVAL* value = eval_command_text("$opened");
    EXPECT_EQ(value->type, KV_INT);
    EXPECT_EQ(value->payload.i, 2);
    Macro()->m_strPathName = path;
    CFile::Remove("opened.mcr");
}

TEST_F(MacroEditor, FilesOfBytesAndOfUtf16AndTooLargeOnes) {
    Put("kept", 0, 0);
    // UTF-16 with its mark becomes the code page's text.
    const unsigned char utf16[] = {0xFF, 0xFE, 'b', 0, 'o', 0, 'x', 0, 0xE9, 0};
    CMemFile wide;
    wide.Write(utf16, sizeof utf16);
    wide.SeekToBegin();
    {
        CArchive ar(&wide, CArchive::load);
        Macro()->Serialize(ar);
    }
    EXPECT_EQ(Text(), "box\xE9");
    // Stored again it is plain bytes without the mark.
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        Macro()->Serialize(ar);
    }
    EXPECT_EQ(out.GetLength(), 4u);
    // A file beyond the edit control's limit is refused with 61701 and changes nothing.
    std::vector<char> big(CEditView::nMaxSize + 10, 'x');
    CMemFile large;
    large.Write(big.data(), static_cast<UINT>(big.size()));
    large.SeekToBegin();
    Boxes().clear();
    bool refused = false;
    try {
        CArchive ar(&large, CArchive::load);
        Macro()->Serialize(ar);
    } catch (CUserException* e) {
        refused = true;
        e->Delete();
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Text(), "box\xE9");
}

TEST_F(MacroEditor, UndoIsTheTitleDesignersUndo) {
    EXPECT_EQ(Run("set_style_preset 3"), "");
    EXPECT_FALSE(get_undoer()->CanRedo());
    Put("typed", 5, 5);
    auto* view = dynamic_cast<KEDIT_VIEW*>(Macro()->GetView());
    view->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    Pump();
    EXPECT_TRUE(get_undoer()->CanRedo()) << "the command was undone";
    EXPECT_EQ(Text(), "typed") << "the typing was not";
}

TEST_F(MacroEditor, PrintingPagesWithAHeaderAndPageNumbers) {
    std::string text;
    for (int i = 1; i <= 150; i++)
        text += "line " + std::to_string(i) + (i % 10 == 0 ? std::string(300, 'w') : std::string()) + "\r\n";
    Put(text.c_str(), 0, 0);
    auto* view = dynamic_cast<KEDIT_VIEW*>(Macro()->GetView());
    plat::mfc::ClearRecordedPrintJobs();
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    Pump();
    const auto jobs = plat::mfc::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_TRUE(jobs[0].completed);
    // Enough pages of the page's lines less eight for every line, numbered from 1.
    const int perPage = view->TextLinesPerPage();
    ASSERT_GT(perPage, 0);
    const int lines = view->GetEditCtrl().GetLineCount();
    ASSERT_EQ(static_cast<int>(jobs[0].pages.size()), (lines + perPage - 1) / perPage);
    for (size_t i = 0; i < jobs[0].pages.size(); i++)
        EXPECT_EQ(jobs[0].pages[i].page, i + 1);
    // Each page has ink: the header at the top, the text and the number at the bottom.
    const plat::mfc::PrintedPage& first = jobs[0].pages[0];
    int inked = 0;
    for (int y = 0; y < first.height; y += 2)
        for (int x = 0; x < first.width; x += 2)
            inked += first.Pixel(x, y) != 0xFFFFFF;
    EXPECT_GT(inked, 0);
}

}  // namespace
