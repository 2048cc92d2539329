// The file open and save dialogs over the machine root: lists, navigation, typed names, checks,
// the explorer-style child template with its hook, scripted answers and errors.
#include <cstring>

#include "dlg_kit.h"

namespace {

using dlgtest::DialogTest;
using plat::dialogs::DialogKind;

// Each pair is a description and its pattern, both ended by a NUL. The literal's own terminator
// adds the second NUL in a row that ends the list. Filter indexes count pairs from 1, so 1 is
// *.avi, 2 is *.txt and 3 is *.*.
const char kDlgFileFilter[] = "Video (*.avi)\0*.avi\0Text (*.txt)\0*.txt\0All files\0*.*\0";

class FileDialogTest : public DialogTest {
protected:
    // Builds the folder the dialogs open in and a request that the tests then adjust.
    // CreateDirectoryA makes one level at a time, so Media has to come before Sub. The upper-case
    // extension of clip2.AVI lets the list checks show that patterns match without regard to case.
    void SetUp() override {
        DialogTest::SetUp();
        CreateDirectoryA("C:\\Media", nullptr);
        CreateDirectoryA("C:\\Media\\Sub", nullptr);
        for (const char* f : {"C:\\Media\\clip1.avi", "C:\\Media\\clip2.AVI",
                              "C:\\Media\\notes.txt", "C:\\Media\\Sub\\deep.avi"})
            Touch(f);
        ofn_.lStructSize = sizeof ofn_;
        ofn_.lpstrFilter = kDlgFileFilter;
        ofn_.nFilterIndex = 1;
        // The request points into this fixture, so results arrive in file_ and title_. A path
        // already in file_ when a dialog opens counts as the proposed name, which matters to tests
        // that call a dialog twice.
        ofn_.lpstrFile = file_;
        ofn_.nMaxFile = sizeof file_;
        ofn_.lpstrFileTitle = title_;
        ofn_.nMaxFileTitle = sizeof title_;
        ofn_.lpstrInitialDir = "C:\\Media";
        ofn_.Flags = OFN_HIDEREADONLY;
    }
    // Has to return void, because a fatal ASSERT leaves its function with a plain return. Such a
    // failure ends Touch alone; the loop in SetUp goes on to the next file.
    static void Touch(const char* path) {
        HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        CloseHandle(h);
    }
    // Reads the dialog's list from top to bottom. LB_GETTEXT takes no buffer size, so the buffer
    // must be large enough for the longest entry. If the count fails with LB_ERR, which is -1, the
    // loop never runs and the result is empty.
    static std::vector<std::string> ListOf(HWND dialog) {
        std::vector<std::string> out;
        HWND list = GetDlgItem(dialog, lst1);
        LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char buffer[MAX_PATH] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(buffer));
            out.push_back(buffer);
        }
        return out;
    }
    static std::string Folder(HWND dialog) {
        char buffer[MAX_PATH] = {};
        SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    // Double-clicks the middle of an item with injected mouse input instead of sending the list a
    // message. The item must be scrolled into view, or the point falls outside the list.
    static void DoubleClickItem(HWND dialog, int index) {
        HWND list = GetDlgItem(dialog, lst1);
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // LB_GETITEMRECT answers in the list's client coordinates, while the injected click needs
        // screen coordinates.
        ClientToScreen(list, &p);
        plat::user::InjectDoubleClick(p.x, p.y);
    }
    // Empties the name box first, so that the injected text replaces any name already there
    // instead of joining it. The click gives the box the focus that keyboard input follows.
    static void Type(HWND dialog, const char* text) {
        SetDlgItemTextA(dialog, edt1, "");
        Click(GetDlgItem(dialog, edt1));
        plat::user::InjectText(text);
    }

    // Zeroed, so whatever SetUp leaves alone, such as the hook, the template name and the default
    // extension, starts out null.
    OPENFILENAMEA ofn_{};
    char file_[MAX_PATH] = {};
    char title_[64] = {};
};

TEST_F(FileDialogTest, ScriptedNameAndFileTypeComeBackWithTheirOffsets) {
    ofn_.Flags |= OFN_FILEMUSTEXIST;
    // The third argument is the file type the scripted answer picks; it comes back in nFilterIndex
    // in place of the 1 from SetUp.
    plat::dialogs::PushFileAnswer("notes.txt", IDOK, 2);
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_STREQ(file_, "C:\\Media\\notes.txt");
    EXPECT_EQ(ofn_.nFilterIndex, 2u);
    // Offsets count characters from the start of the path: "C:\Media\" takes 0 to 8, so the name
    // starts at 9. The dot is at 14 and the extension begins just after it, at 15.
    EXPECT_EQ(ofn_.nFileOffset, 9);
    EXPECT_EQ(ofn_.nFileExtension, 15);
    EXPECT_STREQ(title_, "notes.txt");
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    auto records = plat::dialogs::RecordedDialogs();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, DialogKind::FileDialog);
    EXPECT_EQ(records[0].caption, "Open");
}

TEST_F(FileDialogTest, InjectedInputBrowsesIntoFoldersAndTypesAName) {
    ofn_.Flags |= OFN_FILEMUSTEXIST;
    std::vector<std::string> first, inside;
    std::string folder;
    // Steps must be set up before the call, since GetOpenFileNameA does not return until the
    // dialog closes. They run in order against the open dialog and leave what they saw in the
    // captured locals, which are checked afterwards.
    Steps({
        [&](HWND d) { first = ListOf(d); },
        [](HWND d) { DoubleClickItem(d, 0); },
        [&](HWND d) {
            folder = Folder(d);
            inside = ListOf(d);
        },
        [](HWND d) { Type(d, "..\\clip2.avi"); },
        [](HWND) { Key(VK_RETURN); },
    });
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    // Folders first, then the files of the type, without regard to case.
    EXPECT_EQ(first, (std::vector<std::string>{"Sub", "clip1.avi", "clip2.AVI"}));
    EXPECT_EQ(folder, "C:\\Media\\Sub");
    EXPECT_EQ(inside, (std::vector<std::string>{"deep.avi"}));
    // The typed ".." is resolved against Sub, the folder being shown. The result keeps the case as
    // typed, not the clip2.AVI on disk, and the file still counts as existing.
    EXPECT_STREQ(file_, "C:\\Media\\clip2.avi");
    EXPECT_EQ(ofn_.nFilterIndex, 1u);
}

TEST_F(FileDialogTest, TypedFoldersNavigateAndTypedPatternsFilter) {
    std::vector<std::string> afterPattern;
    std::string inSub, back;
    Steps({
        [](HWND d) { Type(d, "Sub"); },
        [](HWND) { Key(VK_RETURN); },
        [&](HWND d) { inSub = Folder(d); },
        [](HWND d) { Type(d, "..\\*.txt"); },
        [](HWND) { Key(VK_RETURN); },
        [&](HWND d) {
            back = Folder(d);
            afterPattern = ListOf(d);
        },
        [](HWND) { Key(VK_ESCAPE); },
    });
    // FALSE can mean a cancel or a failure; only the extended error tells them apart.
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));
    EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled, no error
    EXPECT_EQ(inSub, "C:\\Media\\Sub");
    EXPECT_EQ(back, "C:\\Media");
    // The typed "..\*.txt" does two things at once: it moves up a folder and replaces the *.avi
    // filter. Folders stay listed whatever the pattern is.
    EXPECT_EQ(afterPattern, (std::vector<std::string>{"Sub", "notes.txt"}));
    EXPECT_STREQ(file_, "");
}

TEST_F(FileDialogTest, ProposedPathChoosesTheStartingFolderAndName) {
    std::strcpy(file_, "C:\\Media\\Sub\\deep.avi");
    // Deliberately not the folder of the proposed file, so that the check on the folder shows
    // which of the two wins.
    ofn_.lpstrInitialDir = "C:\\";
    std::string folder, name;
    Steps({[&](HWND d) {
        folder = Folder(d);
        name = Text(GetDlgItem(d, edt1));
    }});
    EXPECT_TRUE(GetOpenFileNameA(&ofn_));  // the headless policy presses Open
    EXPECT_EQ(folder, "C:\\Media\\Sub");
    EXPECT_EQ(name, "deep.avi");
    EXPECT_STREQ(file_, "C:\\Media\\Sub\\deep.avi");
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    ofn_.Flags |= OFN_OVERWRITEPROMPT;
    ofn_.lpstrDefExt = "avi";
    plat::dialogs::PushFileAnswer("clip1");  // exists as clip1.avi: the box asks
    // Answering No returns to the save dialog, which then takes the next scripted answer, "fresh".
    // The single call below thus uses up both file answers and this button.
    plat::dialogs::PushButton(DialogKind::MessageBox, IDNO);
    plat::dialogs::PushFileAnswer("fresh");
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    EXPECT_STREQ(file_, "C:\\Media\\fresh.avi");
    // In "C:\Media\fresh.avi" the dot is at 14 and nFileExtension is 15, so the pointer lands on
    // the added extension.
    EXPECT_EQ(std::string(file_ + ofn_.nFileExtension), "avi");
    EXPECT_FALSE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
    auto boxes = plat::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("C:\\Media\\clip1.avi already exists"), std::string::npos);
    EXPECT_EQ(boxes[0].answer, IDNO);
    EXPECT_EQ(boxes[0].caption, "Save As");

    // A different extension typed on purpose is kept and flagged.
    plat::dialogs::PushFileAnswer("report.txt");
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    EXPECT_STREQ(file_, "C:\\Media\\report.txt");
    EXPECT_TRUE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
}

TEST_F(FileDialogTest, MissingFilesAndFoldersAreRefusedWhenTheFlagsSaySo) {
    ofn_.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // One call consumes all three answers: each of the first two brings up a message box and
    // leaves the dialog open, and the third is accepted. The boxes are recorded in the same order.
    plat::dialogs::PushFileAnswer("missing.avi");
    plat::dialogs::PushFileAnswer("C:\\Nowhere\\x.avi");
    plat::dialogs::PushFileAnswer("clip1.avi");
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_STREQ(file_, "C:\\Media\\clip1.avi");
    auto boxes = plat::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("File not found"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("Path does not exist"), std::string::npos);

    // Without the flags a new name is taken as it is.
    ofn_.Flags = OFN_HIDEREADONLY;
    plat::dialogs::PushFileAnswer("new.avi");
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    EXPECT_STREQ(file_, "C:\\Media\\new.avi");
}

// What the hook of the child template saw.
struct HookLog {
    HWND child = nullptr;
    HWND parent = nullptr;
    LPARAM initParam = 0;
    std::vector<UINT> notes;
    // How many CDN_FILEOK notes the hook still has to refuse; each refusal lowers it by one.
    int rejectFileOk = 0;
    std::string pathAtFileOk;
};
// Global because the hook is a plain callback and cannot capture a test's locals. Tests that use
// the hook assign a fresh HookLog first, so that notes from an earlier dialog do not carry over.
HookLog g_hook;

// Records the set-up message and the code of each notification in order of arrival. The
// notifications come to the child dialog, but questions about the chosen file go to its parent,
// the common dialog.
UINT_PTR CALLBACK ChildHook(HWND h, UINT m, WPARAM, LPARAM lp) {
    if (m == WM_INITDIALOG) {
        g_hook.child = h;
        g_hook.parent = GetParent(h);
        g_hook.initParam = lp;
        return TRUE;
    }
    if (m == WM_NOTIFY) {
        auto* n = reinterpret_cast<OFNOTIFYA*>(lp);
        g_hook.notes.push_back(n->hdr.code);
        if (n->hdr.code == CDN_FILEOK) {
            char path[MAX_PATH] = {};
            SendMessageA(GetParent(h), CDM_GETFILEPATH, sizeof path,
                         reinterpret_cast<LPARAM>(path));
            g_hook.pathAtFileOk = path;
            if (g_hook.rejectFileOk > 0) {
                --g_hook.rejectFileOk;
                // A refusal needs both parts: the nonzero message result and the TRUE return. With
                // FALSE the dialog procedure reports the message as unhandled and the stored
                // result is not used.
                SetWindowLongA(h, DWLP_MSGRESULT, 1);
                return TRUE;
            }
        }
    }
    return FALSE;
}

TEST_F(FileDialogTest, ChildTemplateSitsBelowTheStandardControlsAndItsHookIsTold) {
    g_hook = HookLog{};
    // The first Return is refused and the dialog stays open; the second finds the count at 0 and
    // goes through.
    g_hook.rejectFileOk = 1;
    ofn_.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT;
    ofn_.hInstance = GetModuleHandleA(nullptr);
    ofn_.lpTemplateName = MAKEINTRESOURCEA(1391);
    ofn_.lpfnHook = ChildHook;
    HWND dialog = nullptr, toolbar = nullptr;
    RECT radio{}, edit{}, type{}, ok{}, client{}, childRect{};
    std::string okText;
    bool helpVisible = true, childIsChild = false;
    Steps({
        [&](HWND d) {
            dialog = d;
            childIsChild = GetWindowLongA(g_hook.child, GWL_STYLE) & WS_CHILD;
            toolbar = FindWindowExA(d, nullptr, "ToolbarWindow32", nullptr);
            // All rectangles are taken relative to the common dialog, so that controls of the
            // child and of the parent can be compared directly.
            radio = RectIn(GetDlgItem(g_hook.child, 2000), d);
            edit = RectIn(GetDlgItem(d, edt1), d);
            type = RectIn(GetDlgItem(d, cmb1), d);
            ok = RectIn(GetDlgItem(d, IDOK), d);
            childRect = RectIn(g_hook.child, d);
            GetClientRect(d, &client);
            SendMessageA(d, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Grab"));
            okText = Text(GetDlgItem(d, IDOK));
            SendMessageA(d, CDM_HIDECONTROL, cmb1, 0);
            // Holds the visibility of cmb1 right after it was hidden. The control is shown again
            // below, because later steps need it to take the focus and the Down key.
            helpVisible = IsWindowVisible(GetDlgItem(d, cmb1));
            SendMessageA(d, CDM_HIDECONTROL, 0, 0);
            ShowWindow(GetDlgItem(d, cmb1), SW_SHOW);
        },
        [](HWND d) {
            // With TRUE as the last argument, the first is the handle of the control to focus, not
            // a direction.
            SendMessageA(d, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(d, cmb1)), TRUE);
        },
        [](HWND) { Key(VK_DOWN); },  // the second file type
        [](HWND d) { Type(d, "shot"); },
        [](HWND) { Key(VK_RETURN); },  // refused by the hook
        [](HWND) { Key(VK_RETURN); },
    });
    ASSERT_TRUE(GetSaveFileNameA(&ofn_));
    // No extension is added, since lpstrDefExt is null here, even though the *.txt type is
    // selected.
    EXPECT_STREQ(file_, "C:\\Media\\shot");
    EXPECT_EQ(ofn_.nFilterIndex, 2u);
    // The hook: its dialog is a child of the common dialog, which holds the standard controls.
    EXPECT_EQ(g_hook.parent, dialog);
    // The hook receives the address of the caller's own record, not of a copy.
    EXPECT_EQ(g_hook.initParam, reinterpret_cast<LPARAM>(&ofn_));
    EXPECT_NE(toolbar, nullptr);
    EXPECT_TRUE(childIsChild);
    EXPECT_EQ(okText, "Grab");
    EXPECT_FALSE(helpVisible);
    // The template's controls lie below the standard ones; the child covers the client area.
    EXPECT_GE(radio.top, edit.bottom);
    EXPECT_GE(radio.top, type.bottom);
    EXPECT_GE(radio.top, ok.bottom);
    EXPECT_EQ(childRect.left, 0);
    EXPECT_EQ(childRect.top, 0);
    EXPECT_EQ(childRect.right, client.right);
    EXPECT_EQ(childRect.bottom, client.bottom);
    EXPECT_LE(radio.bottom, client.bottom);
    // The exact sequence: opening gives the first two, the Down key the type change, and each of
    // the two Returns its own CDN_FILEOK.
    EXPECT_EQ(g_hook.notes, (std::vector<UINT>{CDN_INITDONE, CDN_FOLDERCHANGE, CDN_TYPECHANGE,
                                               CDN_FILEOK, CDN_FILEOK}));
    EXPECT_EQ(g_hook.pathAtFileOk, "C:\\Media\\shot");
}

TEST_F(FileDialogTest, Stc32PlacesTheStandardControlsAndMovesTheRestAside) {
    g_hook = HookLog{};
    ofn_.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn_.lpTemplateName = MAKEINTRESOURCEA(1392);
    ofn_.lpfnHook = ChildHook;
    RECT preview{}, ok{}, stc{};
    Steps({[&](HWND d) {
        preview = RectIn(GetDlgItem(g_hook.child, 2001), d);
        ok = RectIn(GetDlgItem(d, IDOK), d);
        stc = RectIn(GetDlgItem(g_hook.child, stc32), d);
    }});
    EXPECT_FALSE(GetOpenFileNameA(&ofn_));  // Open with no name does nothing: cancelled at last
    // The preview control of the template has to start to the right of the Open button, clear of
    // the standard controls.
    EXPECT_GE(preview.left, ok.right);
    EXPECT_GE(stc.right, ok.right);  // stc32 grew to hold the standard controls
}

TEST_F(FileDialogTest, ExplorerHookWithoutTemplateGetsAnEmptyChild) {
    g_hook = HookLog{};
    ofn_.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn_.lpfnHook = ChildHook;
    plat::dialogs::PushFileAnswer("clip1.avi");
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    // Without a template there is still a child window, and the hook still gets its set-up message
    // and notifications.
    ASSERT_NE(g_hook.child, nullptr);
    EXPECT_EQ(g_hook.notes.front(), CDN_INITDONE);
    EXPECT_EQ(g_hook.notes.back(), CDN_FILEOK);
}

TEST_F(FileDialogTest, ErrorsComeBackThroughTheExtendedError) {
    // Each case alters a copy, so one bad field does not leak into the next. The copies still
    // share file_ and title_ through their pointers.
    OPENFILENAMEA bad = ofn_;
    bad.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));

    OPENFILENAMEA old = ofn_;
    old.lStructSize = OPENFILENAME_SIZE_VERSION_400;  // the older, shorter record is fine
    plat::dialogs::PushFileAnswer("clip1.avi");
    EXPECT_TRUE(GetOpenFileNameA(&old));

    bad = ofn_;
    // The flag promises a hook while lpfnHook is still null.
    bad.Flags |= OFN_ENABLEHOOK;
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));

    bad = ofn_;
    bad.Flags |= OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    // A valid hook is supplied, so that the missing template is the only thing left to fail on.
    bad.lpfnHook = ChildHook;
    bad.lpTemplateName = MAKEINTRESOURCEA(999);
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));

    // Too small a buffer: the size the path needs in its first two bytes.
    char small[8] = {};
    bad = ofn_;
    bad.lpstrFile = small;
    bad.nMaxFile = sizeof small;
    plat::dialogs::PushFileAnswer("clip1.avi");
    EXPECT_FALSE(GetOpenFileNameA(&bad));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD need;
    // Copied bytewise, because a char array need not be aligned for a WORD.
    std::memcpy(&need, small, 2);
    // The path has 18 characters, so with its terminator the reported size is 19, against the 8
    // bytes offered.
    EXPECT_EQ(need, std::strlen("C:\\Media\\clip1.avi") + 1);
}

TEST_F(FileDialogTest, TheCurrentFolderFollowsTheChoiceUnlessTold) {
    // Starts away from Media, so that a kept folder and a changed one look different in the
    // checks.
    SetCurrentDirectoryA("C:\\");
    ofn_.Flags |= OFN_NOCHANGEDIR;
    plat::dialogs::PushFileAnswer("Sub\\deep.avi");
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_STREQ(cwd, "C:\\");
    ofn_.Flags &= ~OFN_NOCHANGEDIR;
    // The first call left "C:\Media\Sub\deep.avi" here. As a proposed path it would open the
    // dialog in Sub, and the relative answer below would then point to Sub\Sub\deep.avi.
    file_[0] = 0;
    plat::dialogs::PushFileAnswer("Sub\\deep.avi");
    ASSERT_TRUE(GetOpenFileNameA(&ofn_));
    GetCurrentDirectoryA(sizeof cwd, cwd);
    EXPECT_STREQ(cwd, "C:\\Media\\Sub");
}

}  // namespace
