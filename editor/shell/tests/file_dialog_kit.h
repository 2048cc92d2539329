// Scripted answers to the file dialogs and the grab dialog, for the tests of the dialogs and of
// the tools that show them.
#pragma once
#include <functional>
#include <utility>

#include <afxwin.h>

#include "plat/Dialogs.h"
#include "shell/TFileDialog.h"

namespace file_dialog_kit {

// Any window below the dialog with the control id.
inline HWND Descendant(HWND dialog, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, NULL};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            Search* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) == s->id && !s->found)
                s->found = child;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Clicks the grab dialog's size choice (0 to 2) as the user would.
inline void ChooseGrabSize(HWND dialog, int size) {
    const int id = TGrabDlg::kFirstSizeId + size;
    HWND radio = Descendant(dialog, id);
    SendMessageA(GetParent(radio), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(radio));
}

// Queues the answer to the next file dialog: the action runs on the shown dialog, then the
// button is pressed.
inline void PushFileDialogAnswer(int button, std::function<void(HWND dialog)> action) {
    plat::dialogs::ScriptedAnswer a;
    a.kind = plat::dialogs::DialogKind::FileDialog;
    a.button = button;
    a.action = std::move(action);
    plat::dialogs::PushAnswer(a);
}

}  // namespace file_dialog_kit
