/*
 * Answers questions about the machine and its user, places a window beside another window's
 * caption button, and gives K programs the parts of a file name. Most queries fill the caller's
 * string, and those that can report failure answer 1 or 0. When the Windows folder or computer
 * name cannot be read, the system's error text goes through the language library's message to the
 * status display. The error code must be fetched before other system calls replace it. Placement
 * works from the other window's style bits and the system metrics.
 */
#include "lang/KSystem.h"

#include <afxapp.h>
#include <vector>
#include <windows.h>

#include "app/INSYNC.h"
#include "app/TarsoStatus.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPaths.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"

void format_last_error(CString& result) {
    char text[80];
    text[0] = 0;
    // Read before FormatMessageA, which can set an error code of its own.
    DWORD error = GetLastError();
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error,
                        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr))
        text[0] = 0;
    text[sizeof text - 1] = 0;
    result = text;
}

// When the value does not fit, the call returns the size it needs, 1024 or more. Such a value is
// answered as empty, the same as an unset one, and not cut short.
void get_env_var(CString& result, const char* name) {
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    if (n == 0 || n >= sizeof value)
        result.Empty();
    else
        result = value;
}

namespace {
// The text of the id is used as a format that takes the system's error text as its one string
// argument.
void ReportQueryFailure(UINT id) {
    CString error;
    format_last_error(error);
    CString message;
    format_string_id(message, id, static_cast<LPCSTR>(error));
    show_status_text(message);
}
}  // namespace

int get_windows_dir(CString& result) {
    char folder[260];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    // A result of at least the buffer size is the length needed, which means the folder was not
    // written.
    if (n == 0 || n >= sizeof folder) {
        ReportQueryFailure(2341);
        result = "unknown";
        return 0;
    }
    result = folder;
    return 1;
}

int get_computer_name(CString& result) {
    // 15 characters, the longest NetBIOS name, and the terminator. The size goes in as the
    // capacity and comes back as the length.
    char name[16];
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) {
        ReportQueryFailure(2342);
        result = "unknown";
        return 0;
    }
    result = name;
    return 1;
}

int get_user_name(CString& result) {
    char name[260];
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size)) {
        result = "unknown";
        return 0;
    }
    result = name;
    return 1;
}

// Asks for a single entry and takes its provider name. The result string is left as it was when
// nothing is found.
int get_network_provider(CString& result) {
    HANDLE enumeration = nullptr;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, nullptr, &enumeration) != NO_ERROR)
        return 0;
    std::vector<unsigned char> buffer(1000);
    DWORD count = 1;
    DWORD size = static_cast<DWORD>(buffer.size());
    int found = 0;
    if (WNetEnumResourceA(enumeration, &count, buffer.data(), &size) == NO_ERROR && count > 0) {
        // The strings of the entry lie inside the buffer too, so the provider name is copied to
        // the result before the buffer goes.
        auto* resource = reinterpret_cast<NETRESOURCEA*>(buffer.data());
        if (resource->lpProvider) {
            result = resource->lpProvider;
            found = 1;
        }
    }
    WNetCloseEnum(enumeration);
    return found;
}

int message_box(const char* text, UINT type, UINT helpId) {
    return AfxMessageBox(text ? text : "", type, helpId);
}

void show_status_text(const char* text) { StatusSetText(text); }

void report_cstring(const char* text) { k_message_text(text); }

namespace {
LONG_PTR StyleOf(HWND window) { return GetWindowLongA(window, GWL_STYLE); }
}  // namespace

int caption_button_width(HWND window) {
    LONG_PTR style = StyleOf(window);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. The whole mask is compared,
    // since a window with just a border would pass a plain test for any bit.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int frame = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME)
                    : (style & WS_BORDER)   ? GetSystemMetrics(SM_CXBORDER)
                                            : 0;
        return GetSystemMetrics(SM_CXSIZE) + frame;
    }
    int width = (style & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
    if (style & WS_THICKFRAME)
        width += GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_DLGFRAME)
        width += GetSystemMetrics(SM_CXBORDER);
    return width;
}

int caption_button_height(HWND window) {
    LONG_PTR style = StyleOf(window);
    if ((style & WS_CAPTION) == WS_CAPTION) {
        int frame = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CYFRAME)
                    : (style & WS_BORDER)   ? GetSystemMetrics(SM_CYBORDER)
                                            : 0;
        return GetSystemMetrics(SM_CYSIZE) + frame;
    }
    int height = (style & WS_BORDER) ? GetSystemMetrics(SM_CYBORDER) : 0;
    if (style & WS_THICKFRAME)
        height += GetSystemMetrics(SM_CYFRAME);
    else if (style & WS_DLGFRAME)
        height += GetSystemMetrics(SM_CYDLGFRAME);
    return height;
}

// Without another window or owner, or when its rectangle cannot be read, the window stays where it
// is.
void place_at_owner_corner(HWND window, HWND other) {
    if (!other)
        other = GetWindow(window, GW_OWNER);
    if (!other)
        return;
    RECT rect;
    if (!GetWindowRect(other, &rect))
        return;
    // With the other window's left edge at 100, a button 30 wide and a frame of 8, the new left
    // edge is 138. The zero width and height are ignored because of SWP_NOSIZE.
    SetWindowPos(window, nullptr, rect.left + caption_button_width(other),
                 rect.top + caption_button_height(other), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int confirm_linked_edit() { return INSYNC::AskEditWhileLinked(GetInsync()); }

BOOL linked_edit_allowed() { return confirm_linked_edit() ? TRUE : FALSE; }

// Each case edits the text in place. A null name counts as empty, an unknown part gives an empty
// string, and the answer is 1 in both cases.
int cmd_filename_util(const char* name, int part) {
    CString text(name ? name : "");
    switch (part) {
    case FILENAME_PATH:
        path_directory(text, TRUE);
        break;
    case FILENAME_DRIVE:
        path_drive(text);
        break;
    case FILENAME_SIMPLE:
        path_name_ext(text);
        break;
    case FILENAME_BASE:
        path_name(text);
        break;
    case FILENAME_EXTENSION:
        path_extension(text);
        break;
    default:
        text.Empty();
        break;
    }
    kval_set_string(text, &kframe_current()->m_result);
    return 1;
}
