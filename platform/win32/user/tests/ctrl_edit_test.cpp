/*
 * Drives EDIT controls through injected keys, mouse actions and window messages, then checks their
 * text, selection, scroll position, pixels and notifications. The controls are mostly children of
 * one parent window, which appends a record to commands_ for WM_COMMAND messages that carry a
 * control handle; Codes and CountOf filter that list by sender. The list keeps growing during a
 * test, so it is cleared just before the action whose notifications are counted. Type, KeyWith and
 * Focus pump the message queue until it is idle, so a check placed after them sees the finished
 * result. Character positions are zero-based and count a line break as two characters, CR and LF.
 */
#include <cstring>

#include "ctrl_kit.h"

namespace {

using ctrltest::ControlTest;
using namespace plat::user;

class EditTest : public ControlTest {
protected:
    // The position is fixed at 10,10, so two controls made this way overlap. A test that needs
    // them side by side calls Child with its own coordinates.
    HWND Edit(DWORD style, const char* text = "", int w = 200, int h = 24, UINT id = 100) {
        return Child("EDIT", text, style, 10, 10, w, h, id);
    }
    // Reads the ends through the two pointers, which carry full 32-bit values; the message's
    // return value has just 16 bits for each end. The smaller position comes first, whichever end
    // the caret is on.
    static std::pair<DWORD, DWORD> Sel(HWND e) {
        DWORD a = 0, b = 0;
        SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // EM_GETLINE takes the buffer's capacity from its first WORD and adds no terminating null, so
    // the string is built from the returned count. When the count is 0 the result is empty,
    // although the buffer still begins with the two size bytes. Keep room within the 260 bytes of
    // the buffer, because the control has no other knowledge of its size.
    static std::string Line(HWND e, int line, WORD room = 256) {
        char buffer[260] = {};
        std::memcpy(buffer, &room, sizeof room);
        LRESULT n = SendMessageA(e, EM_GETLINE, static_cast<WPARAM>(line),
                                 reinterpret_cast<LPARAM>(buffer));
        return std::string(buffer, static_cast<size_t>(n));
    }
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndNotifies) {
    HWND e = Edit(ES_AUTOHSCROLL);
    Focus(e);
    EXPECT_EQ(Codes(e), std::vector<UINT>{EN_SETFOCUS});
    // Drops the EN_SETFOCUS just checked, so that index 0 below is the first notification caused
    // by typing.
    commands_.clear();
    Type("hello");
    EXPECT_EQ(Text(e), "hello");
    EXPECT_EQ(CountOf(e, EN_CHANGE), 5);
    EXPECT_EQ(Codes(e)[0], static_cast<UINT>(EN_UPDATE));  // before the change is shown
    EXPECT_EQ(Codes(e)[1], static_cast<UINT>(EN_CHANGE));
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{5, 5}));
    // Home and X give "Xhello" with the caret at 1. End and Left put it at 5, so backspace removes
    // the second l and leaves the caret at 4, in front of the o that Delete then takes.
    Key(VK_HOME);
    Type("X");
    Key(VK_END);
    Key(VK_LEFT);
    Type("\b");  // backspace
    EXPECT_EQ(Text(e), "Xhelo");
    Key(VK_DELETE);
    EXPECT_EQ(Text(e), "Xhel");
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(SendMessageA(e, WM_GETTEXTLENGTH, 0, 0), 4);
}

TEST_F(EditTest, ShiftArrowsSelectAndTypingReplacesTheSelection) {
    HWND e = Edit(ES_AUTOHSCROLL);
    Focus(e);
    Type("abcdef");
    KeyWith(VK_SHIFT, VK_LEFT);
    KeyWith(VK_SHIFT, VK_LEFT);
    KeyWith(VK_SHIFT, VK_LEFT);
    // The anchor stays at 6 while three steps left take the caret to 3.
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 6}));
    Type("Z");
    EXPECT_EQ(Text(e), "abcZ");
    KeyWith(VK_SHIFT, VK_HOME);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 4}));
    Key(VK_RIGHT);  // collapses to the end of the selection
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{4, 4}));
    // The anchor stays where EM_SETSEL put it; the end moves.
    SendMessageA(e, EM_SETSEL, 3, 1);
    // EM_SETSEL was given 3 and 1, so the anchor is 3 and the caret is 1, yet the reported pair is
    // in ascending order. The next Shift+Left shows which end is the caret: 1 becomes 0 and 3
    // stays.
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 3}));
    KeyWith(VK_SHIFT, VK_LEFT);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 3}));
    // An end of -1 stands for the end of the text, so 0 and -1 select all four characters.
    SendMessageA(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 4}));
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELRESULT(0, 4));
    // A start of -1 removes the selection. The check asks just that both ends meet, not where.
    SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sel(e).first, Sel(e).second);
    KeyWith(VK_CONTROL, VK_HOME);
    // The text is still "abcZ", so typing at 0 makes it "one twoabcZ" with the caret at 7.
    // Ctrl+Left then goes back to the start of the word "twoabcZ", which is 4.
    SendMessageA(e, EM_SETSEL, 0, 0);
    Type("one two");
    KeyWith(VK_CONTROL, VK_LEFT);
    EXPECT_EQ(Sel(e).first, 4u);
}

TEST_F(EditTest, LimitTruncatesUserInputButNotSetText) {
    HWND e = Edit(ES_AUTOHSCROLL);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 32767);
    SendMessageA(e, EM_LIMITTEXT, 5, 0);
    Focus(e);
    commands_.clear();
    // Seven characters against a limit of five: a to e each send EN_CHANGE, while f and g are
    // refused and each send EN_MAXTEXT.
    Type("abcdefg");
    EXPECT_EQ(Text(e), "abcde");
    EXPECT_EQ(CountOf(e, EN_MAXTEXT), 2);
    EXPECT_EQ(CountOf(e, EN_CHANGE), 5);
    // Replacing "bc" leaves three characters, so there is room for two under the limit of 5.
    // "WXYZ" is cut to "WX" and the result is "aWXde".
    SendMessageA(e, EM_SETSEL, 1, 3);
    SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("WXYZ"));
    EXPECT_EQ(Text(e), "aWXde");
    SetWindowTextA(e, "longer than five");
    EXPECT_EQ(Text(e), "longer than five");
    // A limit of 0 asks for the largest one, which for a single-line edit reads back as
    // 0x7FFFFFFE.
    SendMessageA(e, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageA(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
}

TEST_F(EditTest, CaseAndDigitStylesFilterTyping) {
    HWND upper = Child("EDIT", "", ES_UPPERCASE | ES_AUTOHSCROLL, 10, 10, 100, 24, 1);
    HWND lower = Child("EDIT", "", ES_LOWERCASE | ES_AUTOHSCROLL, 10, 40, 100, 24, 2);
    HWND digits = Child("EDIT", "", ES_NUMBER | ES_AUTOHSCROLL, 10, 70, 100, 24, 3);
    Focus(upper);
    // The byte 0xE9 is an accented letter in the ANSI code page and must become 0xC9, so case
    // conversion has to reach beyond ASCII.
    Type("Mixed \xe9t\xe9");
    Focus(lower);
    Type("Mixed");
    Focus(digits);
    // Cleared right before the digits are typed, so the single beep counted below belongs to the
    // refused "a".
    ClearRecordedMessageBeeps();
    Type("1a2");
    EXPECT_EQ(Text(upper), "MIXED \xc9T\xc9");
    EXPECT_EQ(Text(lower), "mixed");
    EXPECT_EQ(Text(digits), "12");
    EXPECT_EQ(RecordedMessageBeeps().size(), 1u);
    // Messages are not filtered.
    SetWindowTextA(upper, "low");
    EXPECT_EQ(Text(upper), "low");
}

TEST_F(EditTest, ReadOnlyRefusesTheUserButNotTheProgram) {
    HWND e = Edit(ES_READONLY | ES_AUTOHSCROLL, "fixed");
    Focus(e);
    Type("xyz");
    Key(VK_DELETE);
    Type("\b");
    EXPECT_EQ(Text(e), "fixed");
    SendMessageA(e, EM_SETSEL, 0, 5);
    // The cut leaves both the text and the selection 0 to 5 in place, so the EM_REPLACESEL that
    // follows replaces the whole word.
    SendMessageA(e, WM_CUT, 0, 0);
    EXPECT_EQ(Text(e), "fixed");
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("set"));
    EXPECT_EQ(Text(e), "set");
    SendMessageA(e, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLongA(e, GWL_STYLE) & ES_READONLY);
    // The caret was left behind "set" by the replacement and the edit still has the focus, so the
    // character is appended.
    Type("!");
    EXPECT_EQ(Text(e), "set!");
}

TEST_F(EditTest, UndoRestoresAndUndoingAgainRedoes) {
    HWND e = Edit(ES_AUTOHSCROLL, "start");
    // The text given at creation does not count as an undoable step.
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    Focus(e);
    SendMessageA(e, EM_SETSEL, 5, 5);
    Type(" more");  // one step of typing
    EXPECT_TRUE(SendMessageA(e, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessageA(e, WM_UNDO, 0, 0));
    EXPECT_EQ(Text(e), "start");
    // Undo is itself undoable: the buffer holds one step, and a second undo swaps the typed text
    // back in.
    EXPECT_TRUE(SendMessageA(e, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(e), "start more");
    // Ctrl+Z is the same.
    Type("\x1a");
    EXPECT_EQ(Text(e), "start");
    // A deletion is a step of its own.
    SendMessageA(e, EM_SETSEL, 0, 2);
    Key(VK_DELETE);
    EXPECT_EQ(Text(e), "art");
    SendMessageA(e, EM_UNDO, 0, 0);
    EXPECT_EQ(Text(e), "start");
    SendMessageA(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessageA(e, EM_UNDO, 0, 0));
    // A replacement that may not be undone empties the buffer too.
    Type("x");
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("y"));
    EXPECT_FALSE(SendMessageA(e, EM_CANUNDO, 0, 0));
}

TEST_F(EditTest, CutCopyAndPasteGoThroughTheClipboard) {
    HWND a = Child("EDIT", "alpha beta", ES_AUTOHSCROLL, 10, 10, 150, 24, 1);
    HWND b = Child("EDIT", "", ES_AUTOHSCROLL, 10, 40, 150, 24, 2);
    SendMessageA(a, EM_SETSEL, 0, 5);
    SendMessageA(a, WM_COPY, 0, 0);
    Focus(b);
    Type("\x16");  // Ctrl+V
    EXPECT_EQ(Text(b), "alpha");
    Focus(a);
    // Cuts " beta" with its leading blank. The caret in b still stands behind "alpha" despite the
    // focus changes, so the next paste completes "alpha beta".
    SendMessageA(a, EM_SETSEL, 5, 10);
    Type("\x18");  // Ctrl+X
    EXPECT_EQ(Text(a), "alpha");
    Focus(b);
    KeyWith(VK_SHIFT, VK_INSERT);
    EXPECT_EQ(Text(b), "alpha beta");
    // A single-line edit pastes the first line only.
    HWND m = Child("EDIT", "one\r\ntwo", ES_MULTILINE, 10, 70, 150, 60, 3);
    SendMessageA(m, EM_SETSEL, 0, -1);
    SendMessageA(m, WM_COPY, 0, 0);
    SendMessageA(b, EM_SETSEL, 0, -1);
    SendMessageA(b, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(b), "one");
    // The clipboard still holds both lines, although b took just the first. Pasted at 0, they go
    // in front of the old text without a break between them, hence "twoone".
    SendMessageA(m, EM_SETSEL, 0, 0);
    SendMessageA(m, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(m), "one\r\ntwoone\r\ntwo");
}

TEST_F(EditTest, PasswordEditShowsStarsAndKeepsItsSecret) {
    HWND e = Edit(ES_PASSWORD | ES_AUTOHSCROLL, "secret");
    EXPECT_EQ(SendMessageA(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    // Same size, same style apart from ES_PASSWORD, and one star for each of the six letters, so
    // the two controls must match pixel for pixel. Neither has the focus, which keeps a caret or
    // selection out of the comparison.
    HWND plain = Child("EDIT", "******", ES_AUTOHSCROLL, 10, 40, 200, 24, 2);
    PumpUntilIdle();
    RECT r;
    GetClientRect(e, &r);
    int differ = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            differ += At(e, x, y) != At(plain, x, y);
    EXPECT_EQ(differ, 0);  // drawn as the stars
    SendMessageA(e, EM_SETSEL, 0, -1);
    SetWindowTextA(plain, "");
    SendMessageA(plain, EM_SETSEL, 0, -1);
    // The copy must put nothing of the secret on the clipboard. The paste may still insert
    // whatever was there before, so the check looks for the word and not for an empty text.
    SendMessageA(e, WM_COPY, 0, 0);
    SendMessageA(plain, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(plain).find("secret"), std::string::npos);
    EXPECT_EQ(Text(e), "secret");
    // Setting the password character to 0 also removes the ES_PASSWORD style.
    SendMessageA(e, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_FALSE(GetWindowLongA(e, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, MultiLineLineInterface) {
    HWND e = Child("EDIT", "one\r\ntwo\r\nthree", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                   10, 10, 200, 100, 1);
    // Positions used below: "one" starts at 0 with its CR and LF at 3 and 4, "two" starts at 5
    // with its break at 8 and 9, and "three" starts at 10.
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 2, 0), 10);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 3, 0), -1);
    // EM_LINELENGTH takes a character position, not a line number: 6 lies inside "two" and 10 is
    // the start of "three". The line break is not counted.
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 6, 0), 3);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 10, 0), 5);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 4, 0), 0);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 5, 0), 1);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 99, 0), 2);
    EXPECT_EQ(Line(e, 2), "three");
    EXPECT_EQ(Line(e, 2, 3), "thr");  // at most what the buffer's first word allows
    EXPECT_EQ(Line(e, 5), "");
    // The caret's line for -1.
    SendMessageA(e, EM_SETSEL, 7, 7);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 5);
    // Unselected characters on the selection's lines.
    SendMessageA(e, EM_SETSEL, 2, 7);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2 + 1);
    // A single-line edit has one line.
    HWND s = Child("EDIT", "abc", ES_AUTOHSCROLL, 10, 120, 100, 24, 2);
    EXPECT_EQ(SendMessageA(s, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(s, EM_LINELENGTH, 0, 0), 3);
    // A single-line edit ignores the line number, so 7 still returns the text.
    EXPECT_EQ(Line(s, 7), "abc");
}

TEST_F(EditTest, EnterBreaksLinesInAMultiLineEdit) {
    HWND e = Child("EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 10, 10, 200, 100, 1);
    HWND s = Child("EDIT", "", ES_AUTOHSCROLL, 10, 120, 200, 24, 2);
    Focus(e);
    Type("ab\rcd");
    EXPECT_EQ(Text(e), "ab\r\ncd");
    // The caret goes from 6, behind "cd", to 2, behind "ab" and in front of the CR. Backspace
    // therefore removes the b and leaves the caret at 1.
    Key(VK_UP);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 2}));
    Type("\b");
    EXPECT_EQ(Text(e), "a\r\ncd");
    Key(VK_RIGHT);  // over the line break in one step
    EXPECT_EQ(Sel(e).first, 3u);
    // The caret is at 3, just behind the LF, and one backspace removes CR and LF together, which
    // joins the lines.
    Type("\b");
    EXPECT_EQ(Text(e), "acd");
    Focus(s);
    Type("ab\rcd");
    // A single-line edit drops the Enter, so c and d follow b directly.
    EXPECT_EQ(Text(s), "abcd");
    // The dialog codes: a multi-line edit wants every key.
    EXPECT_EQ(SendMessageA(s, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(SendMessageA(e, WM_GETDLGCODE, 0, 0),
              DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS);
}

TEST_F(EditTest, WordWrapFollowsTheWidthUnlessItScrolls) {
    const char* text = "the quick brown fox jumps over the lazy dog again and again";
    HWND wrap = Child("EDIT", text, ES_MULTILINE, 10, 10, 80, 200, 1);
    HWND scroll = Child("EDIT", text, ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 80, 200, 2);
    EXPECT_EQ(SendMessageA(scroll, EM_GETLINECOUNT, 0, 0), 1);
    int lines = static_cast<int>(SendMessageA(wrap, EM_GETLINECOUNT, 0, 0));
    // Fatal, because the loop and the width comparison at the end need text that really wrapped.
    ASSERT_GT(lines, 2);
    RECT fr;
    SendMessageA(wrap, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
    HDC dc = GetDC(wrap);
    // The widths measured below are comparable with the wrapping only in the font the edit uses,
    // and a DC from GetDC does not come with this font selected.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int total = 0;
    for (int i = 0; i < lines; ++i) {
        int start = static_cast<int>(SendMessageA(wrap, EM_LINEINDEX, i, 0));
        int len = static_cast<int>(SendMessageA(wrap, EM_LINELENGTH, start, 0));
        std::string line = Line(wrap, i);
        EXPECT_EQ(static_cast<int>(line.size()), len);
        // Each line breaks after a blank and, without its trailing blanks, fits.
        std::string ink = line.substr(0, line.find_last_not_of(' ') + 1);
        SIZE size;
        GetTextExtentPoint32A(dc, ink.c_str(), static_cast<int>(ink.size()), &size);
        EXPECT_LE(size.cx, fr.right - fr.left) << line;
        if (i + 1 < lines) {
            EXPECT_EQ(line.back(), ' ') << line;
        }
        total += len;
    }
    SelectObject(dc, old);
    ReleaseDC(wrap, dc);
    // Wrapping is a matter of display: the line lengths add up to the whole text, with nothing
    // added or lost at the breaks.
    EXPECT_EQ(total, static_cast<int>(std::strlen(text)));
    // Wider: fewer lines.
    SetWindowPos(wrap, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_LT(SendMessageA(wrap, EM_GETLINECOUNT, 0, 0), lines);
}

TEST_F(EditTest, ScrollingKeepsTheCaretInView) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Three lines tall (and the one-pixel top inset).
    HWND e = Child("EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 10, 10, 200,
                   3 * tm.tmHeight + 2, 1);
    Focus(e);
    Type("1\r2\r3\r4\r5\r6");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 6);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    KeyWith(VK_CONTROL, VK_HOME);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    // The high word says that the message was handled and the low word holds the lines moved, here
    // -1, from 2 to 1.
    EXPECT_EQ(SendMessageA(e, EM_SCROLL, SB_LINEUP, 0), MAKELRESULT(static_cast<WORD>(-1), TRUE));
    SendMessageA(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Without ES_AUTOVSCROLL the text may not grow past the lines that show.
    HWND fixed =
        Child("EDIT", "", ES_MULTILINE | ES_AUTOHSCROLL, 10, 100, 200, 3 * tm.tmHeight + 2, 2);
    Focus(fixed);
    commands_.clear();
    // Two Enters fill the three lines that fit. The third is refused with EN_MAXTEXT, so d lands
    // behind c.
    Type("a\rb\rc\rd");
    EXPECT_EQ(Text(fixed), "a\r\nb\r\ncd");
    EXPECT_GE(CountOf(fixed, EN_MAXTEXT), 1);
}

TEST_F(EditTest, ScrollBarsOfAMultiLineEditFollowItsLines) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    HWND e = Child("EDIT", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7",
                   ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 10, 10, 200, 3 * tm.tmHeight + 2, 1);
    SCROLLINFO si{sizeof si, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    // Positions count lines: seven lines give a maximum of 6, and the page is the three lines that
    // show.
    EXPECT_EQ(si.nMax, 6);
    EXPECT_EQ(si.nPage, 3u);
    EXPECT_EQ(si.nPos, 0);
    commands_.clear();
    SendMessageA(e, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(e, WM_VSCROLL, SB_PAGEDOWN, 0);
    // Line down goes from 0 to 1 and page down from 1 to 3. A page step is thus two lines, one
    // less than the page, so one line stays in view. The last possible top line is 4, so no
    // clamping is involved.
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    EXPECT_EQ(Codes(e), (std::vector<UINT>{EN_VSCROLL, EN_VSCROLL}));
    GetScrollInfo(e, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 3);
    // The thumb position travels in the high word of wParam.
    SendMessageA(e, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1), 0);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    // A short text keeps the bar, disabled.
    SetWindowTextA(e, "one line");
    EXPECT_TRUE(GetWindowLongA(e, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// In a dialog a multi-line edit takes every key and hands Tab, Enter and Escape on itself.
TEST_F(EditTest, MultiLineEditInADialogPassesTabEnterAndEscapeToIt) {
    usertest::Recorder dialogRec;
    std::vector<std::pair<UINT, WPARAM>> seen;
    // Stands in for a dialog procedure. It names IDOK as the default button when asked and records
    // the three messages that the keys should turn into; other messages stay out of seen, so its
    // size can be checked exactly. Marking them handled also keeps the state steady: WM_NEXTDLGCTL
    // moves no focus and WM_CLOSE destroys nothing, so the later keys still reach the same edit.
    dialogRec.handler = [&](HWND, UINT m, WPARAM wp, LPARAM lp, bool* handled) -> LRESULT {
        if (m == DM_GETDEFID) {
            *handled = true;
            return MAKELRESULT(IDOK, DC_HASDEFID);
        }
        if (m == WM_NEXTDLGCTL || m == WM_CLOSE || (m == WM_COMMAND && LOWORD(wp) == IDOK)) {
            seen.emplace_back(m, wp);
            *handled = true;
        }
        return 0;
    };
    HWND dialog = Make(&dialogRec, Class("#32770"), WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    auto make = [&](DWORD style, UINT id) {
        return CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | style, 10, 10,
                               200, 60, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                               nullptr, nullptr);
    };
    HWND e = make(0, 10);
    HWND wants = make(ES_WANTRETURN, 11);
    HWND ok = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 10, 100,
                              60, 20, dialog, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);
    // The fixture's Focus would activate parent_, but these edits live in the dialog, so
    // activation, focus and pumping are done by hand.
    SetActiveWindow(dialog);
    SetFocus(e);
    PumpUntilIdle();
    Type("a");
    Key(VK_TAB);
    KeyWith(VK_SHIFT, VK_TAB);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(Text(e), "a");
    ASSERT_EQ(seen.size(), 4u);
    // A wParam of 0 asks for the next control and 1, from Shift+Tab, for the previous one.
    EXPECT_EQ(seen[0], (std::pair<UINT, WPARAM>{WM_NEXTDLGCTL, 0}));
    EXPECT_EQ(seen[1], (std::pair<UINT, WPARAM>{WM_NEXTDLGCTL, 1}));
    EXPECT_EQ(seen[2], (std::pair<UINT, WPARAM>{WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)}));
    EXPECT_EQ(seen[3].first, static_cast<UINT>(WM_CLOSE));
    (void)ok;
    SetFocus(wants);
    Type("x\ry");
    // With ES_WANTRETURN, Enter stays in the edit as a line break instead of pressing the default
    // button.
    EXPECT_EQ(Text(wants), "x\r\ny");
    // The dialog manager may still ask per key: Enter without ES_WANTRETURN goes the edit's way.
    EXPECT_TRUE(SendMessageA(e, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
}

TEST_F(EditTest, SingleLineWithoutAutoScrollRefusesWhatDoesNotFit) {
    HWND e = Edit(0, "", 40);
    Focus(e);
    commands_.clear();
    Type("wwwwwwwwwwwwwwwwwwww");
    // How many letters fit into 40 pixels depends on the font, so the test asks for some but not
    // all 20.
    std::string text = Text(e);
    EXPECT_GT(text.size(), 0u);
    EXPECT_LT(text.size(), 20u);
    EXPECT_GE(CountOf(e, EN_MAXTEXT), 1);
    HWND s = Edit(ES_AUTOHSCROLL, "", 40, 24, 2);
    Focus(s);
    Type("wwwwwwwwwwwwwwwwwwww");
    EXPECT_EQ(Text(s).size(), 20u);
    // For a single-line edit this message returns the first visible character, not a line.
    EXPECT_GT(SendMessageA(s, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // scrolled to the caret
}

TEST_F(EditTest, MousePlacesTheCaretDragsASelectionAndDoubleClickTakesAWord) {
    HWND e = Edit(ES_AUTOHSCROLL, "alpha beta gamma", 200);
    // The coordinates are signed 16-bit values packed into one result; without the casts to short,
    // a position left of or above the client area would turn into a large positive number.
    auto pos = [&](int index) {
        LRESULT r = SendMessageA(e, EM_POSFROMCHAR, index, 0);
        return POINT{static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r))};
    };
    POINT p3 = pos(3), p8 = pos(8);
    // Two pixels below the top of the character, so that the click falls inside the text row.
    ClickAt(e, p3.x, p3.y + 2);
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{3, 3}));
    Press(e, pos(1).x, pos(1).y + 2);
    MoveTo(e, p8.x, p8.y + 2);
    Release(e, p8.x, p8.y + 2);
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 8}));
    POINT w = Screen(e, pos(12).x, pos(12).y + 2);
    InjectDoubleClick(w.x, w.y);
    PumpUntilIdle();
    // Character 12 lies in "gamma", which runs from 11 up to the end at 16.
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{11, 16}));
    // Character and position agree both ways; the left margin moves the text.
    for (int i : {0, 5, 9, 15}) {
        POINT p = pos(i);
        EXPECT_EQ(LOWORD(SendMessageA(e, EM_CHARFROMPOS, 0, MAKELPARAM(p.x, p.y))), i);
    }
    // 16 is the length of the text, one past the last character, and has no position.
    EXPECT_EQ(SendMessageA(e, EM_POSFROMCHAR, 16, 0), -1);
    int before = pos(0).x;
    SendMessageA(e, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(7, 0));
    EXPECT_EQ(pos(0).x, before + 7);
    EXPECT_EQ(LOWORD(SendMessageA(e, EM_GETMARGINS, 0, 0)), 7);
    // The format rectangle places the text.
    RECT fr{20, 2, 150, 20};
    SendMessageA(e, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&fr));
    RECT got{};
    SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_TRUE(EqualRect(&got, &fr));
    // The text starts exactly at the rectangle's left edge: the margin of 7 set above is not added
    // to it.
    EXPECT_EQ(pos(0).x, 20);
    EXPECT_EQ(pos(0).y, 2);
}

TEST_F(EditTest, SetTextNotifiesOnlySingleLineEditsAndClearsTheModifyFlag) {
    HWND single = Edit(ES_AUTOHSCROLL);
    HWND multi = Child("EDIT", "", ES_MULTILINE, 10, 40, 200, 60, 2);
    commands_.clear();
    SetWindowTextA(single, "a");
    SetWindowTextA(multi, "a");
    EXPECT_EQ(Codes(single), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(Codes(multi).empty());
    Focus(single);
    Type("b");
    EXPECT_TRUE(SendMessageA(single, EM_GETMODIFY, 0, 0));
    SetWindowTextA(single, "c");
    EXPECT_FALSE(SendMessageA(single, EM_GETMODIFY, 0, 0));
    SendMessageA(single, EM_SETMODIFY, TRUE, 0);
    EXPECT_TRUE(SendMessageA(single, EM_GETMODIFY, 0, 0));
    // The window text is the edit's.
    char buffer[4];
    // The returned length leaves out the terminating null.
    EXPECT_EQ(GetWindowTextA(multi, buffer, sizeof buffer), 1);
}

TEST_F(EditTest, TheSelectionShowsOnlyWithTheFocusUnlessAskedToStay) {
    HWND hide = Child("EDIT", "selected", ES_AUTOHSCROLL, 10, 10, 150, 24, 1);
    HWND keep = Child("EDIT", "selected", ES_AUTOHSCROLL | ES_NOHIDESEL, 10, 40, 150, 24, 2);
    HWND other = Child("BUTTON", "x", BS_PUSHBUTTON, 10, 80, 50, 20, 3);
    SendMessageA(hide, EM_SETSEL, 0, -1);
    SendMessageA(keep, EM_SETSEL, 0, -1);
    PumpUntilIdle();
    COLORREF hi = GetSysColor(COLOR_HIGHLIGHT);
    // InkColumns gives -1 for both columns when no pixel has the colour, so a negative first means
    // that no highlight is drawn.
    EXPECT_LT(InkColumns(hide, hi, 0, 24).first, 0);
    EXPECT_GE(InkColumns(keep, hi, 0, 24).first, 0);
    Focus(hide);
    EXPECT_GE(InkColumns(hide, hi, 0, 24).first, 0);
    Focus(other);
    EXPECT_LT(InkColumns(hide, hi, 0, 24).first, 0);
    // Read-only edits take the static colours.
    HWND ro = Child("EDIT", "", ES_READONLY, 10, 110, 100, 24, 4);
    EXPECT_EQ(At(ro, 50, 12), GetSysColor(COLOR_3DFACE));
    // The point lies to the right of the text, so it samples the background and not a letter.
    EXPECT_EQ(At(hide, 140, 20), GetSysColor(COLOR_WINDOW));
}

TEST_F(EditTest, TheLocalMemoryHandleHoldsTheText) {
    HWND e = Child("EDIT", "first", ES_MULTILINE, 10, 10, 200, 60, 1);
    auto handle = reinterpret_cast<HLOCAL>(SendMessageA(e, EM_GETHANDLE, 0, 0));
    ASSERT_NE(handle, nullptr);
    // Locks anew for each read, because a movable block can change its address when the text
    // grows. The handle stays the same, as the read after the long insertion shows.
    auto read = [&] {
        auto* p = static_cast<const char*>(LocalLock(handle));
        std::string s = p ? p : "";
        LocalUnlock(handle);
        return s;
    };
    EXPECT_EQ(read(), "first");
    SendMessageA(e, EM_SETSEL, 5, 5);
    SendMessageA(e, EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(" and a much longer second part"));
    EXPECT_EQ(read(), "first and a much longer second part");
    // The program writes into the buffer: the edit reads it from there.
    auto* p = static_cast<char*>(LocalLock(handle));
    // Fits, since the block already holds 35 characters and a null, while "edited" needs 7 bytes.
    std::strcpy(p, "edited");
    LocalUnlock(handle);
    EXPECT_EQ(Text(e), "edited");
    // A new handle replaces the text.
    HLOCAL mine = LocalAlloc(LMEM_MOVEABLE, 16);
    std::strcpy(static_cast<char*>(LocalLock(mine)), "mine");
    LocalUnlock(mine);
    SendMessageA(e, EM_SETHANDLE, reinterpret_cast<WPARAM>(mine), 0);
    EXPECT_EQ(Text(e), "mine");
    EXPECT_EQ(SendMessageA(e, EM_GETHANDLE, 0, 0), reinterpret_cast<LRESULT>(mine));
    // The edit now works on the new block and does not free the one it gave up, so the test does.
    // The block in mine must not be freed here, because it is the edit's text buffer.
    LocalFree(handle);
}

TEST_F(EditTest, TabStopsSpaceTheColumns) {
    HWND e = Child("EDIT", "a\tb", ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 300, 60, 1);
    auto x = [&](int i) {
        return static_cast<short>(LOWORD(SendMessageA(e, EM_POSFROMCHAR, i, 0)));
    };
    int base = x(0);
    // Character 2 is the b behind the tab, so its distance from the a is the distance to the first
    // tab stop.
    int defaultStop = x(2) - base;
    INT stop = 16;  // dialog units
    // A count of 1 makes the single value the spacing of all stops.
    EXPECT_TRUE(SendMessageA(e, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
    int narrow = x(2) - base;
    EXPECT_LT(narrow, defaultStop);
    EXPECT_EQ(defaultStop, 2 * narrow);  // 32 units by default, every 16 now
}

}  // namespace
