// System queries, message boxes and window placement helpers of the title designer, the guard of
// edits while a title is linked to the editor, and the body of the K command `filename_util`.
#pragma once
#include <afx.h>

// The system's text for the last error (user's default language, at most 79 characters).
void format_last_error(CString& result);
// The environment variable (at most 1023 characters); empty when it is not set.
void get_env_var(CString& result, const char* name);
// The Windows folder, the computer name, the user name; "unknown" on failure, when the first two
// also show text 2341 or 2342 with the system's message as a status message. 1 on success.
int get_windows_dir(CString& result);
int get_computer_name(CString& result);
int get_user_name(CString& result);
// The provider of the first global network disk resource; 1 when found.
int get_network_provider(CString& result);

// The framework's message box; answers the button.
int message_box(const char* text, UINT type, UINT helpId);
// The text becomes the status message.
void show_status_text(const char* text);
// Reported as a K message (beep, status bar or box).
void report_cstring(const char* text);

// The width and height of a caption button plus the frame, by the window's style; and the move of
// a window to another's top-left corner offset by them (the owner by default).
int caption_button_width(HWND window);
int caption_button_height(HWND window);
void place_at_owner_corner(HWND window, HWND other);

// 1 when there is no link, it is not connected or the user already agreed to edit a linked title;
// else the Yes/No question (Yes is remembered).
int confirm_linked_edit();
BOOL linked_edit_allowed();

// The parts `filename_util` answers.
#define FILENAME_PATH 0
#define FILENAME_DRIVE 1
#define FILENAME_SIMPLE 2
#define FILENAME_BASE 3
#define FILENAME_EXTENSION 4
// Puts the part of the name into the current frame's result as a string.
int cmd_filename_util(const char* name, int part);
