// The dialog layer's doors for tests and for the framework: scripted answers for modal dialogs,
// what a modal dialog does when nothing will ever answer it, the record of the dialogs that ran,
// and the modal loop of a dialog made elsewhere.
//
// Every modal dialog of this layer (DialogBox, MessageBox, the file, colour and folder dialogs)
// runs its loop until it ends. Whenever its thread runs out of messages it tries, in this order:
//   1. WM_ENTERIDLE to the owner and the window manager's modal idle hook (plat/User.h), where a
//      test may inject input (a hook that leaves the queue empty lets 2 and 3 act at once);
//   2. the next scripted answer (PushAnswer) whose kind fits the dialog;
//   3. the unanswered policy: Wait for real input (the default while a display is presenting the
//      desktop), or press a button as a user would (the default when headless: Enter, that is
//      the default button).
// A dialog that a pressed button did not end (a validation refused it) is ended with its cancel
// result at the next idle moment, so a headless run never hangs in a dialog.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../windlg.h"

namespace plat::dialogs {

enum class DialogKind { Any, Dialog, MessageBox, FileDialog, ColorDialog, FolderBrowser, FontDialog };

// One answer for the next modal dialog of its kind that runs out of input.
struct ScriptedAnswer {
    DialogKind kind = DialogKind::Any;
    // Run first, on the dialog's thread, with the dialog window: fill fields, inject input ...
    std::function<void(HWND dialog)> action;
    // Then this button is pressed (WM_COMMAND with BN_CLICKED as a click would); 0 presses none
    // (the dialog waits for the next answer).
    int button = IDOK;
    // File dialogs: typed into the file name box before the button is pressed (a name, a
    // relative or a full Windows path); empty leaves the box as it is. Folder browser: the folder
    // selected (a Windows path) before the button.
    std::string path;
    // File dialogs: the file type (1-based filter index) chosen first; 0 keeps it.
    int filterIndex = 0;
    // Colour dialog: the colour made current first, when set.
    bool setColor = false;
    COLORREF color = 0;
};

// Answers are used oldest first; an answer for another kind waits for its dialog.
void PushAnswer(const ScriptedAnswer& answer);
void PushButton(DialogKind kind, int button);  // shorthand
void PushFileAnswer(const std::string& path, int button = IDOK, int filterIndex = 0);
size_t PendingAnswers();
void ClearAnswers();

// What a modal dialog does when its queue is empty and nothing above answered it.
enum class Unanswered {
    Automatic,      // Wait while the display presents the desktop, otherwise DefaultButton
    Wait,           // wait for input
    Cancel,         // Escape: IDCANCEL (a box without Cancel: its only or negative button)
    DefaultButton,  // Enter: the default button (DM_GETDEFID, MB_DEFBUTTONn)
};
void SetUnansweredPolicy(Unanswered policy);
Unanswered UnansweredPolicy();
// Before the policy presses a button, the loop waits this long (real or virtual time, as the
// clock runs) for messages from other threads (a worker that ends a progress dialog). 0 at start.
void SetUnansweredGrace(uint32_t milliseconds);

// Every modal dialog of the layer, in the order they ended.
struct RecordedDialog {
    DialogKind kind = DialogKind::Dialog;
    std::string caption;
    INT_PTR result = 0;
    enum class How { Input, Scripted, Policy, Forced } how = How::Input;
};
std::vector<RecordedDialog> RecordedDialogs();
void ClearRecordedDialogs();

// Back to the start state: no answers, Automatic policy, no grace, no records.
void ResetDialogTesting();

// The modal loop of a dialog made with CreateDialog... (the framework's modal dialogs): disables
// the owner's top-level window, shows the dialog, runs until EndDialog, enables the owner and
// answers EndDialog's result. The dialog is not destroyed. Each message goes to preTranslate when
// given (true: consumed), else to IsDialogMessage for the dialog.
INT_PTR RunModalDialog(HWND dialog, DialogKind kind = DialogKind::Dialog,
                       const std::function<bool(MSG&)>& preTranslate = nullptr);

// For a modal loop of its own: what to do once its queue is dry and the idle hook left nothing.
// Takes the next scripted answer of the kind and applies it through the window, or applies the
// unanswered policy (the first time a button press, the next time nothing more can be done).
enum class IdleAnswer {
    Acted,   // an answer or the policy pressed something: run the queue again
    Wait,    // wait for input
    GiveUp,  // the policy's press came to nothing: end the dialog as cancelled
};
// policyPresses is the loop's own count, 0 at its start.
IdleAnswer AnswerIdleDialog(HWND dialog, DialogKind kind, int* policyPresses);

// The dialog window currently running a modal loop on the calling thread (innermost), or NULL.
HWND CurrentModalDialog();

}  // namespace plat::dialogs
