#include "lang/KEDIT_DOC.h"

#include <afxapp.h>
#include <afxdoc.h>

#include "scene/MacroRecording.h"

IMPLEMENT_SERIAL(KEDIT_DOC, TARSO_DOC, 0)

KEDIT_DOC::KEDIT_DOC() { m_docType = 2; }

KEDIT_DOC* get_macro_doc(int) { return nullptr; }

KEDIT_DOC* find_open_macro_doc(const char* path) {
    CWinApp* app = AfxGetApp();
    if (!path || !*path || !app || !app->m_pDocManager)
        return nullptr;
    CDocManager* manager = app->m_pDocManager;
    for (POSITION t = manager->GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* docTemplate = manager->GetNextDocTemplate(t);
        for (POSITION d = docTemplate->GetFirstDocPosition(); d;) {
            auto* doc = dynamic_cast<KEDIT_DOC*>(docTemplate->GetNextDoc(d));
            if (doc && doc->GetPathName().CompareNoCase(path) == 0)
                return doc;
        }
    }
    return nullptr;
}

namespace {
BOOL g_recording = FALSE;
void (*g_sink)(const char*) = nullptr;
}  // namespace

BOOL macro_recorder_on() { return g_recording; }

void set_macro_recorder(BOOL on, void (*sink)(const char* text)) {
    g_recording = on;
    g_sink = sink;
}

void RecordCommandText(const char* text, BOOL whenRecording, BOOL) {
    if (!text || !*text)
        return;
    // Held back, or run by a macro, it is not the user's to record.
    if (whenRecording && !IsRecording())
        return;
    if (g_sink)
        g_sink(text);
}

void RecordText(const char* text) {
    if (g_sink && text && *text)
        g_sink(text);
}
