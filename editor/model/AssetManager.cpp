/*
 * Keeps private copies of source files in one folder and delays their deletion so that undo can
 * still use them. CopyWorkingFiles gives a clip a cloned asset that points at a copy.
 * DeleteWorkingFile puts a released copy on the pending list, and Reclaim takes it off again when
 * a clip comes back into use. The pending names and sizes are two parallel lists with a running
 * total, and the three must change together. Init clears the folder of old files before any name
 * is handed out, and the destructor clears it again.
 */
#include "model/AssetManager.h"

#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "content/GraphicAsset.h"
#include "shell/FileUtil.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

// With no settings the folder becomes the relative path "Temp\", so it depends on the current
// directory.
AssetManager::AssetManager() : m_pendingNames(10), m_pendingSizes(10) {
    Settings* settings = GetSettings();
    Init((settings ? settings->GetMainPath() : CString()) + "Temp\\");
}

AssetManager::AssetManager(const CString& folder) : m_pendingNames(10), m_pendingSizes(10) {
    Init(folder);
}

void AssetManager::Init(const CString& folder) {
    m_folder = folder;
    m_nCounter = 0;
    m_nPendingTotal = 0;
    m_nLimit = kPendingLimit;
    // An existing folder is fine; any other failure shows later as files that cannot be made.
    CString bare = m_folder;
    // Only a local copy loses its backslash: m_folder must keep it, because file names are
    // appended to it directly.
    RemoveBackslash(bare);
    ::CreateDirectory(bare, NULL);
    // Numbering starts again at 0, so files left from an earlier run must go first;
    // CopyWorkingFiles refuses to copy over an existing name.
    DeleteLeftovers(m_folder);
}

AssetManager::~AssetManager() {
    DeleteLeftovers(m_folder);
    m_pendingNames.RemoveAll();
    m_pendingSizes.RemoveAll();
}

AssetManager* AssetManager::Get() {
    ZandorApp* app = GetApp();
    return app ? app->m_pAssetManager : NULL;
}

CString AssetManager::MakeUniqueName(const CString& like) {
    CString name;
    // With the counter at 7 the name is the folder, "_x0007" and the extension. %04d is a minimum
    // width, so 10000 simply gives five digits. The file itself is not made here.
    name.Format("%s_x%04d%s", static_cast<LPCTSTR>(m_folder), m_nCounter,
                static_cast<LPCTSTR>(PathToExtension(like)));
    m_nCounter++;
    return name;
}

CString AssetManager::CreateFile(const CString& like, const void* data, int length) {
    CString name = MakeUniqueName(like);
    CFile file;
    if (!file.Open(name, CFile::modeCreate | CFile::modeWrite)) {
        LogMessage("AssetManager: can't create '%s'", static_cast<LPCTSTR>(name));
        return CString();
    }
    try {
        if (length > 0)
            file.Write(data, static_cast<UINT>(length));
        // Closing stays inside the try so that an error reported only at close also counts as a
        // failed write.
        file.Close();
    } catch (CException* e) {
        // A half-written copy is worse than none.
        e->Delete();
        // The handle has to be closed before the file can be deleted; Abort does that without
        // throwing.
        file.Abort();
        DeleteFile(name);
        LogMessage("AssetManager: can't create '%s'", static_cast<LPCTSTR>(name));
        return CString();
    }
    return name;
}

void AssetManager::CopyWorkingFiles(ClipList& clips) {
    CWinApp* app = AfxGetApp();
    BOOL waiting = FALSE;
    ClipIterator it(clips, -1);
    for (Clip* clip = it.First(); clip; clip = it.Next()) {
        Asset* asset = clip->GetAsset();
        if (!asset || !asset->NeedsWorkingFileCopy() || clip->GetFileName().IsEmpty())
            continue;
        // The copy may be waiting on the pending list. Unless it is taken off, a later
        // DeleteWorkingFile could delete it while this clip uses it.
        if (asset->HasWorkingFile()) {
            // Used again, typically by a redo or a paste.
            Reclaim(asset->GetFileName());
            continue;
        }
        // The wait cursor starts at the first real copy and only once, which keeps it paired with
        // the single EndWaitCursor at the end.
        if (!waiting && app) {
            app->BeginWaitCursor();
            waiting = TRUE;
        }
        CString source = clip->GetFileName();
        CString copy = MakeUniqueName(source);
        // TRUE makes the copy fail rather than overwrite an existing file. After a failure the
        // clip keeps its present asset and goes on using the user's file.
        if (!::CopyFile(source, copy, TRUE)) {
            LogMessage("AssetManager::Could not copy '%s'\n", static_cast<LPCTSTR>(source));
            continue;
        }
        // From here on the asset's file name is a "_x" name, so the original base name is kept as
        // the comment unless the clip already has one.
        if (clip->GetComment().IsEmpty())
            clip->SetComment(PathToBaseName(source));
        // The clone gets the new name, not the asset itself, so that other holders of the old
        // asset, such as other clips, still refer to the source file.
        RefPtr<Asset> own(asset->Clone());
        own->SetWorkingFile(copy);
        clip->SetAsset(own);
    }
    if (waiting)
        app->EndWaitCursor();
}

void AssetManager::DeleteWorkingFile(const CString& name) {
    // A graphic in the current movie may use the same file through another asset; the file then
    // stays off the pending list.
    if (ClipList* movie = Movie::GetCurrentClipList()) {
        ClipIterator it(*movie, -1);
        for (Clip* clip = it.First(); clip; clip = it.Next()) {
            GraphicAsset* graphic = clip->GetGraphicAsset();
            if (graphic && graphic->GetFileName() == name)
                return;
        }
    }
    CFile file;
    // The file is opened only to learn its size. One that is missing or cannot be opened is not
    // listed.
    if (name.IsEmpty() || !file.Open(name, CFile::modeRead | CFile::shareDenyNone))
        return;
    int length = static_cast<int>(file.GetLength());
    file.Close();
    m_pendingNames.AddTail(name);
    m_pendingSizes.AddTail(length);
    m_nPendingTotal += length;

    POSITION namePos = m_pendingNames.GetHeadPosition();
    POSITION sizePos = m_pendingSizes.GetHeadPosition();
    // Deletes from the oldest on until the total is below the limit. With a limit of 10000000 and
    // pending files of 6000000 and 3000000, adding 2000000 makes 11000000; deleting the first
    // leaves 5000000 and the loop stops. A single file as large as the limit empties the whole
    // list, itself included.
    while (m_nPendingTotal >= m_nLimit && namePos) {
        // GetNext moves the positions on, so the present ones are kept for the removal.
        POSITION nameHere = namePos, sizeHere = sizePos;
        CString pending = m_pendingNames.GetNext(namePos);
        m_pendingSizes.GetNext(sizePos);
        if (!DeleteFile(pending)) {
            LogMessage("AssetManager can't delete '%s'\n", static_cast<LPCTSTR>(pending));
            // A file that could not be deleted stays listed and counted, and is tried again the
            // next time the limit is reached.
            continue;
        }
        RemovePendingAt(nameHere, sizeHere);
    }
}

void AssetManager::RemovePendingAt(POSITION namePos, POSITION sizePos) {
    // The size must be read before its entry is removed.
    m_nPendingTotal -= m_pendingSizes.GetAt(sizePos);
    m_pendingNames.RemoveAt(namePos);
    m_pendingSizes.RemoveAt(sizePos);
}

void AssetManager::Reclaim(const CString& name) {
    POSITION namePos = m_pendingNames.GetHeadPosition();
    POSITION sizePos = m_pendingSizes.GetHeadPosition();
    while (namePos) {
        POSITION nameHere = namePos, sizeHere = sizePos;
        // This refers to the string inside the list and is invalid once the entry is removed,
        // hence the immediate return below.
        const CString& pending = m_pendingNames.GetNext(namePos);
        m_pendingSizes.GetNext(sizePos);
        if (pending == name) {
            RemovePendingAt(nameHere, sizeHere);
            return;
        }
    }
}

BOOL AssetManager::IsPending(const CString& name) const {
    return m_pendingNames.Find(name) != NULL;
}

BOOL AssetManager::DeleteFile(const CString& path) {
    // A missing file counts as success. Attributes are reset before deleting because Windows will
    // not delete a read-only file, and CopyFile carries that attribute over from the source. If
    // deleting fails, the answer still is TRUE when the file has gone meanwhile.
    if (!GetFileStatus(path))
        return TRUE;
    ::SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFile(path) ? TRUE : !GetFileStatus(path);
}

void AssetManager::DeleteLeftovers(const CString& folder) {
    WIN32_FIND_DATA found;
    HANDLE find = ::FindFirstFile(folder + "_x*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // In a do-while loop, continue still runs the FindNextFile condition, so skipping a folder
        // moves on to the next entry.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString path = folder + found.cFileName;
        if (!DeleteFile(path))
            LogMessage("AssetManager can't delete '%s'\n", static_cast<LPCTSTR>(path));
    } while (::FindNextFile(find, &found));
    ::FindClose(find);
}
