/*
 * Owns the application's single KEYBOARD object and answers questions about the system's keyboard
 * layout and key states. The layout identifier is read when the object is made and later serves as
 * the default of the font command's keyboard parameter. Turning an identifier into a language name
 * is separate from the object: it checks the identifier, tries two fixed cases, then asks the
 * registry or an INF file.
 */
#include "scene/KEYBOARD.h"

#include <windows.h>

#include <cstring>

#include "app/TARSO_APP.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "scene/KEY_HANDLER.h"

// The layout is read once; switching the system layout later does not change m_layoutName.
KEYBOARD::KEYBOARD() : m_layoutName(GetActiveKeyboardLayoutName()), m_handler(new KEY_HANDLER(this)) {}

KEYBOARD::~KEYBOARD() { delete m_handler; }

namespace {
KEYBOARD* g_keyboard = nullptr;

bool IsLayoutIdentifier(const char* name) {
    if (!name || strlen(name) != 8)
        return false;
    for (const char* p = name; *p; p++) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

CString LanguageFromRegistry(const char* layoutName) {
    CString key = "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\";
    key += layoutName;
    HKEY handle = nullptr;
    const LSTATUS opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle);
    if (opened != ERROR_SUCCESS) {
        debug_printf("Error %d opening registry key: HKEY_LOCAL_MACHINE\\%s\n", static_cast<int>(opened),
                     static_cast<LPCSTR>(key));
        return CString();
    }
    char text[256] = {0};
    // One byte is held back because a registry string need not be stored with its terminator; with
    // the zeroed buffer the text ends in any case.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    CString name;
    if (RegQueryValueExA(handle, "Layout Text", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
        text[sizeof text - 1] = 0;
        name = text;
    }
    RegCloseKey(handle);
    // Reading the layout's key must not leave another layout active.
    ActivateKeyboardLayout(GetKeyboardLayout(0), 0);
    return name;
}

CString LanguageFromLayoutInf(const char* layoutName) {
    char directory[MAX_PATH] = {0};
    GetWindowsDirectoryA(directory, MAX_PATH);
    CString path = directory;
    // The Windows directory has a trailing backslash only when it is a drive's root, so one is
    // added just where it is missing.
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += "SYSTEM32\\LAYOUT.INF";
    char text[80] = {0};
    GetPrivateProfileStringA("OptionsTextENG", layoutName, "", text, sizeof text, path);
    return CString(text);
}
}  // namespace

KEYBOARD* GetKeyboard() { return g_keyboard; }

KEY_HANDLER* GetKeyHandler() { return g_keyboard ? g_keyboard->GetHandler() : nullptr; }

void CreateKeyboard() {
    if (!g_keyboard)
        g_keyboard = new KEYBOARD;
}

void DestroyKeyboard() {
    delete g_keyboard;
    // Clearing the pointer makes GetKeyHandler answer null afterwards and lets CreateKeyboard make
    // a new object.
    g_keyboard = nullptr;
}

CString GetActiveKeyboardLayoutName() {
    char name[KL_NAMELENGTH] = {0};
    if (!GetKeyboardLayoutNameA(name))
        return CString();
    name[KL_NAMELENGTH - 1] = 0;
    return CString(name);
}

int IsKeyboardLayoutValid(const char*) { return 1; }

CString GetKeyboardLanguageName(const char* layoutName) {
    // The name comes from documents too; only a layout identifier may become part of a key name.
    if (!IsLayoutIdentifier(layoutName))
        return CString();
    const LCID locale = GetUserDefaultLCID();
    // The locale numbers are the identifiers' own low words in decimal: 0x0C01 is 3073 and 0x040D
    // is 1037. A user with that very locale gets the name from the system's layout list instead.
    if (strcmp(layoutName, "00000C01") == 0 && locale != 3073)
        return "Arabic";
    if (strcmp(layoutName, "0000040D") == 0 && locale != 1037)
        return "Hebrew";
    if (TARSO_APP::GetSystemMajorVersion() == 4)
        return LanguageFromRegistry(layoutName);
    return LanguageFromLayoutInf(layoutName);
}

// GetKeyState returns a signed short whose top bit means down, hence the test for a negative
// value. It reflects the messages this thread has taken from its queue, not the key's state at
// this instant.
BOOL IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }
BOOL IsShiftDown() { return IsKeyDown(VK_SHIFT); }
BOOL IsControlDown() { return IsKeyDown(VK_CONTROL); }
BOOL IsAltDown() { return IsKeyDown(VK_MENU); }

int keyboard_param_default(KVAL* value, KPARAM*) {
    // Before the keyboard is made, or after it is deleted, the system is asked directly.
    kval_set_string(g_keyboard ? g_keyboard->m_layoutName : GetActiveKeyboardLayoutName(), value);
    return 1;
}

int keyboard_param_check(KVAL* value, KPARAM*) {
    kval_string(value);
    return 1;
}

void register_keyboard_params() {
    k_plug_param_routines("font", "keyboard", keyboard_param_check, keyboard_param_default);
}
