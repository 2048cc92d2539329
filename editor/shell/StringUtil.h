// Small string helpers used all over the editor: texts by id, stored strings, the last system
// error, plain messages, frame counts as text and character replacement.
#pragma once
#include <afx.h>

// The string with that id from the loaded resource libraries; empty when missing.
CString LoadResString(UINT id);
// Reads the string when the archive loads, else writes it.
void SerializeString(CString& text, CArchive& ar);
// The system's text for the calling thread's last error (at most 99 characters).
void GetLastErrorText(CString& out);
// The skinned message box with the application title over the main window; the button pressed.
int ShowTextMessage(CString text, UINT style);
// "HH:MM:SS:FF"; without keepLeading the leading zeros and colons go, all but the last character.
void FormatFrameTimecode(CString& out, int frames, int keepLeading, int framesPerSecond);
// Every character of text found in from becomes the character at the same place in to.
BOOL ReplaceChars(CString& text, const char* from, const char* to);
// Replaces find by replace until none is left; TRUE when something was replaced.
BOOL ReplaceAll(CString& text, CString find, CString replace);
