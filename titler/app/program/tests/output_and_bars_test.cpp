// The running designer's joins: the output board made at start-up and driven by the channel usage,
// the layouts following a change of video standard, the renderer's busy mark, the font toolbar in
// the frame with its buttons, the mode toolbar's pictures, typing that holds idle work back, and the
// main window naming the current title.
#include "program_kit.h"

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/FControls.h"
#include "app/FONT_TOOLBAR.h"
#include "app/LAYOUT_LIST.h"
#include "app/SETTINGS.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_DOC.h"
#include "kavlo/HeldClock.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "plat/Clock.h"
#include "render/CANVAS.h"
#include "render/HARDWARE.h"
#include "render/KCOLOR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/RASTER.h"
#include "render/TV_BOARD.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "lang/KClass.h"
#include <cstdlib>
#include <functional>
#include <set>

#include "plat/Display.h"

using namespace program_kit;

namespace {

// A board that notes, at each start and stop of its output, whether a window of channel B shows.
class NOTING_BOARD : public TV_BOARD {
    DECLARE_DYNCREATE(NOTING_BOARD)
public:
    ~NOTING_BOARD() override { deleted = TRUE; }
    void StartOutput() override { starts.push_back(ChannelBOpen()); }
    void StopOutput() override { stops.push_back(ChannelBOpen()); }
    // The program title of a channel is kept, emptied and hidden, when its window is closed.
    static BOOL ChannelBOpen() {
        DOC_ITERATOR titles(1, 0, CHANNEL_B, FALSE, "");
        while (TARSO_DOC* title = titles.Next())
            if (title->GetFrame() && title->GetFrame()->IsWindowVisible())
                return TRUE;
        return FALSE;
    }
    std::vector<BOOL> starts, stops;
    static inline BOOL deleted = FALSE;
};
IMPLEMENT_DYNCREATE(NOTING_BOARD, TV_BOARD)

class Output : public ProgramTest {
protected:
    void TearDown() override {
        Stop();
        ResetHardware();
        GetHardware()->ComputeRaster();
        CANVAS::Current().SetAspect(RASTER::Current().aspect);
    }
    static void OpenChannelB() { ASSERT_TRUE(GetDocManager()->CreateDoc(1, 0, CHANNEL_B, TRUE)); }
};

TEST_F(Output, StartUpTakesTheRasterFromTheHardwareAndTheUsageDrivesTheBoard) {
    // A raster left over from elsewhere gives way to the hardware settings' own.
    ComputeOutputRaster(100, 80, 1.0);
    ASSERT_TRUE(Start());
    EXPECT_EQ(RASTER::Current().Width(), GetHardware()->GetWidth());
    EXPECT_EQ(RASTER::Current().Height(), GetHardware()->GetHeight());
    EXPECT_TRUE(GetTvBoard()->IsKindOf(RUNTIME_CLASS(TV_BOARD)));

    auto* board = static_cast<NOTING_BOARD*>(CreateTvBoard("NOTING_BOARD"));
    ASSERT_TRUE(board);
    // Output starts before the channels are refreshed (channel B still open then), and the
    // refresh closes channel B; online counts as program and preview.
    for (const char* usage : {"online", "program_preview"}) {
        SCOPED_TRACE(usage);
        OpenChannelB();
        board->starts.clear();
        EXPECT_EQ(Run((std::string("channel ") + usage).c_str()), "");
        EXPECT_EQ(board->starts, std::vector<BOOL>{TRUE});
        EXPECT_TRUE(board->stops.empty());
        EXPECT_FALSE(NOTING_BOARD::ChannelBOpen());
    }
    // Offline stops the output after the refresh.
    OpenChannelB();
    board->starts.clear();
    EXPECT_EQ(Run("channel offline"), "");
    EXPECT_TRUE(board->starts.empty());
    EXPECT_EQ(board->stops, std::vector<BOOL>{FALSE});
    // Channel A keeps its program and preview titles.
    EXPECT_TRUE(GetChannelManager()->GetChannelDoc(-6, 0, FALSE));
    EXPECT_TRUE(GetChannelManager()->GetChannelDoc(-5, 0, FALSE));
    // No usage to restore around a change of hardware settings.
    EXPECT_EQ(GetChannelManager()->GetChannelUsage(), 0);

    // Exit deletes the board.
    NOTING_BOARD::deleted = FALSE;
    Frame()->SendMessage(WM_CLOSE);
    Pump();
    Stop();
    EXPECT_TRUE(NOTING_BOARD::deleted);
}

TEST_F(Output, AChangeOfStandardLaysTheWindowsOutAnew) {
    ASSERT_TRUE(Start());
    Pump();
    CWnd* program = GetChannelManager()->GetProgramDoc()->GetFrame();
    program->SetWindowPos(nullptr, 3, 3, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    const CRect before = GetLayoutList()->m_graphicClientRect;
    KVAL* made = execute_command_text("hardware video_standard=pal_16x9");
    auto* wide = dynamic_cast<HARDWARE*>(made ? made->Object() : nullptr);
    ASSERT_TRUE(wide);
    wide->Select();
    // The rectangles follow the canvas' new aspect and the title window takes its place again.
    const CRect after = GetLayoutList()->m_graphicClientRect;
    EXPECT_NEAR(static_cast<double>(before.Width()) / before.Height(), 4.0 / 3.0, 0.05);
    EXPECT_NEAR(static_cast<double>(after.Width()) / after.Height(), 16.0 / 9.0, 0.05);
    CRect placed;
    program->GetClientRect(&placed);
    EXPECT_NE(placed.Width(), 200 - 2 * ::GetSystemMetrics(SM_CXFRAME));
    EXPECT_NEAR(static_cast<double>(placed.Width()) / placed.Height(), 16.0 / 9.0, 0.1);
}

TEST_F(Output, AStandardAppliedAloneFitsTheTitleWindowToTheNewAspect) {
    // The editor link applies a standard without selecting it: no layout reset follows, and the
    // title window still takes the new aspect.
    ASSERT_TRUE(Start());
    Pump();
    CWnd* program = GetChannelManager()->GetProgramDoc()->GetFrame();
    program->SetWindowPos(nullptr, 3, 3, 300, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    KVAL* made = execute_command_text("hardware video_standard=pal_16x9");
    KPTR<HARDWARE> wide = dynamic_cast<HARDWARE*>(made ? made->Object() : nullptr);
    ASSERT_TRUE(wide);
    wide->ApplySettings(GetHardware(), TRUE);
    wide->MakeCurrent();
    CRect placed;
    program->GetClientRect(&placed);
    EXPECT_NEAR(static_cast<double>(placed.Width()) / placed.Height(), 16.0 / 9.0, 0.1);
}

// A background that notes the application's render state while the renderer prepares it.
class BUSY_PROBE : public KCOLOR {
public:
    BUSY_PROBE() : KCOLOR(RGBA{0, 0, 200, 255}) {}
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER* renderer) override {
        seen = GetTarsoApp()->GetRenderState();
        return KCOLOR::GetGlyphDesc(renderer);
    }
    int seen = -1;
};

TEST_F(Output, ARenderingMarksTheProgramBusyUnlessItAlreadyWas) {
    ASSERT_TRUE(Start());
    KGEN_DOC* doc = GetChannelManager()->GetProgramDoc();
    KPTR<BUSY_PROBE> probe = new BUSY_PROBE;
    KGEN_DOC::SetBackgroundShader(doc, probe, 0);
    const auto render = [&] {
        doc->SetRedrawLevel(3);
        KGEN_DOC::AddChangedBox(doc, CANVAS::Current());
        D4MATRIX m;
        m.SetBoxMapping(CANVAS::Current(), RASTER::Current().rect);
        KPTR<KGEN_RENDERER> r =
            new KGEN_RENDERER(doc, nullptr, RASTER::Current().rect, m, RASTER::Current(), 0, 0);
        r->Render(FALSE);
    };
    app->SetBusy(0, FALSE);
    render();
    EXPECT_EQ(probe->seen, 1);
    EXPECT_EQ(app->GetRenderState(), 0);
    // An idle pass that is already busy keeps its own mark.
    app->SetBusy(5, FALSE);
    render();
    EXPECT_EQ(probe->seen, 5);
    EXPECT_EQ(app->GetRenderState(), 5);
    app->SetBusy(0, FALSE);
}

class Bars : public ProgramTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
    FONT* StyleFont() { return GetStyleDoc()->GetFont(); }
    // Held from before start-up: a render slice's deadline set in real time would otherwise lie
    // in the past of a clock held later on a busy machine, and end an idle pass early.
    kavlo::test::HeldClock clock;
};

TEST_F(Bars, TheFrameDocksTheFontToolbarAtTheTopWithItsTitleAndTips) {
    auto* bar = dynamic_cast<FONT_TOOLBAR*>(Frame()->GetFontToolbar());
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_FALSE(bar->IsFloating());
    CString title;
    bar->GetWindowText(title);
    EXPECT_EQ(std::string(title), "Font");
    EXPECT_TRUE(bar->GetBarStyle() & CBRS_TOOLTIPS);
    // Beside the file toolbar, on the same row.
    CRect file, font;
    Frame()->GetToolbar(1)->GetWindowRect(&file);
    bar->GetWindowRect(&font);
    EXPECT_EQ(font.top, file.top);
    EXPECT_GT(font.left, file.left);
    // The idle update shows the style's font once the titles are rendered (the bars wait while a
    // document still asks for idle work).
    for (int i = 0; i < 10000 && TARSO_APP::AnyDocNeedsIdle(); i++)
        app->OnIdle(i);
    app->OnIdle(0);
    app->OnIdle(1);
    CString size;
    bar->GetSizeField().GetWindowText(size);
    EXPECT_FALSE(size.IsEmpty());
    EXPECT_EQ(std::string(bar->GetFace()), std::string(StyleFont()->m_typeface));
    // Reset Toolbars docks it there again.
    Frame()->SendMessage(WM_COMMAND, 34010);
    Pump();
    EXPECT_FALSE(bar->IsFloating());
}

// The mode toolbar's two buttons show what they make: 34001 a rectangle holding a picture (white
// inside a black frame, with green hills), 34000 the title's background (a ramp of colour, a row
// of its own colour to each line); shown, the bar draws each picture whole on its button.
TEST_F(Bars, TheModeToolbarShowsAPictureRectangleAndABackground) {
    CToolBar* bar = Frame()->GetToolbar(3);
    ASSERT_TRUE(bar && bar->GetSafeHwnd());
    ASSERT_EQ(bar->GetCount(), 2);
    EXPECT_EQ(bar->GetItemID(0), 34001u);
    EXPECT_EQ(bar->GetItemID(1), 34000u);

    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(210));
    BITMAP size{};
    strip.GetBitmap(&size);
    ASSERT_EQ(size.bmWidth, 32);
    ASSERT_EQ(std::abs(size.bmHeight), 15);
    CWindowDC screen(Frame());
    CDC source;
    source.CreateCompatibleDC(&screen);
    CBitmap* old = source.SelectObject(&strip);
    auto count = [&](int image, auto&& is) {
        int n = 0;
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 16; x++)
                n += is(source.GetPixel(16 * image + x, y));
        return n;
    };
    auto exactly = [](COLORREF want) { return [want](COLORREF c) { return c == want; }; };
    auto green = [](COLORREF c) { return GetGValue(c) > 2 * GetRValue(c) && GetGValue(c) > GetBValue(c) + 40; };
    EXPECT_GE(count(0, exactly(RGB(255, 255, 255))), 40) << "the picture rectangle's white inside";
    EXPECT_GE(count(0, exactly(RGB(0, 0, 0))), 40) << "the picture rectangle's frame";
    EXPECT_GE(count(0, green), 10) << "the hills of its picture";
    // Down a column of the background, each row a colour of its own.
    std::set<COLORREF> ramp;
    for (int y = 0; y < 15; y++)
        ramp.insert(source.GetPixel(16 + 3, y));
    EXPECT_GE(ramp.size(), 10u) << "the background's ramp";
    EXPECT_EQ(count(1, green), 0);

    // Shown, each button holds its own picture, pixel for pixel (the bar's grey left out: the bar
    // may paint its own face there).
    Frame()->ShowControlBar(bar, TRUE, FALSE);
    Pump();
    ASSERT_TRUE(bar->IsWindowVisible());
    CWindowDC window(bar);
    CRect barWindow;
    bar->GetWindowRect(&barWindow);
    for (int image = 0; image < 2; image++) {
        SCOPED_TRACE(image);
        CRect item;
        bar->GetItemRect(image, &item);
        CRect client = item;
        bar->ClientToScreen(&client);
        client.OffsetRect(-barWindow.TopLeft());
        bool found = false;
        for (int dy = 0; !found && dy + 15 <= client.Height(); dy++)
            for (int dx = 0; !found && dx + 16 <= client.Width(); dx++) {
                bool same = true;
                for (int y = 0; same && y < 15; y++)
                    for (int x = 0; same && x < 16; x++) {
                        const COLORREF want = source.GetPixel(16 * image + x, y);
                        same = want == RGB(192, 192, 192) ||
                               window.GetPixel(client.left + dx + x, client.top + dy + y) == want;
                    }
                found = same;
            }
        EXPECT_TRUE(found) << "the button does not show its picture";
    }
    source.SelectObject(old);
    CRect shot = barWindow;
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("designer_mode_toolbar"), &shot));
}

TEST_F(Bars, TheStatusBarNamesTheNudgeStepsAndTheInsertMode) {
    STATUS_BAR* bar = Frame()->GetStatusBar();
    const int steps = bar->CommandToIndex(34129), insert = bar->CommandToIndex(34131);
    ASSERT_GE(steps, 0);
    ASSERT_GE(insert, 0);
    const auto pane = [&](int index) {
        bar->UpdatePanes();
        return std::string(bar->GetPaneText(index));
    };
    Frame()->SendMessage(WM_COMMAND, 34043);
    EXPECT_EQ(pane(steps), "Fine steps");
    Frame()->SendMessage(WM_COMMAND, 34042);
    EXPECT_EQ(pane(steps), "Coarse steps");
    EXPECT_EQ(pane(insert), "INS");
    ASSERT_EQ(Run("insert value=off"), "");
    EXPECT_EQ(pane(insert), "OVR");
}

TEST_F(Bars, BoldAndItalicButtonsToggleTheStyleAsOneUndoStepEach) {
    const BOOL bold = StyleFont()->m_bold, italic = StyleFont()->m_italic;
    Frame()->SendMessage(WM_COMMAND, CMD_BOLD);
    EXPECT_NE(!!StyleFont()->m_bold, !!bold);
    Frame()->SendMessage(WM_COMMAND, CMD_ITALIC);
    EXPECT_NE(!!StyleFont()->m_italic, !!italic);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    EXPECT_EQ(!!StyleFont()->m_italic, !!italic);
    EXPECT_NE(!!StyleFont()->m_bold, !!bold);
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_UNDO);
    EXPECT_EQ(!!StyleFont()->m_bold, !!bold);
}

// With letters selected, bold and italic switch the letters (off when all of them show it, else
// on), underline adds the style's underline detail and takes it away again (when all of them show
// one), and the font toolbar's check buttons show what the selection has.
TEST_F(Bars, TheStyleButtonsActOnTheSelectionAndTheToolbarShowsIt) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    ASSERT_TRUE(doc);
    KGEN_VIEW* view = GetKgenView(doc);
    ASSERT_TRUE(view);
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("text_cursor direction=end"), "");
    for (char c : std::string("Hi"))
        view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);
    FIELD* field = doc->GetCurrentField(0);
    ASSERT_TRUE(field);
    LETTER* h = field->GetFirstLetter(FALSE);
    ASSERT_TRUE(h && h->Next());
    LETTER* i = h->Next();
    doc->SelectBetweenCarets(h, 0, i, 1);
    doc->SetCurrentObject(h);
    ASSERT_TRUE(doc->HasSelection());
    const BOOL styleBold = StyleFont()->m_bold;

    auto* bar = dynamic_cast<FONT_TOOLBAR*>(Frame()->GetFontToolbar());
    ASSERT_TRUE(bar);
    auto checked = [&](UINT id) {
        for (int n = 0; n < 10000 && TARSO_APP::AnyDocNeedsIdle(); n++)
            app->OnIdle(n);
        app->OnIdle(0);
        app->OnIdle(1);
        return (bar->GetButtonStyle(bar->CommandToIndex(id)) & TBBS_CHECKED) != 0;
    };
    const uint32_t underline = ktag("ulin");
    const struct {
        UINT id;
        std::function<int()> shows;
    } buttons[] = {
        {CMD_BOLD, [&] { return KGEN_DOC::SelectionIsBold(doc); }},
        {CMD_ITALIC, [&] { return KGEN_DOC::SelectionIsItalic(doc); }},
        {CMD_UNDERLINE, [&] { return KGEN_DOC::SelectionHasDetail(doc, underline); }},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        ASSERT_EQ(b.shows(), 0);
        EXPECT_FALSE(checked(b.id));
        Frame()->SendMessage(WM_COMMAND, b.id);
        EXPECT_EQ(b.shows(), 1);
        EXPECT_TRUE(checked(b.id));
        Frame()->SendMessage(WM_COMMAND, b.id);
        EXPECT_EQ(b.shows(), 0);
        EXPECT_FALSE(checked(b.id));
    }
    // Only the letters changed, not the style they were typed with.
    EXPECT_EQ(!!StyleFont()->m_bold, !!styleBold);
    // Only the second of the two letters with the style (the style document following the first
    // again): each button shows unchecked and gives it to both.
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        Frame()->SendMessage(WM_COMMAND, b.id);
        ASSERT_EQ(b.shows(), 1);
        switch (b.id) {
        case CMD_BOLD:
        case CMD_ITALIC:
            h->Checkpoint();
            if (b.id == CMD_BOLD)
                h->PrivateFont()->SetBold(0);
            else
                h->PrivateFont()->SetItalic(0);
            h->LetterChanged();
            break;
        default:
            h->SetLookDetail(underline, nullptr);
            break;
        }
        GetStyleDoc()->TakeStyleFromSelection();
        ASSERT_EQ(b.shows(), 2);
        EXPECT_FALSE(checked(b.id));
        Frame()->SendMessage(WM_COMMAND, b.id);
        EXPECT_EQ(b.shows(), 1);
        EXPECT_TRUE(checked(b.id));
        Frame()->SendMessage(WM_COMMAND, b.id);
        EXPECT_EQ(b.shows(), 0);
    }
}

// The tool-tip setting is edited in place and read back, when the settings are read, from what
// the view toolbar shows.
TEST_F(Bars, TheSettingsReadTheTipsFromTheViewToolbar) {
    SETTINGS* settings = GetTarsoSettings();
    ASSERT_TRUE(settings);
    ASSERT_EQ(Run("edit @toolbars -notooltips"), "");
    EXPECT_FALSE(settings->GetTooltips());
    // The edit switches no bar: reading the settings finds the tips still shown.
    ASSERT_EQ(Run("@settings"), "");
    EXPECT_TRUE(settings->GetTooltips());
    // Only the view toolbar's tips count, not the undo bar's.
    CToolBar* undo = Frame()->GetToolbar(0);
    CToolBar* viewBar = Frame()->GetToolbar(2);
    ASSERT_TRUE(undo && viewBar);
    viewBar->SetBarStyle(viewBar->GetBarStyle() & ~CBRS_TOOLTIPS);
    ASSERT_EQ(Run("@settings"), "");
    EXPECT_FALSE(settings->GetTooltips());
    viewBar->SetBarStyle(viewBar->GetBarStyle() | CBRS_TOOLTIPS);
    undo->SetBarStyle(undo->GetBarStyle() & ~CBRS_TOOLTIPS);
    ASSERT_EQ(Run("@settings"), "");
    EXPECT_TRUE(settings->GetTooltips());
    undo->SetBarStyle(undo->GetBarStyle() | CBRS_TOOLTIPS);
}

TEST_F(Bars, TypingInAFieldHoldsIdleWorkBackUntilTheKeyIsReleased) {
    CEdit host;
    ASSERT_TRUE(host.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), Frame(), 4321));
    // The field takes the edit over as a dialog's control would be: with the edit's own
    // procedure behind it, which keys and the window's destruction reach through the field.
    FEDIT field;
    ASSERT_TRUE(field.SubclassWindow(host.UnsubclassWindow()));
    KGEN_DOC* program = GetChannelManager()->GetProgramDoc();
    program->m_renderingFinished = 0;
    field.SendMessage(WM_KEYDOWN, 'A', 0);
    field.SendMessage(WM_CHAR, 'a', 0);
    CString typed;
    field.GetWindowText(typed);
    EXPECT_EQ(std::string(typed), "a");
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_EQ(program->m_renderingFinished, 0) << "held back while the key is down";
    field.SendMessage(WM_KEYUP, 'A', 0);
    app->OnIdle(0);
    EXPECT_EQ(program->m_renderingFinished, 1);
    field.DestroyWindow();
}

TEST_F(Bars, TheMainWindowNamesTheCurrentTitle) {
    KGEN_DOC* title = GetChannelManager()->GetProgramDoc();
    SetCurrentKgenDoc(title);
    title->SetFileName("C:\\titles\\opening.vxt");
    CString text;
    Frame()->GetWindowText(text);
    EXPECT_EQ(std::string(text), "TitleVexa - opening");
    KGEN_DOC::SetModified(title, TRUE);
    Frame()->GetWindowText(text);
    EXPECT_EQ(std::string(text), "TitleVexa - opening*");
    // The title's own window carries its role in the channel.
    EXPECT_EQ(std::string(title->GetTitle()), "opening* - title");
}

}  // namespace
