// The clipboard: private formats carrying a document's archive beside plain text, pasting the best
// format the target takes, between processes of one machine root, nested opens, and blocks from
// other programs that do not hold what they claim.
#include <afxcmd.h>
#include <kavlo/TempRoot.h>
#include <windows.h>

#include <cstring>

#include "app/CLIPBOARD.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "app_kit.h"
#include "lang/KStrings.h"

namespace {

// A document kind that copies and pastes a style as text in its archive.
class StyleHolder : public TARSO_DOC {
    DECLARE_SERIAL(StyleHolder)
public:
    // The number 7 ties the class to the template made in SetUp, which passes the same type, as do
    // both calls to New.
    StyleHolder() { m_docType = 7; }
    BOOL CanCopy(int format) override { return format == 3 && !m_style.IsEmpty(); }
    // Text (format 1) is refused until a test sets m_takesText, whereas the style (format 3) is
    // accepted at any time.
    BOOL CanPaste(int format) override { return format == 3 || (format == 1 && m_takesText); }
    // A format other than 3 returns FALSE with the archive and the text untouched. A cut empties
    // m_style last, after both the archive and the text have taken it.
    BOOL CopyToArchive(int format, BOOL cut, CArchive& ar, CString& text) override {
        // Thrown before anything is written to the archive, so a failed copy has no partial
        // result.
        if (m_failCopy)
            throw new TARSO_EXCEPTION("the style is busy", 0);
        if (format != 3)
            return FALSE;
        ar << m_style;
        text = "style " + m_style;
        if (cut)
            m_style.Empty();
        return TRUE;
    }
    // The style read goes to m_pasted and not to m_style, so a test can tell what arrived from
    // what the document already held.
    BOOL PasteFromArchive(int format, CArchive& ar) override {
        if (format != 3)
            return FALSE;
        ar >> m_pasted;
        return TRUE;
    }
    BOOL PasteText(const char* text) override {
        m_pastedText = text;
        return TRUE;
    }
    CString m_style;
    CString m_pasted;
    CString m_pastedText;
    BOOL m_takesText = FALSE;
    BOOL m_failCopy = FALSE;
};
IMPLEMENT_SERIAL(StyleHolder, TARSO_DOC, 1)

// Records what an update handler sets.
class ClipboardSeenCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override { enabled = on; }
    void SetText(LPCTSTR text) override { this->text = text; }
    BOOL enabled = FALSE;
    std::string text;
};

// At 113 characters it is longer than the 72 columns of a wrapped line, yet short enough for
// CArchive to store its length in a single byte (below 255).
const char* const kLongStyle =
    "font typeface=\"DejaVu Sans\" size=24 bold=1 italic=0 look=look(face @red edge @blue size=3 shadow "
    "@black offset=4)";

class Clipboard : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        new DOC_TEMPLATE(500, RUNTIME_CLASS(StyleHolder), nullptr, nullptr, 7, 0, 0, "\nHolder\nHolder\n");
        source = New<StyleHolder>(7);
        target = New<StyleHolder>(7);
        source->m_style = kLongStyle;
        // The clipboard is shared by the tests, so each one starts without the blocks an earlier
        // one left.
        GetClipboard()->Empty();
    }
    // The copy, cut and paste commands take no document argument; the active document is the one
    // they work on.
    static void Activate(TARSO_DOC* doc) { GetDocManager()->NoteActiveDoc(doc, FALSE); }
    // The bytes of a format on the system clipboard.
    static std::string Data(UINT format) {
        std::string bytes;
        if (!OpenClipboard(nullptr))
            return bytes;
        // The handle still belongs to the clipboard, so the bytes are copied out before
        // CloseClipboard and the block is not freed here. A missing format gives an empty string.
        if (HANDLE block = GetClipboardData(format)) {
            const char* p = static_cast<const char*>(GlobalLock(block));
            bytes.assign(p, GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return bytes;
    }
    // Emptying first leaves this block as the sole format. Once SetClipboardData succeeds the
    // system owns the memory, which is why it is unlocked beforehand and not freed afterwards.
    static void Put(UINT format, const std::string& bytes) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        SetClipboardData(format, block);
        CloseClipboard();
    }
    StyleHolder* source = nullptr;
    StyleHolder* target = nullptr;
};

TEST_F(Clipboard, AStyleTravelsAsItsFormatBesideTextBrokenAt72) {
    Activate(source);
    ClipboardSeenCmdUI copyItem;
    source->OnUpdateEditCopy(&copyItem);
    EXPECT_EQ(copyItem.text, "&Copy Style\tCtrl+C");
    EXPECT_TRUE(copyItem.enabled);
    EXPECT_EQ(Run("copy what=style"), "");

    const std::string block = Data(RegisterClipboardFormatA("VEXA_STYLE"));
    // Stops the test here if the block is missing or too short, since the next copy reads four
    // bytes from it.
    ASSERT_GE(block.size(), 4u);
    uint32_t length = 0;
    std::memcpy(&length, block.data(), 4);
    // CArchive writes a short CString as one length byte and then its characters, without a
    // terminating zero: 1 + 113 gives 114, the value expected in the length word.
    const std::string archived = std::string(1, static_cast<char>(std::strlen(kLongStyle))) + kLongStyle;
    ASSERT_EQ(length, archived.size()) << "the length word, then the archive";
    EXPECT_EQ(block.substr(4, length), archived);

    // The copy's text as K text is wrapped (a continued line ends in a backslash), with its zero.
    CString wrapped = CString("style ") + kLongStyle;
    str_wrap(wrapped, 72);
    const std::string text = Data(CF_TEXT);
    EXPECT_EQ(text, std::string(wrapped) + '\0');
    EXPECT_NE(text.find("\\\r\n"), std::string::npos) << "the style is longer than a line";

    Activate(target);
    ClipboardSeenCmdUI pasteItem;
    target->OnUpdateEditPaste(&pasteItem);
    EXPECT_EQ(pasteItem.text, "&Paste Style\tCtrl+V");
    EXPECT_TRUE(pasteItem.enabled);
    EXPECT_EQ(Run("paste"), "");
    EXPECT_EQ(target->m_pasted, kLongStyle);
    // The clipboard also holds the text, but this target has m_takesText off, so PasteText must
    // not have been called.
    EXPECT_EQ(target->m_pastedText, "");
}

TEST_F(Clipboard, WhatAnotherProcessOfTheRootCopiedIsPastedHere) {
    // The formats' names are registered here first: registered names live in a table that lasts
    // while a process of the root keeps it open.
    const UINT format = CLIPBOARD::RegisterFormat(3);
    const int child = kavlo::test::RunInChildProcess([this, format] {
        // The child changes its own copy of the fixture; the parent's source keeps its style, as
        // checked after the child ends.
        source->m_style = "from the other process";
        Activate(source);
        cmd_cut(3);
        // The exit code names the failure: 2 when the format's name gives another number in the
        // child, 1 when the cut left the style in place, 0 when both are right.
        if (CLIPBOARD::RegisterFormat(3) != format)
            return 2;
        return source->m_style.IsEmpty() ? 0 : 1;
    });
    ASSERT_EQ(child, 0);
    EXPECT_EQ(source->m_style, kLongStyle) << "the cut happened over there";
    Activate(target);
    cmd_paste("");
    EXPECT_EQ(target->m_pasted, "from the other process");
}

TEST_F(Clipboard, PlainTextGoesOnlyToPasteText) {
    // The explicit count of 12 keeps the terminating zero after the 11 characters; without it the
    // string would end before the zero.
    Put(CF_TEXT, std::string("plain words\0", 12));
    Activate(target);
    cmd_paste("");
    EXPECT_EQ(target->m_pastedText, "") << "a document that takes no text";
    target->m_takesText = TRUE;
    cmd_paste("");
    EXPECT_EQ(target->m_pastedText, "plain words");
    EXPECT_EQ(target->m_pasted, "");
}

TEST_F(Clipboard, NestedOpensShareOneOpenClipboard) {
    Put(CF_TEXT, std::string("held\0", 5));
    CLIPBOARD* clipboard = GetClipboard();
    clipboard->Open();
    clipboard->Open();
    clipboard->Open();
    EXPECT_TRUE(clipboard->IsOpen());
    // Three opens less two closes leave a count of one, so the clipboard must still be open and
    // readable.
    clipboard->Close();
    clipboard->Close();
    EXPECT_TRUE(clipboard->IsOpen());
    EXPECT_STREQ(static_cast<const char*>(clipboard->GetData(1)), "held");
    clipboard->Close();
    EXPECT_FALSE(clipboard->IsOpen());
    EXPECT_EQ(clipboard->m_readBlock, nullptr);
    EXPECT_EQ(clipboard->GetData(1), nullptr) << "closed";
    // The system clipboard is free again.
    EXPECT_TRUE(OpenClipboard(nullptr));
    // Balances the test's own direct open, which would otherwise keep the clipboard held.
    CloseClipboard();
    // One close too many releases as the last one does.
    clipboard->Close();
    // The count stops at zero and does not go to -1, which would upset the next open.
    EXPECT_EQ(clipboard->m_openCount, 0);
}

TEST_F(Clipboard, CopyingWhatNoFormatHoldsOrWhatFailsLeavesTheClipboard) {
    Put(CF_TEXT, std::string("before\0", 7));
    // The system raises this number whenever the contents change, so an equal number later shows
    // that the clipboard was not even emptied.
    const DWORD sequence = GetClipboardSequenceNumber();
    Activate(source);
    // StyleHolder can copy nothing but format 3, so the command has nothing to place and still
    // returns an empty result.
    EXPECT_EQ(Run("copy what=events"), "");
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    source->m_failCopy = TRUE;
    // Earlier message boxes are dropped so that the count of one below belongs to the failed copy
    // alone.
    Boxes().clear();
    cmd_copy(3);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "File '': the style is busy");
    EXPECT_EQ(Boxes()[0].help, 1622u);
}

TEST_F(Clipboard, ABlockThatClaimsMoreThanItHoldsIsRefused) {
    // Eight bytes hold the length word and four bytes of content, far short of the 1000 claimed.
    std::string block(8, '\0');
    const uint32_t claimed = 1000;
    std::memcpy(block.data(), &claimed, 4);
    Put(RegisterClipboardFormatA("VEXA_STYLE"), block);
    Activate(target);
    cmd_paste("");
    EXPECT_EQ(target->m_pasted, "");
    // A length word alone that is too short a block to hold.
    Put(RegisterClipboardFormatA("VEXA_STYLE"), std::string("\x01", 1));
    cmd_paste("");
    EXPECT_EQ(target->m_pasted, "");
}

}  // namespace
