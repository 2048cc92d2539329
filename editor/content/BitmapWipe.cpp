/*
 * Builds the level pattern of a wipe from a picture: a bitmap resource when the resource id is not
 * 0, the file at m_path otherwise. CreateAlphaDib loads the picture and DibScale carries it into
 * the caller's pattern; a failed load is logged and returns 0 before the pattern is touched.
 */
#include "content/BitmapWipe.h"

#include "model/DibScale.h"
#include "model/FileDib.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(BitmapWipe, Wipe, VERSIONABLE_SCHEMA | 1)

namespace {

// Any picture file the album lists, title files included (through the titler).
BOOL LoadPicture(FileDib& picture, const CString& path) { return !path.IsEmpty() && picture.LoadFromFile(path); }

}  // namespace

BitmapWipe* BitmapWipe::BitmapWipeOfFile(const CString& path) { return new BitmapWipe(0, 0.55, 0.7, path, 0); }

BitmapWipe* BitmapWipe::BitmapWipeFull(int nameId, double softnessStart, double softnessEnd, const CString& path,
                                       int resourceId) {
    return new BitmapWipe(nameId, softnessStart, softnessEnd, path, resourceId);
}

void BitmapWipe::Serialize(CArchive& ar) {
    Wipe::Serialize(ar);
    SerializePicture(ar, m_path, m_nResourceId);
}

CString BitmapWipe::GetDisplayName(Clip*) {
    CString name = NameText();
    if (!name.IsEmpty())
        return name;
    name = PathToBaseName(m_path);
    const int underscore = name.Find('_');
    return underscore >= 0 ? name.Mid(underscore + 1) : name;
}

int BitmapWipe::CreateAlphaDib(DibSection& pattern) {
    FileDib picture;
    // A nonzero resource id wins over the path, which is then not read.
    const bool fromFile = m_nResourceId == 0;
    if (!fromFile) {
        if (!picture.LoadResource(static_cast<UINT>(m_nResourceId))) {
            LogMessage("BitmapWipe::Can't load resource %d\n", m_nResourceId);
            return 0;
        }
    } else if (!LoadPicture(picture, m_path)) {
        // A movie moved to another machine finds its wipe in the extra-wipes folder there.
        Settings* settings = GetSettings();
        CString folder = settings ? settings->GetQuillboxFolder() : CString();
        // The file name is appended directly, so the folder must end in a backslash; the empty
        // test comes first because an empty folder has no last character.
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\')
            folder += '\\';
        const CString moved = folder + PathToFileName(m_path);
        // If the fallback is the very path that just failed, it is not loaded again.
        if (moved == m_path || !LoadPicture(picture, moved)) {
            LogMessage("BitmapWipe::Can't load file %s\n", static_cast<LPCTSTR>(m_path));
            return 0;
        }
        // Replaced only after a successful load, so later calls start from the path that worked
        // and Serialize stores it.
        m_path = moved;
    }
    DibScale(&pattern, &picture, 1);
    // The dark parts of a picture file change first.
    if (fromFile)
        pattern.Invert();
    return 1;
}
