// DOC_MANAGER: the application's registry of document templates by document type, and its memory
// of the document types that were active last. Everything that needs "the current style
// document", "the document the user last worked on" or "the program title of channel A" asks it
// by a document type, which may be one of the special types:
//    0 the current type (the type of the document that became active last)
//   -1 no type (DOC_ITERATOR: every type)
//   -2 the last active type other than macro text (2)
//   -3 the last active type other than presets (6, 10 and 12): the clipboard's target
//   -4 the last active type whose template lacks flag bit 4 (a type that can be saved)
//   -5 the preview title of the current channel (number above 1)
//   -6 the program title of the current channel (number 1 or less)
// DOC_ITERATOR walks the open documents with filters for type, number, channel and path.
#pragma once
#include <afx.h>

#include <vector>

#include "lang/CHOICE_DESC.h"

class DOC_TEMPLATE;
class TARSO_DOC;

// Channel filters of the K commands and DOC_ITERATOR.
enum { CHANNEL_A = 0, CHANNEL_B = 1, CHANNEL_ANY = 2, CHANNEL_CURRENT = 3 };

class DOC_MANAGER {
public:
    DOC_MANAGER();
    // Deletes the templates it registered without an application.
    ~DOC_MANAGER();
    DOC_MANAGER(const DOC_MANAGER&) = delete;
    DOC_MANAGER& operator=(const DOC_MANAGER&) = delete;

    // Adds the template to the application's templates and, for a type above 0, to the type's
    // list (the first one is the type's template).
    void RegisterTemplate(DOC_TEMPLATE* docTemplate, int type);
    // 0, -2, -3, -4 resolve to the remembered types, -5 and -6 to 1; none for -1 or a type
    // without templates.
    DOC_TEMPLATE* GetTemplate(int type) const;
    // The first template of each type, in type order.
    DOC_TEMPLATE* FirstTemplate() const;
    DOC_TEMPLATE* NextTemplate(DOC_TEMPLATE* docTemplate) const;
    // A document's view became active: its type is remembered (unless keep) and it becomes its
    // template's cached document.
    void NoteActiveDoc(TARSO_DOC* doc, BOOL keep);
    int ResolveType(int type) const;
    // Every remembered slot holding the type becomes -1.
    void ForgetType(int type);
    // A document that is its template's cached one is forgotten with its type.
    void ForgetDoc(TARSO_DOC* doc);
    // The document of the type; when none, mode 0 gives none, 1 creates a visible one, 2 one
    // whose window does not stay active, 3 a hidden one.
    TARSO_DOC* FindDoc(int type, int mode);
    // FindDoc, then the document's frame is activated (without a document of type -2 to -4, the
    // main frame is).
    TARSO_DOC* ActivateDoc(int type, int mode);
    // A new document through the type's template, recorded for undo as one to close again.
    TARSO_DOC* CreateDoc(int type, int number, int channel, BOOL visible);
    // Open documents of the type in any channel; 0 for -1.
    int CountDocs(int type) const;
    // The template's filter extension (document string 4); empty without one.
    CString GetFilterExt(int type) const;
    // The name resolved against the directory; a name without extension gets the type's filter
    // extension (unless the type is -1). Empty when the name cannot be resolved.
    CString MakeFileName(const char* name, const char* directory, int type) const;
    // The parent of the program's folder, and the base of the typeface folder.
    const CString& GetDirectoryText() const { return m_home; }
    const CString& GetTypefaceBase() const { return m_typefaceBase; }
    // The keyword of the type in the list of all types; empty when it has none.
    CString GetTypeName(int type) const;
    // Fills the three keyword lists from the templates' document strings.
    void BuildTypeKeywords();

    // The last active type, and the last active ones of the special types -2 to -4.
    int m_lastActive = -1;
    int m_lastActiveNotMacro = -1;
    int m_lastActiveNotPresets = -1;
    int m_lastActiveSavable = -1;

private:
    std::vector<DOC_TEMPLATE*> m_templates[21];
    std::vector<DOC_TEMPLATE*> m_owned;  // registered while there was no application
    CString m_home;
    CString m_typefaceBase;
    // The texts the keyword lists point into.
    CString m_names[22];
    CString m_newNames[22];
};

// The application's document manager. The application makes it at start-up; until then (and in
// programs that are not the title designer) one is made on first use.
DOC_MANAGER* GetDocManager();
// Replaces the document manager (the old one is deleted); null makes a fresh one on next use.
void SetDocManager(DOC_MANAGER* manager);

// -5 and -6 are title documents (1); other types stay.
int NormalizeDocType(int type);

// The keyword lists of document types that K parameters take: every type, the types with files,
// and the two channel documents ("program" and "preview").
extern CHOICE_DESC doc_type_keywords[24];
extern CHOICE_DESC file_type_keywords[24];
extern CHOICE_DESC channel_doc_keywords[3];
// The channel filter choices: a, b, current, any.
extern const CHOICE_DESC channel_keywords[5];

class DOC_ITERATOR {
public:
    DOC_ITERATOR(int type, int number, int channel, BOOL single, const char* name);
    // Number 0, any channel, single, the name.
    DOC_ITERATOR(int type, const char* name);
    TARSO_DOC* Next();

private:
    void Start();
    BOOL Matches(TARSO_DOC* doc) const;

    int m_type;
    int m_number;
    int m_channel;
    BOOL m_single;
    CString m_name;
    DOC_TEMPLATE* m_template = nullptr;
    POSITION m_position = nullptr;
    TARSO_DOC* m_cached = nullptr;
    BOOL m_done = FALSE;
};
