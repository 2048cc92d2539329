// TARSO_DOC: the base of every title designer document (title, style, presets, macro text). It
// owns the common header that opens every document file and every memory copy of a document
// (undo records, clipboard data, the editor link), the picture table written after the body, the
// save path (SaveToFile) and the memory-copy path (WriteArchive), the reports of load and save
// failures, the pools of K objects an archive operation uses, and the document's window title,
// number, modified mark and closing rules.
#pragma once
#include <afxcmd.h>
#include <afxdoc.h>
#include <afxgeom.h>

#include <cstdint>
#include <vector>

#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "render/CANVAS.h"
#include "render/RASTER.h"
#include "scene/CHANGED_OBJECTS.h"
#include "scene/MISSING_OBJECTS.h"

class DOC_TEMPLATE;

class TARSO_DOC : public CDocument {
    DECLARE_SERIAL(TARSO_DOC)
public:
    TARSO_DOC();
    ~TARSO_DOC() override;

    // ---- the framework's document operations ----
    // The common header: each kind's Serialize calls it first, then handles its body.
    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    // Stores the flag only (SetModified also retitles).
    void SetModifiedFlag(BOOL modified = TRUE) override;
    // Resets the document to a new one; the thumbnail offset and the scale stay.
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    // Documents are never read whole from files: TRUE without reading.
    BOOL OnOpenDocument(LPCTSTR path) override;
    // The framework's save path is never used: FALSE (saving goes through SaveToFile).
    BOOL OnSaveDocument(LPCTSTR path) override;
    void OnCloseDocument() override;
    // "File '%s': %s" for the program's own exceptions, "Trying to save too many objects." for
    // an archive that ran out of object numbers while saving, else the framework's report.
    void ReportSaveLoadException(LPCTSTR path, CException* e, BOOL saving, UINT prompt) override;
    BOOL CanCloseFrame(CFrameWnd* frame) override;
    BOOL SaveModified() override;
    BOOL DoSave(LPCTSTR path, BOOL replace = TRUE) override;

    // ---- clipboard (the document kind decides what it moves) ----
    virtual BOOL CanCopy(int format);
    virtual BOOL CanPaste(int format);
    virtual BOOL CopyToArchive(int format, BOOL cut, CArchive& ar, CString& text);
    virtual BOOL PasteFromArchive(int format, CArchive& ar);
    virtual BOOL PasteText(const char* text);
    virtual void OnUpdateEditCopy(CCmdUI* cmd);
    virtual void OnEditCopy();
    virtual void OnUpdateEditCut(CCmdUI* cmd);
    virtual void OnEditCut();
    virtual void OnUpdateEditPaste(CCmdUI* cmd);
    virtual void OnEditPaste();
    // The first format of the clipboard's table the document can copy, else 0.
    virtual int GetCopyFormat();
    virtual int QueryCopyFormat();
    // The first format of the table present on the clipboard that the document can paste.
    virtual int GetPasteFormat(BOOL textGiven);

    // ---- files, pictures and rasters ----
    // Saves header, body and pictures (an empty path: the document's own). The file is written
    // beside the target and put in its place only when it was written whole, so a failed save
    // keeps the old file, the path and the modified flag.
    virtual BOOL SaveToFile(const char* path, BOOL quiet);
    // Canvas back to the application's, scale 1.0, both pools emptied.
    virtual void ResetScale();
    // Appends the thumbnail and the pictures after the body and patches the header's offsets.
    virtual void WritePictures(CFile* file);
    virtual KPTR<PIXARR> MakeThumbnail();
    virtual int GetPictureCount();
    virtual KPTR<PIXARR> MakePicture(int index);
    virtual int UpdateViews(int hint);
    virtual void SetRaster(const RASTER& raster, int flag);

    // ---- titles, numbering and the modified mark ----
    virtual void OnFileNew();
    virtual void SetFileName(const char* path);
    virtual void SetModified(BOOL modified);
    virtual void UpdateTitle();
    virtual void GetDisplayName(CString& text);
    virtual void GetDefaultName(CString& text);
    virtual void GetNewDocTitle(CString& text);
    virtual void OnTitleChanged(int arg);
    virtual CRect GetFrameRect();
    virtual void GetOpenFilter(CString& text);
    virtual void GetExportFilter(CString& text);
    virtual void GetAutoTitle(CString& text);
    virtual BOOL CanSave();
    virtual void OnHostSave();
    virtual void OnHostSaveAs();
    // Whether the document still wants idle time (rendering left to do).
    virtual BOOL NeedsIdle();
    virtual int DoIdle();

    // Writes an object (null: the document) into a file or memory file through an archive bound
    // to this document. A memory file without object sharing that runs out of object numbers is
    // emptied and written once more with sharing on. A failure is reported; FALSE.
    BOOL WriteArchive(CFile* file, CObject* object = nullptr);
    // Only the header of a file (a non-empty path replaces the path name); FALSE on any failure,
    // nothing reported.
    BOOL ReadHeader(const char* path);
    // A stored picture of the document's own file, or none (a failure is reported).
    KPTR<PIXARR> ReadThumbnail();
    KPTR<PIXARR> ReadStoredPicture(int index);
    // One picture offset, 0 (the thumbnail offset stays).
    void ResetOffsetTable();
    // The type; a title document is -6 (program) when its number is 1 or less, else -5 (preview).
    int GetDocType() const;
    static int GetDocType(const TARSO_DOC* doc) { return doc ? doc->GetDocType() : -1; }
    void SetChannelNumber(int number) { m_number = number; }
    // 1 raises a pending 0 to 1, 2 raises anything below 3 to 2; 0 and 3 are stored as they are.
    void SetRedrawLevel(int level);
    // Every change asks for a redraw and is counted here: a count that stayed the same means the
    // document was not changed in between (a redraw asked without a change counts too).
    uint64_t GetChangeCount() const { return m_changeCount; }
    void NoteChange() { ++m_changeCount; }

    // Keeps numbers 1, 2, ... among the documents of the same type and channel: a closing one
    // gives its number up, an opening one takes the wanted number (0: after the highest).
    void Renumber(BOOL closing, int wanted);
    CView* GetFirstView() const;
    // The active view, else the first view.
    CView* GetView() const;
    CFrameWnd* GetFrame() const;
    BOOL ActivateFrame();
    DOC_TEMPLATE* GetDocTemplate() const;
    // The document's template, else the one registered for its type.
    DOC_TEMPLATE* GetTypeTemplate() const;
    // Remembers the view; with one, notes the document as active and brings the view up.
    void SetActiveView(CView* view);

    // The first member of the shared pool that IsEqual the object, moved to the front; else the
    // object itself, added at the front (with a reference). A null document answers the object.
    static KOBJ* ShareObject(TARSO_DOC* doc, KOBJ* object);
    // Adds the object, with a reference, to the kept pool; a null document does nothing.
    static void KeepObject(TARSO_DOC* doc, KOBJ* object);
    static MISSING_OBJECTS* GetMissingObjects(TARSO_DOC* doc) { return doc ? &doc->m_missingObjects : nullptr; }
    static CHANGED_OBJECTS* GetChangedObjects(TARSO_DOC* doc) { return doc ? &doc->m_changedObjects : nullptr; }

    // Command-update handlers the kinds' message maps share.
    afx_msg void OnUpdateEnable(CCmdUI* cmd);
    afx_msg void OnUpdateDisable(CCmdUI* cmd);

    int m_docType;            // 1 title, 2 macro text, 3 style, 6 presets; -1 until set
    CString m_version;        // version text of the writer
    int m_build;              // build number of the writer; 0 marks a legacy file
    CString m_headerText;
    int m_channel;            // 0 channel A, 1 channel B
    int m_number;             // among open documents of the same type and channel
    RASTER m_raster;          // the raster the document was made for
    RASTER m_renderRaster;    // the raster it is being rendered for
    CANVAS m_canvas;
    // Application canvas width over the document's canvas width; objects kept in canvas units
    // rescale by it as they load.
    double m_storedScale = 1.0;
    int32_t m_thumbnailOffset = 0;
    std::vector<uint32_t> m_pictureOffsets;  // always at least one entry
    int32_t m_tablePosition = 0;             // while a file is written: the thumbnail word's place
    int m_capSize = 0;
    CView* m_activeView = nullptr;
    int m_renderingFinished;
    KOBLIST m_sharedObjects;
    KOBLIST m_keptObjects;
    CString m_savingPath;     // the path SaveToFile writes, empty otherwise
    // Non-zero while the document is saved or loaded without the user: loaders ask nothing then.
    int m_quiet = 0;
    // Non-zero: text fields keep their fonts' style-file names when they are stored and loaded.
    int m_keepNames = 0;
    MISSING_OBJECTS m_missingObjects;
    CHANGED_OBJECTS m_changedObjects;
    int m_redrawLevel;

protected:
    uint64_t m_changeCount = 0;

    // What the common header of a load changes (text, rasters, canvas, picture table, and for a
    // memory copy the path and modified mark), put back when the guard goes unless the load was
    // kept: a body that cannot be read leaves the document as it was.
    class HeaderGuard {
    public:
        explicit HeaderGuard(TARSO_DOC& doc);
        ~HeaderGuard();
        HeaderGuard(const HeaderGuard&) = delete;
        HeaderGuard& operator=(const HeaderGuard&) = delete;
        void Keep() { m_doc = nullptr; }

    private:
        TARSO_DOC* m_doc;
        CString m_version;
        int m_build;
        CString m_headerText;
        RASTER m_raster, m_renderRaster;
        CANVAS m_canvas;
        double m_storedScale;
        int32_t m_thumbnailOffset;
        std::vector<uint32_t> m_pictureOffsets;
        int m_capSize;
        CString m_pathName;
        BOOL m_modified;
    };

    DECLARE_MESSAGE_MAP()

private:
    // The name of the expected kind for load errors.
    CString KindName() const;
    // The class a header of this document names.
    CRuntimeClass* DocumentClass() const;
    void StoreHeader(CArchive& ar);
    void LoadHeader(CArchive& ar);
    KPTR<PIXARR> ReadPictureAt(uint32_t offset);
};

// The views of a document in the framework's order; a null document has none.
class VIEW_ITERATOR {
public:
    explicit VIEW_ITERATOR(const TARSO_DOC* doc);
    CView* Next();

private:
    const TARSO_DOC* m_doc;
    POSITION m_position;
};

// Runs the work on an archive bound to the document over the file (the documents' 512-byte
// buffer), closed afterwards; an exception aborts the archive and goes on to the caller.
template <class Work>
void ThroughDocArchive(CDocument* doc, CFile* file, UINT mode, Work work);

// A file error handed to the current document's load or save report ("File '%s': %s"); false,
// nothing shown, when no document is current.
BOOL ReportDocException(LPCTSTR path, CException* error, BOOL saving, UINT defaultId);

// The program's version text (string 2449 of the language library), loaded once and kept.
const CString& GetVersionText();

template <class Work>
void ThroughDocArchive(CDocument* doc, CFile* file, UINT mode, Work work) {
    ARCHIVE ar(doc, file, mode, 512);
    try {
        work(static_cast<CArchive&>(ar));
        ar.Close();
    } catch (...) {
        ar.Abort();
        throw;
    }
}
