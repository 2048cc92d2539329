// TARSO_DOC: the base of every title designer document. What is here so far: the header values
// the archives read (type, version text, build number, channel, number) and the two pools of K
// objects that an archive operation uses: shared objects (equal shareable objects stored once)
// and kept objects (alive until the operation ends). The common header, saving and the document
// kinds' operations come with the documents themselves.
#pragma once
#include <afxdoc.h>
#include "lang/KOBLIST.h"
#include "scene/CHANGED_OBJECTS.h"
#include "scene/MISSING_OBJECTS.h"

class TARSO_DOC : public CDocument {
    DECLARE_SERIAL(TARSO_DOC)
public:
    TARSO_DOC();
    ~TARSO_DOC() override;

    // The first member of the shared pool that IsEqual the object, moved to the front; else the
    // object itself, added at the front (with a reference). A null document answers the object.
    static KOBJ* ShareObject(TARSO_DOC* doc, KOBJ* object);
    // Adds the object, with a reference, to the kept pool; a null document does nothing.
    static void KeepObject(TARSO_DOC* doc, KOBJ* object);

    // The load report (emptied with the contents) and the save report.
    static MISSING_OBJECTS* GetMissingObjects(TARSO_DOC* doc) { return doc ? &doc->m_missingObjects : nullptr; }
    static CHANGED_OBJECTS* GetChangedObjects(TARSO_DOC* doc) { return doc ? &doc->m_changedObjects : nullptr; }

    // Empties both pools and the load report, then the framework's contents.
    void DeleteContents() override;

    // The type, except that a graphic document (1) answers -5 (program) on a channel above 1,
    // else -6 (preview).
    static int GetDocType(const TARSO_DOC* doc);
    // Stores the document through an archive with a 512-byte buffer on the file.
    static void WriteArchive(TARSO_DOC* doc, CFile* file, int options);
    // 3: redraw everything (kept until cleared).
    static void SetRedrawLevel(TARSO_DOC* doc, int level);
    // Whether the document still wants idle time (rendering left to do); the base never does.
    virtual BOOL NeedsIdle() { return FALSE; }

    int m_docType;            // 1 title, 2 macro text, 3 style, 6 presets; -1 until set
    CString m_version;        // version text of the writer
    int m_build;              // build number of the writer; 0 marks a legacy file
    int m_channel;
    int m_number;
    int m_renderingFinished;  // 1 from construction
    int m_mode;               // the working mode the document belongs to
    int m_redrawLevel;
    // The canvas scale the document's objects were stored at, relative to the current one;
    // objects kept in canvas units rescale by it as they load.
    double m_storedScale = 1.0;
    KOBLIST m_sharedObjects;
    KOBLIST m_keptObjects;
    // Set while the document is saved or loaded without the user: loaders ask nothing then.
    int m_quiet = 0;
    MISSING_OBJECTS m_missingObjects;
    CHANGED_OBJECTS m_changedObjects;
};
