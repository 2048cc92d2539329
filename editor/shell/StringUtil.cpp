/*
 * Free functions for text that keep no state of their own. Resource strings come from the resource
 * libraries when there are any, else from MFC's own lookup; the others format or change a CString
 * that the caller passes in.
 */
#include "shell/StringUtil.h"

#include <windows.h>

#include <cstring>

#include "shell/MessageBoxes.h"
#include "shell/ResourceLibraries.h"
#include "shell/ZandorApp.h"

CString LoadResString(UINT id) {
    if (ResourceLibraries* pLibraries = GetResourceLibraries())
        return pLibraries->LoadString(id);
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    return text;
}

void SerializeString(CString& text, CArchive& ar) {
    if (ar.IsLoading())
        ar >> text;
    else
        ar << text;
}

// When the system has no text for the code, n is 0 and out becomes empty.
void GetLastErrorText(CString& out) {
    char buffer[100];
    buffer[0] = '\0';
    DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                            GetLastError(), LANG_USER_DEFAULT, buffer, sizeof(buffer), NULL);
    if (n >= sizeof(buffer))
        n = sizeof(buffer) - 1;
    buffer[n] = '\0';
    out = buffer;
}

int ShowTextMessage(CString text, UINT style) {
    return ShowMessageBox(text, CString(), style, NULL);
}

// 1830 frames at 30 per second give 00:01:01:00, or 1:01:00 without keepLeading; 0 frames shrink
// to a single 0. A rate of 0 or less counts as 30.
void FormatFrameTimecode(CString& out, int frames, int keepLeading, int framesPerSecond) {
    if (framesPerSecond <= 0)
        framesPerSecond = 30;
    int seconds = frames / framesPerSecond;
    out.Format("%02d:%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60,
               frames % framesPerSecond);
    if (!keepLeading) {
        int cut = 0;
        while (cut < out.GetLength() - 1 && (out[cut] == '0' || out[cut] == ':'))
            cut++;
        out = out.Mid(cut);
    }
}

BOOL ReplaceChars(CString& text, const char* from, const char* to) {
    if (!from || !to)
        return FALSE;
    size_t nTo = strlen(to);
    BOOL bReplaced = FALSE;
    for (int i = 0; i < text.GetLength(); i++) {
        const char* hit = strchr(from, text[i]);
        // strchr also finds the closing zero of from, so a zero character in the text is passed
        // over.
        if (!hit || text[i] == '\0')
            continue;
        // With from "/:" and to "-", the text "a/b:c" becomes "a-b:c", as the colon has no
        // partner.
        size_t index = static_cast<size_t>(hit - from);
        if (index >= nTo)
            continue;  // no substitute given for it
        text.SetAt(i, to[index]);
        bReplaced = TRUE;
    }
    return bReplaced;
}

BOOL ReplaceAll(CString& text, CString find, CString replace) {
    if (find.IsEmpty())
        return FALSE;
    BOOL bReplaced = FALSE;
    if (replace.Find(find) >= 0) {
        // Restarting would never end: one pass from left to right instead.
        CString result;
        int start = 0;
        for (int hit; (hit = text.Find(find, start)) >= 0; start = hit + find.GetLength()) {
            result += text.Mid(start, hit - start);
            result += replace;
            bReplaced = TRUE;
        }
        if (bReplaced)
            text = result + text.Mid(start);
        return bReplaced;
    }
    // Searches from the start each time, so matches formed by a replacement go too: replacing two
    // spaces by one turns four spaces into one.
    for (int hit; (hit = text.Find(find)) >= 0;) {
        text = text.Left(hit) + replace + text.Mid(hit + find.GetLength());
        bReplaced = TRUE;
    }
    return bReplaced;
}
