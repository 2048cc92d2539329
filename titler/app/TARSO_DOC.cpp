/*
 * Reads and writes the common part of a title designer document and gives the defaults its kinds
 * override. A file save runs the header and body through an archive, with zeros in the picture
 * table, then appends the pictures and patches their offsets in at the place StoreHeader noted. A
 * memory copy uses the same header but repeats the current table and adds the path and modified
 * mark. Loading checks the header in local variables before it changes the document, and stored
 * pictures are later fetched one at a time by offset. The shared and kept object pools serve one
 * archive operation and are emptied by ResetScale.
 */
#include "app/TARSO_DOC.h"

#include "app/LAYOUT_LIST.h"

#include <afxapp.h>
#include <afxframe.h>
#include <afxview.h>
#include <afxwin.h>

#include <cmath>
#include <cstring>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/INSYNC.h"
#include "app/PREFERENCE.h"
#include "render/GLYPH_MGR.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_EXCEPTION.h"
#include "app/TARSO_FRAME.h"
#include "app/TarsoSerializeSchema.h"
#include "imaging/PIXARR.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KPaths.h"
#include "lang/KStrings.h"
#include "lang/MEMFILE.h"
#include "render/KGEN_DOC.h"

IMPLEMENT_SERIAL(TARSO_DOC, CDocument, 1)

BEGIN_MESSAGE_MAP(TARSO_DOC, CDocument)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCut)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
// Titles are saved by the host: File Save and Save As go to the editor link.
ON_COMMAND(ID_FILE_SAVE, OnHostSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnHostSaveAs)
END_MESSAGE_MAP()

namespace {

// Read back in two halves, because a legacy file has only a two-byte mark and its next bytes
// already belong to the schema.
const char kMagic[4] = {'v', 'e', 'x', 'a'};
const BYTE kLegacyMagic[2] = {0xC0, 0xDE};

// Picture tables of files this program reads hold far fewer entries; a count above this is taken
// for damage before anything is allocated.
const int32_t kMaxPictures = 10000;

// The prompts of the framework's standard texts.
const UINT kPromptInvalidFileName = 61696;
const UINT kPromptFailedToOpen = 61697;
const UINT kPromptFailedToSave = 61698;

// Thrown by pointer in the MFC manner, so a handler that ends the exception must call Delete on
// it.
[[noreturn]] void Fail(const CString& text) { throw new TARSO_EXCEPTION(text, 0); }

}  // namespace

// The text is fetched on the first call and kept for the run, so the language library must be
// loaded before the first document is constructed.
const CString& GetVersionText() {
    static const CString version = [] {
        CString text;
        load_string(text, 2449);
        return text;
    }();
    return version;
}

// The offset table starts with one zero entry, which means "no picture" and keeps the rule that
// the table is never empty.
TARSO_DOC::TARSO_DOC()
    : m_docType(-1), m_version(GetVersionText()), m_build(3), m_channel(0), m_number(0),
      m_raster(RASTER::Current()), m_renderRaster(RASTER::Current()), m_canvas(CANVAS::Current()),
      m_pictureOffsets(1, 0), m_capSize(GetPreference()->m_capSize ? 1 : 0), m_renderingFinished(1),
      m_redrawLevel(0) {}

// Takes the document out of the channel manager and out of the current K document slot, both of
// which would otherwise keep a pointer to a destroyed object.
TARSO_DOC::~TARSO_DOC() {
    GetChannelManager()->ForgetDoc(this);
    if (static_cast<TARSO_DOC*>(FindCurrentKgenDoc()) == this)
        SetCurrentKgenDoc(nullptr);
}

// ---- the common header ---------------------------------------------------------------------------

DOC_TEMPLATE* TARSO_DOC::GetDocTemplate() const { return dynamic_cast<DOC_TEMPLATE*>(m_pDocTemplate); }

// A document living without a frame may have no template of its own; it is then looked up by
// m_docType, which the kind must have set by that time.
DOC_TEMPLATE* TARSO_DOC::GetTypeTemplate() const {
    if (DOC_TEMPLATE* own = GetDocTemplate())
        return own;
    return GetDocManager()->GetTemplate(m_docType);
}

// StoreHeader writes this class and LoadHeader demands the same one, so both directions must go on
// asking here.
CRuntimeClass* TARSO_DOC::DocumentClass() const {
    DOC_TEMPLATE* docTemplate = GetTypeTemplate();
    return docTemplate && docTemplate->m_pDocClass ? docTemplate->m_pDocClass : GetRuntimeClass();
}

CString TARSO_DOC::KindName() const {
    if (DOC_TEMPLATE* docTemplate = GetTypeTemplate())
        return docTemplate->GetDocName();
    if (LPCTSTR name = AfxGetAppName())
        return name;
    CString name;
    load_string(name, 2446);
    return name;
}

void TARSO_DOC::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        StoreHeader(ar);
    else
        LoadHeader(ar);
}

// The order of fields is the file format, and LoadHeader must read it in step. The count is there
// only from schema 2, the flags only in schema 3, and the path and modified byte only in a memory
// copy.
void TARSO_DOC::StoreHeader(CArchive& ar) {
    ar.Write(kMagic, 4);
    m_capSize = GetPreference()->m_capSize ? 1 : 0;
    const int32_t flags = m_capSize;
    const BOOL fullSave = ARCHIVE::IsFullSave(ar);
    // A full save asks the kind how many pictures it is going to write; a memory copy has no
    // pictures of its own and repeats the table the document holds.
    int32_t count = fullSave ? GetPictureCount() : static_cast<int32_t>(m_pictureOffsets.size());
    // Picks the lowest schema that can hold the data. With the flag off, one picture gives 1 and
    // four pictures give 2; with the flag on it is 3 whatever the count, and the count is then
    // written too.
    const int schema = flags == 1 ? 3 : count > 1 ? 2 : 1;
    TarsoSerializeSchema(ar, this, schema);
    DocumentClass()->Store(ar);
    m_version = GetVersionText();
    m_build = 3;
    ar << m_version << static_cast<int32_t>(m_build);
    ar << static_cast<int32_t>(m_raster.Width()) << static_cast<int32_t>(m_raster.Height()) << m_raster.aspect;
    ar << CANVAS::Current().Width();
    ar << m_headerText;
    // The table has at least one slot, also for a document without pictures, since a reader of
    // schema 1 takes the count to be one.
    if (count <= 0)
        count = 1;
    if (schema >= 2)
        ar << count;
    // The archive buffers its output, so the file position is true only after a flush. Without it
    // m_tablePosition would point too early and WritePictures would overwrite other header fields.
    ar.Flush();
    m_tablePosition = static_cast<int32_t>(ar.GetFile()->GetPosition());
    // The offsets are unknown until the body is written, so zeros hold their places; old offsets
    // would point into the former file.
    if (fullSave) {
        m_thumbnailOffset = 0;
        m_pictureOffsets.assign(static_cast<size_t>(count), 0);
    }
    ar << m_thumbnailOffset;
    for (int32_t i = 0; i < count; i++)
        ar << static_cast<uint32_t>(static_cast<size_t>(i) < m_pictureOffsets.size() ? m_pictureOffsets[i] : 0);
    if (schema == 3)
        ar << flags;
    // A memory copy must restore the document's identity along with its contents; a file gets both
    // from the way it is opened or saved.
    if (!fullSave)
        ar << m_strPathName << static_cast<BYTE>(IsModified() ? 1 : 0);
}

// Fields are read into locals and checked first; the rasters, canvas and table change only after
// the last check has passed.
void TARSO_DOC::LoadHeader(CArchive& ar) {
    const CString notThisKind = "Not a " + KindName() + " document";
    // What the header changes comes back when it cannot be read whole.
    const CString oldVersion = m_version;
    const int oldBuild = m_build;
    try {
        BYTE magic[4] = {0, 0, 0, 0};
        if (ar.Read(magic, 2) != 2)
            Fail(notThisKind);
        const BOOL legacy = magic[0] == kLegacyMagic[0] && magic[1] == kLegacyMagic[1];
        if (legacy) {
            m_version = "0.8";
            m_build = 0;
        } else {
            if (ar.Read(magic + 2, 2) != 2 || std::memcmp(magic, kMagic, 4) != 0)
                Fail(notThisKind);
            m_build = 3;  // the schema word is there to read
        }
        const int schema = TarsoSerializeSchema(ar, this, 3);
        UINT classSchema = 0;
        CRuntimeClass* docClass = CRuntimeClass::Load(ar, &classSchema);
        // The classes are compared by pointer, so a file of another document kind is refused even
        // though its opening mark is right.
        if (!docClass || docClass != DocumentClass())
            Fail(notThisKind);
        if (classSchema != docClass->m_wSchema) {
            CString text;
            format_string(text, "Unexpected %s schema %d", static_cast<LPCSTR>(KindName()), static_cast<int>(classSchema));
            Fail(text);
        }
        // A legacy file has no version or build fields, so the "0.8" and 0 set above remain its
        // values.
        CString version = m_version;
        int32_t build = 0;
        if (!legacy)
            ar >> version >> build;
        int32_t width = 0, height = 0;
        double aspect = 0, canvasWidth = 0;
        CString headerText;
        ar >> width >> height >> aspect >> canvasWidth >> headerText;
        // Schema 1 stores no count and means one picture. The size check below needs 4 * (count +
        // 1) bytes, the thumbnail word plus the offsets: 3 pictures need 16 bytes.
        int32_t count = 1;
        if (schema >= 2)
            ar >> count;
        // The table is bounded by what the file or block still holds.
        if (count < 0 || count > kMaxPictures || ar.GetBytesRemaining() < 4 * (static_cast<ULONGLONG>(count) + 1))
            Fail(notThisKind);
        int32_t thumbnail = 0;
        ar >> thumbnail;
        std::vector<uint32_t> offsets(static_cast<size_t>(count));
        for (uint32_t& offset : offsets)
            ar >> offset;
        int32_t flags = 0;
        if (schema >= 3)
            ar >> flags;
        CString path = m_strPathName;
        BYTE modified = IsModified() ? 1 : 0;
        const BOOL fullSave = ARCHIVE::IsFullSave(ar);
        if (!fullSave)
            ar >> path >> modified;
        // Pictures of a file lie inside it.
        if (!ARCHIVE::IsMemFile(ar)) {
            // Offset 0 means no picture and passes in any file that has content. A memory copy is
            // not checked, as its offsets refer to the document's file and not to the block being
            // read.
            const ULONGLONG length = ar.GetFile()->GetLength();
            if (thumbnail < 0 || static_cast<ULONGLONG>(thumbnail) >= length)
                Fail(notThisKind);
            for (uint32_t offset : offsets)
                if (offset >= length)
                    Fail(notThisKind);
        }

        if (!legacy) {
            m_version = version;
            m_build = build;
        }
        m_raster.Init(width, height, aspect);
        m_renderRaster = m_raster;
        // A zero, negative or non-finite size would spoil the divisions, so such a header falls
        // back to the application's canvas at scale 1. Otherwise a stored width of 800 under an
        // application width of 1600 gives a scale of 2.
        if (aspect > 0 && canvasWidth > 0 && std::isfinite(aspect) && std::isfinite(canvasWidth)) {
            m_canvas.Set(canvasWidth / aspect, aspect);
            m_storedScale = CANVAS::Current().Width() / canvasWidth;
        } else {
            m_canvas = CANVAS::Current();
            m_storedScale = 1.0;
        }
        m_headerText = headerText;
        m_thumbnailOffset = thumbnail;
        // A stored count of 0 is accepted, but the table in memory still gets its one zero entry.
        m_pictureOffsets = offsets.empty() ? std::vector<uint32_t>(1, 0) : offsets;
        m_capSize = flags & 1;
        if (!fullSave) {
            m_strPathName = path;
            SetModifiedFlag(modified != 0);
        }
    } catch (...) {
        // These two are set early, while the header is still being read, so they need putting
        // back. The exception goes on so that the archive is aborted and the caller can report it.
        m_version = oldVersion;
        m_build = oldBuild;
        throw;
    }
}

// Must be made before the header is loaded, since it copies the present values; the load calls
// Keep once the body has been read too.
TARSO_DOC::HeaderGuard::HeaderGuard(TARSO_DOC& doc)
    : m_doc(&doc), m_version(doc.m_version), m_build(doc.m_build), m_headerText(doc.m_headerText),
      m_raster(doc.m_raster), m_renderRaster(doc.m_renderRaster), m_canvas(doc.m_canvas),
      m_storedScale(doc.m_storedScale), m_thumbnailOffset(doc.m_thumbnailOffset),
      m_pictureOffsets(doc.m_pictureOffsets), m_capSize(doc.m_capSize), m_pathName(doc.m_strPathName),
      m_modified(doc.IsModified()) {}

// After Keep the document pointer is null and nothing is put back.
TARSO_DOC::HeaderGuard::~HeaderGuard() {
    if (!m_doc)
        return;
    TARSO_DOC& d = *m_doc;
    d.m_version = m_version;
    d.m_build = m_build;
    d.m_headerText = m_headerText;
    d.m_raster = m_raster;
    d.m_renderRaster = m_renderRaster;
    d.m_canvas = m_canvas;
    d.m_storedScale = m_storedScale;
    d.m_thumbnailOffset = m_thumbnailOffset;
    d.m_pictureOffsets = m_pictureOffsets;
    d.m_capSize = m_capSize;
    d.m_strPathName = m_pathName;
    // Both sides are reduced to true or false first, so two different non-zero values count as
    // equal and the flag is set only on a real difference.
    if (!d.IsModified() != !m_modified)
        d.SetModifiedFlag(m_modified);
}

// ---- saving and memory copies ---------------------------------------------------------------------

BOOL TARSO_DOC::SaveToFile(const char* path, BOOL quiet) {
    // Emptied first so that entries left from before do not mix with those of this save.
    m_changedObjects.Clear();
    const CString target = path && *path ? CString(path) : m_strPathName;
    m_savingPath = target;
    // The common way out of a failed save. It does not delete the exception, because some callers
    // pass one that lives on the stack; the catch block below deletes its own.
    auto failed = [&](CException* e, UINT prompt) {
        if (!quiet)
            ReportSaveLoadException(target, e, TRUE, prompt);
        m_savingPath.Empty();
        m_quiet = 0;
        return FALSE;
    };
    char full[_MAX_PATH];
    AfxFullPath(full, target);
    // Written beside the target and put in its place only when whole: a failure keeps the file.
    // The temporary's name follows the target's, so a save that was killed leaves one file at
    // most, which the next save of that target clears before it makes its own.
    if (target.IsEmpty()) {
        CFileException fe(CFileException::badPath, ERROR_INVALID_NAME, target);
        return failed(&fe, kPromptInvalidFileName);
    }
    // Standing in the target's own folder keeps the final move on one volume, which MoveFileEx
    // needs when it is not allowed to copy. "a.vx" becomes "a.vx.~vx".
    const CString temporary = CString(full) + ".~vx";
    // The attributes are reset first because Windows refuses to delete a read-only file.
    if (::GetFileAttributesA(temporary) != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(temporary);
    }
    CFile file;
    CFileException openError;
    if (!file.Open(temporary, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &openError)) {
        ::DeleteFileA(temporary);
        // The report should name the file the user asked for, not the temporary one.
        openError.m_strFileName = target;
        return failed(&openError, kPromptInvalidFileName);
    }
    // The file is about to be rewritten: glyphs stored in its old form go.
    GetGlyphMgr()->ReleaseFile(target);
    // WritePictures seeks and writes on the file directly, so it must follow the closing of the
    // archive, which flushes the body. The file is then closed before the move, as it was opened
    // for exclusive use.
    try {
        m_quiet = quiet;
        CWaitCursor wait;
        ThroughDocArchive(this, &file, CArchive::store, [&](CArchive& ar) { Serialize(ar); });
        WritePictures(&file);
        file.Close();
        m_quiet = 0;
    } catch (CException* e) {
        // Abort closes the file without throwing; while it is open the temporary could not be
        // deleted.
        file.Abort();
        ::DeleteFileA(temporary);
        failed(e, kPromptFailedToSave);
        e->Delete();
        return FALSE;
    }
    if (!::MoveFileExA(temporary, full, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Taken before DeleteFile, which may replace the thread's last error.
        const LONG error = static_cast<LONG>(::GetLastError());
        ::DeleteFileA(temporary);
        CFileException fe(CFileException::OsErrorToException(error), error, target);
        return failed(&fe, kPromptFailedToSave);
    }
    // Only now, with the new file in place, do the modified flag and path change; an earlier
    // failure leaves both as they were.
    SetModifiedFlag(FALSE);
    SetFileName(target);
    DOC_TEMPLATE* docTemplate = GetDocTemplate();
    if (docTemplate && AfxGetApp())
        AfxGetApp()->AddToRecentFileList(target);
    m_savingPath.Empty();
    if (docTemplate)
        docTemplate->SetSavedPath(target);
    // Another open document of this file has just changed under it.
    DOC_ITERATOR same(NormalizeDocType(m_docType), 0, CHANNEL_ANY, FALSE, target);
    // The document itself is passed over, or its own fresh save would be marked as unsaved again.
    while (TARSO_DOC* other = same.Next())
        if (other != this)
            other->SetModified(TRUE);
    return TRUE;
}

BOOL TARSO_DOC::WriteArchive(CFile* file, CObject* object) {
    if (!object)
        object = this;
    // Runs twice at most: only attempt 0 can reach the continue, and any other outcome returns.
    for (int attempt = 0;; attempt++) {
        try {
            ThroughDocArchive(this, file, CArchive::store, [&](CArchive& ar) { object->Serialize(ar); });
            ResetScale();
            return TRUE;
        } catch (CException* e) {
            auto* memory = dynamic_cast<MEMFILE*>(file);
            auto* archiveError = dynamic_cast<CArchiveException*>(e);
            // Too many objects to number: written once more with equal objects shared.
            if (attempt == 0 && archiveError && archiveError->m_cause == CArchiveException::badIndex && memory &&
                memory->GetSharing() == 0) {
                // The half-written block is emptied before the second try, which would otherwise
                // append to it. A disk file never gets here, since the cast to MEMFILE gives null.
                e->Delete();
                memory->Reset(1);
                continue;
            }
            ResetScale();
            ReportSaveLoadException(GetTitle(), e, TRUE, kPromptFailedToSave);
            e->Delete();
            return FALSE;
        }
    }
}

void TARSO_DOC::WritePictures(CFile* file) {
    // Each picture goes through an archive of its own, which lets ReadPictureAt load it alone from
    // the offset noted here.
    auto writeAt = [&](PIXARR* picture) {
        const ULONGLONG at = file->GetPosition();
        ThroughDocArchive(this, file, CArchive::store, [&](CArchive& ar) { picture->Serialize(ar); });
        return static_cast<uint32_t>(at);
    };
    // Patched at once as a raw 4-byte word, the size the header reserved. The seek back to the end
    // is needed so that the next picture is appended and does not overwrite the table.
    if (KPTR<PIXARR> thumbnail = MakeThumbnail()) {
        m_thumbnailOffset = static_cast<int32_t>(writeAt(thumbnail));
        if (m_thumbnailOffset != 0) {
            file->Seek(m_tablePosition, CFile::begin);
            file->Write(&m_thumbnailOffset, 4);
            file->SeekToEnd();
        }
    }
    // As many offsets as the header holds room for.
    const size_t count = std::min(static_cast<size_t>(std::max(GetPictureCount(), 0)), m_pictureOffsets.size());
    if (count == 0)
        return;
    for (size_t i = 0; i < count; i++) {
        KPTR<PIXARR> picture = MakePicture(static_cast<int>(i));
        // An offset of 0 records a missing picture, and ReadPictureAt answers none for it without
        // a report.
        m_pictureOffsets[i] = picture ? writeAt(picture) : 0;
    }
    // The offsets follow the 4-byte thumbnail word. With m_tablePosition 200 and 3 pictures, 12
    // bytes are written from 204 on.
    file->Seek(m_tablePosition + 4, CFile::begin);
    file->Write(m_pictureOffsets.data(), static_cast<UINT>(4 * count));
    file->SeekToEnd();
}

// ---- reading headers and stored pictures ----------------------------------------------------------

BOOL TARSO_DOC::ReadHeader(const char* path) {
    // The new path stays in the document even when the header then cannot be read.
    if (path && *path)
        m_strPathName = path;
    CFile file;
    if (m_strPathName.IsEmpty() || !file.Open(m_strPathName, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    try {
        // Calls LoadHeader and not the virtual Serialize, so a kind's body is left unread.
        ThroughDocArchive(this, &file, CArchive::load, [&](CArchive& ar) { LoadHeader(ar); });
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
}

KPTR<PIXARR> TARSO_DOC::ReadThumbnail() { return ReadPictureAt(static_cast<uint32_t>(m_thumbnailOffset)); }

KPTR<PIXARR> TARSO_DOC::ReadStoredPicture(int index) {
    // An index outside the table means no picture, not an error.
    if (index < 0 || static_cast<size_t>(index) >= m_pictureOffsets.size())
        return nullptr;
    return ReadPictureAt(m_pictureOffsets[static_cast<size_t>(index)]);
}

KPTR<PIXARR> TARSO_DOC::ReadPictureAt(uint32_t offset) {
    // No stored picture and a document without a file are ordinary cases, so neither is reported.
    if (offset == 0 || m_strPathName.IsEmpty())
        return nullptr;
    CFile file;
    CFileException openError;
    if (!file.Open(m_strPathName, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        ReportSaveLoadException(m_strPathName, &openError, FALSE, kPromptFailedToOpen);
        return nullptr;
    }
    try {
        // The file may have become shorter since its header was read. Throwing here brings this
        // case to the same report as a damaged picture.
        if (offset >= file.GetLength())
            AfxThrowArchiveException(CArchiveException::endOfFile, m_strPathName);
        file.Seek(offset, CFile::begin);
        KPTR<PIXARR> picture = new PIXARR(TRUE, 0, 0, m_raster);
        ThroughDocArchive(this, &file, CArchive::load, [&](CArchive& ar) { picture->Serialize(ar); });
        // Done on success and on failure, so that objects pooled for this archive are not offered
        // to the next one.
        ResetScale();
        return picture;
    } catch (CException* e) {
        ResetScale();
        ReportSaveLoadException(m_strPathName, e, FALSE, kPromptFailedToOpen);
        e->Delete();
        return nullptr;
    }
}

void TARSO_DOC::ResetOffsetTable() { m_pictureOffsets.assign(1, 0); }

// Ends an archive operation. Pointers taken from either pool must not be relied on afterwards
// unless the caller holds its own reference.
void TARSO_DOC::ResetScale() {
    m_canvas = CANVAS::Current();
    m_storedScale = 1.0;
    m_sharedObjects.RemoveAll();
    m_keptObjects.RemoveAll();
}

// ---- pools -------------------------------------------------------------------------------------------

KOBJ* TARSO_DOC::ShareObject(TARSO_DOC* doc, KOBJ* object) {
    // Callers must go on with the returned object, which may not be the one they passed. With a
    // pool of A, B, C and an object equal to C, C is returned and the order becomes C, A, B, so
    // repeated objects are found sooner.
    if (!doc || !object)
        return object;
    for (POSITION pos = doc->m_sharedObjects.GetHeadPosition(); pos;) {
        KOBJ* member = doc->m_sharedObjects.GetNext(pos);
        if (member->IsEqual(object)) {
            doc->m_sharedObjects.MoveToHead(member);
            return member;
        }
    }
    doc->m_sharedObjects.AddHead(object);
    return object;
}

// Added without a search, so the same object may be kept more than once; the references last until
// ResetScale or DeleteContents.
void TARSO_DOC::KeepObject(TARSO_DOC* doc, KOBJ* object) {
    if (doc && object)
        doc->m_keptObjects.AddTail(object);
}

// ---- reports -------------------------------------------------------------------------------------------

void TARSO_DOC::ReportSaveLoadException(LPCTSTR path, CException* e, BOOL saving, UINT prompt) {
    // Running out of memory in a document without a template shows no message.
    if (e && e->IsKindOf(RUNTIME_CLASS(CMemoryException)) && !GetDocTemplate())
        return;
    if (MISSING_OBJECTS* missing = GetMissingObjects(this))
        missing->m_errorShown = 1;
    if (auto* own = dynamic_cast<TARSO_EXCEPTION*>(e)) {
        CString text;
        // A null path is replaced by an empty text because it is formatted with %s.
        format_string(text, "File '%s': %s", path ? path : "", static_cast<LPCSTR>(own->m_text));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, prompt);
        own->m_reported = TRUE;
        return;
    }
    auto* archiveError = dynamic_cast<CArchiveException*>(e);
    // The same cause during a load means a damaged file, so that case is left to the framework's
    // report.
    if (saving && archiveError && archiveError->m_cause == CArchiveException::badIndex) {
        AfxMessageBox("Trying to save too many objects.", MB_OK | MB_ICONEXCLAMATION, prompt);
        return;
    }
    CDocument::ReportSaveLoadException(path, e, saving, prompt);
}

// FALSE leaves the report to the caller. The exception is not deleted here in either case, so it
// remains the caller's.
BOOL ReportDocException(LPCTSTR path, CException* error, BOOL saving, UINT defaultId) {
    DOC_MANAGER* manager = GetDocManager();
    TARSO_DOC* current = manager ? manager->FindDoc(0, 2) : nullptr;
    if (!current)
        return FALSE;
    current->ReportSaveLoadException(path, error, saving, defaultId);
    return TRUE;
}

// ---- the framework's paths ---------------------------------------------------------------------------

BOOL TARSO_DOC::IsModified() { return m_bModified; }

// Touches no window title, which lets LoadHeader and HeaderGuard set the flag in the middle of a
// load.
void TARSO_DOC::SetModifiedFlag(BOOL modified) { m_bModified = modified; }

// Drops what belonged to the old contents, both pools included, so no shared object passes into
// the next document. The one zero offset left in the table makes ReadStoredPicture answer none.
void TARSO_DOC::DeleteContents() {
    UpdateTitle();
    m_headerText.Empty();
    m_raster = RASTER::Current();
    m_renderRaster = RASTER::Current();
    m_version = GetVersionText();
    m_build = 3;
    m_sharedObjects.RemoveAll();
    m_keptObjects.RemoveAll();
    ResetOffsetTable();
    m_capSize = GetPreference()->m_capSize ? 1 : 0;
    m_missingObjects.Clear();
    CDocument::DeleteContents();
}

// The framework's part calls DeleteContents and clears the path name, so the title is worked out
// again after it.
BOOL TARSO_DOC::OnNewDocument() {
    SetModified(FALSE);
    const BOOL made = CDocument::OnNewDocument();
    UpdateTitle();
    return made;
}

BOOL TARSO_DOC::OnOpenDocument(LPCTSTR) { return TRUE; }

BOOL TARSO_DOC::OnSaveDocument(LPCTSTR) { return FALSE; }

BOOL TARSO_DOC::DoSave(LPCTSTR, BOOL) { return FALSE; }

// The framework asks this before closing; TRUE lets the document go without a save prompt.
BOOL TARSO_DOC::SaveModified() { return TRUE; }

// ---- overridable defaults ------------------------------------------------------------------------------

KPTR<PIXARR> TARSO_DOC::MakeThumbnail() { return nullptr; }

// With 0 pictures the header still reserves one slot, and WritePictures leaves its zero in place.
int TARSO_DOC::GetPictureCount() { return 0; }

// Makes no picture, but sets the render raster back to the document's own; overrides that render
// for another size change that raster.
KPTR<PIXARR> TARSO_DOC::MakePicture(int) {
    m_renderRaster = m_raster;
    return nullptr;
}

int TARSO_DOC::UpdateViews(int) { return 0; }

void TARSO_DOC::SetRaster(const RASTER& raster, int) { m_raster = raster; }

CRect TARSO_DOC::GetFrameRect() { return GetLayoutList()->m_graphicRect; }

void TARSO_DOC::GetOpenFilter(CString& text) { text.Empty(); }

void TARSO_DOC::GetExportFilter(CString& text) { text.Empty(); }

void TARSO_DOC::GetAutoTitle(CString& text) { text.Empty(); }

void TARSO_DOC::OnTitleChanged(int) {}

BOOL TARSO_DOC::NeedsIdle() { return FALSE; }

int TARSO_DOC::DoIdle() { return 0; }

// Code that needs the plain type must read m_docType: for a title with number 2 that is 1, while
// this answers -5.
int TARSO_DOC::GetDocType() const {
    if (m_docType == 1)
        return m_number <= 1 ? -6 : -5;
    return m_docType;
}

// Level 0 clears the pending redraw and is not counted as a change; the other levels are counted
// even when the pending level stays the same.
void TARSO_DOC::SetRedrawLevel(int level) {
    if (level != 0)
        NoteChange();
    if (level == 1) {
        if (m_redrawLevel < 1)
            m_redrawLevel = 1;
    } else if (level == 2) {
        // A pending 3 outranks a request for 2 and stays: from 3, asking for 2 or 1 leaves 3, and
        // only 0 brings it down.
        if (m_redrawLevel != 3)
            m_redrawLevel = 2;
    } else {
        m_redrawLevel = level;
    }
}

void TARSO_DOC::OnUpdateEnable(CCmdUI* cmd) { cmd->Enable(TRUE); }

void TARSO_DOC::OnUpdateDisable(CCmdUI* cmd) { cmd->Enable(FALSE); }
