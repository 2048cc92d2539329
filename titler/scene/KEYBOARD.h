// KEYBOARD: the application's keyboard: the system's active layout, the modifier keys, and the
// key handler that follows a file name being typed. The application makes it at start-up and
// deletes it at exit; nothing enables it yet, so the handler's name tracking stays idle.
#pragma once
#include <afx.h>

class KEY_HANDLER;
class KPARAM;
class KVAL;

class KEYBOARD {
public:
    // The active layout's identifier, mode "00", disabled, a new key handler.
    KEYBOARD();
    ~KEYBOARD();
    KEYBOARD(const KEYBOARD&) = delete;
    KEYBOARD& operator=(const KEYBOARD&) = delete;

    // A notification from the language (207, 137) and the graphic view (210, 211); nothing here.
    void OnKey(int code, int value) {}
    // The handler's name changed to this file name and extension; nothing here.
    void OnNameChanged(const CString& nameExt) {}

    BOOL IsEnabled() const { return m_enabled != 0; }
    KEY_HANDLER* GetHandler() const { return m_handler; }

    int32_t m_enabled = 0;
    CString m_layoutName;  // eight hexadecimal digits
    CString m_mode = "00";
    int32_t m_reserved = 0;

private:
    KEY_HANDLER* m_handler;
};

// The application's keyboard and its handler; null while there is none.
KEYBOARD* GetKeyboard();
KEY_HANDLER* GetKeyHandler();
// Start-up makes the keyboard, exit deletes it.
void CreateKeyboard();
void DestroyKeyboard();

// The identifier of the system's active keyboard layout ("00000409").
CString GetActiveKeyboardLayoutName();
// Every layout name is accepted, so fonts keep the layout they were stored with.
int IsKeyboardLayoutValid(const char* layoutName);
// The language of a layout: "Arabic" for 00000C01 and "Hebrew" for 0000040D unless the user's
// locale is that language already; otherwise the layout's text from the registry (a system of
// major version 4) or from LAYOUT.INF. Empty when nothing names it, or when the name is not
// eight hexadecimal digits.
CString GetKeyboardLanguageName(const char* layoutName);

// The modifier keys and other virtual keys, true while the key is down.
BOOL IsKeyDown(int virtualKey);
BOOL IsShiftDown();
BOOL IsControlDown();
BOOL IsAltDown();

// The keyboard parameter of the font command: its default is the keyboard's layout, and any text
// is accepted (a value that is not text is the language's "String required").
int keyboard_param_default(KVAL* value, KPARAM* parameter);
int keyboard_param_check(KVAL* value, KPARAM* parameter);
void register_keyboard_params();
