// The framework's faces of the platform's dialogs and data exchange: the message box answering
// the button pressed, the file and colour dialogs chosen by injected input, clipboard data in a
// registered format, and a drag from one framework window into another.
#include <atomic>
#include <cstring>
#include <thread>
#include <string>

#include "afxdisp.h"
#include "afxole.h"
#include "afxoledd.h"
#include "commdlg.h"
#include "wnd_kit.h"

using namespace wndtest;

namespace {

class MfcShellTest : public WndTest {
protected:
    static void Touch(const char* path) {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("x", 1);
    }
    // The button of a dialog or box with this text.
    static HWND ButtonWithText(HWND hDlg, const char* text) {
        for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
            if (TextOf(h) == text)
                return h;
        return NULL;
    }
    // The window of a common dialog that holds the standard items (the explorer-style dialog is
    // the parent of the framework's child dialog).
    static HWND StandardItems(HWND hWnd) {
        return ::GetDlgItem(hWnd, edt1) ? hWnd : ::GetParent(hWnd);
    }
    // Types into the file name box and presses Enter, as a user would.
    static void TypeName(HWND hWnd, const char* name) {
        HWND hEdit = ::GetDlgItem(StandardItems(hWnd), edt1);
        ::SetWindowTextA(hEdit, "");
        ClickCentre(hEdit);
        plat::user::InjectText(name);
        plat::user::InjectKeyPress(VK_RETURN);
    }
};

TEST_F(MfcShellTest, AfxMessageBoxAnswersTheButtonPressed) {
    plat::user::ClearRecordedMessageBoxes();
    IdleScript script;
    script.Then([](plat::user::ModalKind kind, HWND hBox) {
        EXPECT_EQ(kind, plat::user::ModalKind::MessageBox);
        ClickCentre(ButtonWithText(hBox, "&No"));
    });
    EXPECT_EQ(AfxMessageBox("Keep the clip?", MB_YESNO), IDNO);
    auto boxes = plat::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Keep the clip?");
    // A box without an icon gets the exclamation mark.
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes[0].answer, IDNO);

    // Keys answer too: Escape in a box with Cancel.
    IdleScript keys;
    keys.Then([] { plat::user::InjectKeyPress(VK_ESCAPE); });
    EXPECT_EQ(AfxMessageBox("Save?", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
}

// Refuses one name from its hook, as a program checking the choice itself does.
class CPickDialog : public CFileDialog {
public:
    CPickDialog()
        : CFileDialog(TRUE, "bmp", NULL, OFN_HIDEREADONLY,
                      "Pictures (*.bmp)|*.bmp|All files (*.*)|*.*||") {}
    std::vector<std::string> m_offered;

protected:
    BOOL OnFileNameOK() override {
        m_offered.push_back(std::string(GetPathName()));
        return GetFileName() == "a.bmp";  // TRUE keeps the dialog open
    }
};

TEST_F(MfcShellTest, FileDialogReturnsThePathTypedIntoIt) {
    ASSERT_TRUE(::CreateDirectoryA("C:\\Pics", NULL));
    Touch("C:\\Pics\\a.bmp");
    Touch("C:\\Pics\\b.bmp");
    CPickDialog dlg;
    dlg.m_ofn.lpstrInitialDir = "C:\\Pics";
    IdleScript script;
    script.Then([](plat::user::ModalKind, HWND hWnd) { TypeName(hWnd, "a.bmp"); })
        .Then([](plat::user::ModalKind, HWND hWnd) { TypeName(hWnd, "b"); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_offered, (std::vector<std::string>{"C:\\Pics\\a.bmp", "C:\\Pics\\b.bmp"}));
    EXPECT_EQ(std::string(dlg.GetPathName()), "C:\\Pics\\b.bmp");  // the default extension
    EXPECT_EQ(std::string(dlg.GetFileName()), "b.bmp");
    EXPECT_EQ(std::string(dlg.GetFileExt()), "bmp");
    EXPECT_EQ(std::string(dlg.GetFileTitle()), "b");
    EXPECT_EQ(dlg.m_hWnd, nullptr);  // the object let go of the window

    // Cancel answers IDCANCEL and leaves the name.
    CFileDialog save(FALSE, "bmp", "c.bmp");
    plat::dialogs::PushButton(plat::dialogs::DialogKind::FileDialog, IDCANCEL);
    EXPECT_EQ(save.DoModal(), IDCANCEL);
}

TEST_F(MfcShellTest, ColourDialogAnswersTheChosenColourAndSharesItsCustomColours) {
    COLORREF* pCustom = CColorDialog::GetSavedCustomColors();
    ASSERT_NE(pCustom, nullptr);
    pCustom[0] = RGB(1, 2, 3);
    CColorDialog dlg(RGB(255, 0, 0), CC_FULLOPEN);
    EXPECT_EQ(dlg.m_cc.lpCustColors, pCustom);
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::ColorDialog;
    answer.setColor = true;
    answer.color = RGB(0, 128, 255);
    plat::dialogs::PushAnswer(answer);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(0, 128, 255));
    EXPECT_EQ(CColorDialog::GetSavedCustomColors()[0], RGB(1, 2, 3));

    // Unanswered and headless: the default button (OK) with the starting colour.
    CColorDialog plain(RGB(10, 20, 30));
    EXPECT_EQ(plain.DoModal(), IDOK);
    EXPECT_EQ(plain.GetColor(), RGB(10, 20, 30));
}

TEST_F(MfcShellTest, FontDialogAnswersTheChosenFont) {
    LOGFONT lf = {};
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    lf.lfHeight = -16;  // 12 points at 96 pixels per inch
    lf.lfWeight = FW_BOLD;
    CFontDialog dlg(&lf, CF_EFFECTS | CF_SCREENFONTS | CF_USESTYLE);
    CString strSeen;
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::FontDialog;
    answer.action = [&](HWND hDlg) {
        // The framework object is the dialog while it runs.
        EXPECT_EQ(dlg.m_hWnd, hDlg);
        LOGFONT current = {};
        dlg.GetCurrentFont(&current);
        strSeen = current.lfFaceName;
        ::SetDlgItemTextA(hDlg, cmb3, "14");
        ::CheckDlgButton(hDlg, chx2, BST_CHECKED);
    };
    plat::dialogs::PushAnswer(answer);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(strSeen, "Arial");
    EXPECT_EQ(dlg.GetSize(), 140);
    EXPECT_TRUE(dlg.IsBold());
    EXPECT_FALSE(dlg.IsItalic());
    EXPECT_TRUE(dlg.IsUnderline());
    EXPECT_EQ(dlg.GetStyleName(), "Bold");
    EXPECT_EQ(dlg.GetFaceName(), "Arial");
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// ---- data exchange through OLE ------------------------------------------------------------------

std::string ReadAll(CFile* pFile) {
    std::string text(static_cast<size_t>(pFile->GetLength()), '\0');
    if (!text.empty())
        pFile->Read(text.data(), static_cast<UINT>(text.size()));
    return text;
}

class MfcOleDataTest : public MfcShellTest {
protected:
    void SetUp() override {
        MfcShellTest::SetUp();
        ASSERT_TRUE(AfxOleInit());
        m_cfClips = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("ZandorMovieClipList"));
    }
    void TearDown() override {
        COleDataSource::FlushClipboard();
        MfcShellTest::TearDown();
        AfxOleTerm();
    }

public:
    // A source offering text under the registered format, in a stream.
    COleDataSource* MakeSource(const char* text) {
        auto* pSource = new COleDataSource;
        IStream* pStream = NULL;
        EXPECT_EQ(::CreateStreamOnHGlobal(NULL, TRUE, &pStream), S_OK);
        ULONG written = 0;
        pStream->Write(text, static_cast<ULONG>(std::strlen(text)), &written);
        STGMEDIUM medium = {};
        medium.tymed = TYMED_ISTREAM;
        medium.pstm = pStream;
        FORMATETC fe = {m_cfClips, NULL, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        pSource->CacheData(m_cfClips, &medium, &fe);
        return pSource;
    }
    CLIPFORMAT m_cfClips = 0;
};

TEST_F(MfcOleDataTest, ClipboardCarriesARegisteredFormatToAnyReader) {
    COleDataSource* pSource = MakeSource("three clips");
    pSource->SetClipboard();  // the clipboard owns it now
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), pSource);

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(m_cfClips));
    EXPECT_FALSE(data.IsDataAvailable(CF_TEXT));
    CFile* pFile = data.GetFileData(m_cfClips);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->GetPosition(), 0u);
    EXPECT_EQ(ReadAll(pFile), "three clips");
    delete pFile;
    data.Release();

    // Replacing the clipboard's contents lets the source go.
    COleDataSource::FlushClipboard();
    EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
    COleDataObject empty;
    ASSERT_TRUE(empty.AttachClipboard());
    EXPECT_FALSE(empty.IsDataAvailable(m_cfClips));
}

// Takes drops of the clip format: a move, or a copy with Ctrl held.
class CClipTarget : public COleDropTarget {
public:
    CLIPFORMAT m_cf = 0;
    std::string m_dropped;
    DROPEFFECT m_dropEffect = DROPEFFECT_NONE;
    CPoint m_dropAt;
    std::string m_calls;

    DROPEFFECT Effect(COleDataObject* pDataObject, DWORD dwKeyState) {
        if (!pDataObject->IsDataAvailable(m_cf))
            return DROPEFFECT_NONE;
        return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint) override {
        m_calls += 'E';
        return Effect(pDataObject, dwKeyState);
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD dwKeyState, CPoint) override {
        return Effect(pDataObject, dwKeyState);
    }
    void OnDragLeave(CWnd*) override { m_calls += 'L'; }
    BOOL OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                CPoint point) override {
        m_calls += 'D';
        m_dropEffect = dropEffect;
        m_dropAt = point;
        CFile* pFile = pDataObject->GetFileData(m_cf);
        if (!pFile)
            return FALSE;
        m_dropped = ReadAll(pFile);
        delete pFile;
        return TRUE;
    }
};

// Starts a drag of its data when pressed.
class CDragSourceWnd : public CWnd {
public:
    MfcOleDataTest* m_pTest = nullptr;
    DROPEFFECT m_result = 0xDEAD;

protected:
    afx_msg void OnLButtonDown(UINT, CPoint) {
        COleDataSource* pSource = m_pTest->MakeSource("dragged clips");
        m_result = pSource->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
        pSource->InternalRelease();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDragSourceWnd, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(MfcOleDataTest, ADragFromOneWindowDropsIntoAnotherWithTheEffectTheKeysAsk) {
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW));
    CDragSourceWnd from;
    from.m_pTest = this;
    ASSERT_TRUE(from.CreateEx(0, cls, "From", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, NULL,
                              NULL));
    CWnd to;
    ASSERT_TRUE(to.CreateEx(0, cls, "To", WS_POPUP | WS_VISIBLE, 200, 10, 150, 150, NULL, NULL));
    CClipTarget target;
    target.m_cf = m_cfClips;
    ASSERT_TRUE(target.Register(&to));
    EXPECT_FALSE(target.Register(&to));  // once per window
    Pump();

    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        target.m_calls.clear();
        target.m_dropped.clear();
        POINT start = Centre(from.m_hWnd);
        POINT over = ScreenPoint(to.m_hWnd, 70, 60);
        IdleScript script;
        script.Then([&] { plat::user::InjectMouseMove(start.x + 20, start.y); })  // leaves the start
            .Then([&] { plat::user::InjectMouseMove(over.x - 5, over.y); })
            .Then([&] {
                plat::user::InjectMouseMove(over.x, over.y);
                if (copy)
                    plat::user::InjectKey(VK_CONTROL, true);
                plat::user::InjectMouseButton(0, false, over.x, over.y);
                if (copy)
                    plat::user::InjectKey(VK_CONTROL, false);
            });
        plat::user::InjectMouseMove(start.x, start.y);
        plat::user::InjectMouseButton(0, true, start.x, start.y);
        Pump();
        EXPECT_EQ(from.m_result, copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
        EXPECT_EQ(target.m_dropEffect, copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
        EXPECT_EQ(target.m_dropped, "dragged clips");
        EXPECT_EQ(target.m_calls, "ED");
        EXPECT_EQ(target.m_dropAt, CPoint(70, 60));  // in the target's client coordinates
        EXPECT_EQ(::GetCapture(), nullptr);
    }
    target.Revoke();
}

// A window that another thread runs and that counts the mouse messages it gets.
class ForeignWindow {
public:
    ForeignWindow(int x, int y, int w, int h) {
        HANDLE ready = ::CreateEventA(NULL, TRUE, FALSE, NULL);
        m_thread = std::thread([=] {
            static const char* cls = [] {
                WNDCLASSA wc{};
                wc.lpfnWndProc = &ForeignWindow::Proc;
                wc.lpszClassName = "ForeignWindow";
                ::RegisterClassA(&wc);
                return "ForeignWindow";
            }();
            m_hWnd = ::CreateWindowExA(0, cls, "Foreign", WS_POPUP | WS_VISIBLE, x, y, w, h, NULL, NULL, NULL,
                                       NULL);
            ::SetEvent(ready);
            MSG msg;
            while (::GetMessageA(&msg, NULL, 0, 0) > 0) {
                if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
                    s_mouse++;
                ::DispatchMessageA(&msg);
            }
        });
        ::WaitForSingleObject(ready, INFINITE);
        ::CloseHandle(ready);
    }
    ~ForeignWindow() {
        ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    static std::atomic<int> s_mouse;
    HWND m_hWnd = NULL;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_DESTROY)
            ::PostQuitMessage(0);
        return ::DefWindowProcA(hWnd, msg, wp, lp);
    }
    std::thread m_thread;
};
std::atomic<int> ForeignWindow::s_mouse{0};

// The press, the way out and the release are all queued before the drag looks at them, and the
// release lies over a window of another thread: the drag still sees its own input, starts and
// ends with nothing dropped, and the other thread gets none of it.
TEST_F(MfcOleDataTest, ADragThatEndsOverAnotherThreadsWindowKeepsItsInput) {
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursorA(NULL, IDC_ARROW));
    CDragSourceWnd from;
    from.m_pTest = this;
    ASSERT_TRUE(from.CreateEx(0, cls, "From", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, NULL, NULL));
    ForeignWindow other(200, 10, 150, 150);
    Pump();
    ForeignWindow::s_mouse = 0;
    // Only leaving the start rectangle starts the drag: no time limit may rescue a lost release.
    const UINT delay = COleDropSource::nDragDelay;
    COleDropSource::nDragDelay = INFINITE;
    POINT start = Centre(from.m_hWnd), over = Centre(other.m_hWnd);
    plat::user::InjectMouseMove(start.x, start.y);
    plat::user::InjectMouseButton(0, true, start.x, start.y);
    plat::user::InjectMouseMove(start.x + 20, start.y);
    plat::user::InjectMouseMove(over.x, over.y);
    plat::user::InjectMouseButton(0, false, over.x, over.y);
    Pump();
    COleDropSource::nDragDelay = delay;
    EXPECT_EQ(from.m_result, DROPEFFECT_NONE);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(ForeignWindow::s_mouse.load(), 0);
}

}  // namespace
