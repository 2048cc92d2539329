#include "content/SonicAsset.h"

#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(SonicAsset, Asset, VERSIONABLE_SCHEMA | 1)

BOOL SonicAsset::DeleteFile() {
    AfterSave();
    if (!m_generatedFile.IsEmpty()) {
        ::SetFileAttributes(m_generatedFile, FILE_ATTRIBUTE_NORMAL);
        if (!::DeleteFile(m_generatedFile) && ::GetFileAttributes(m_generatedFile) != INVALID_FILE_ATTRIBUTES)
            LogMessage("SonicAsset: can't delete '%s'\n", static_cast<LPCTSTR>(m_generatedFile));
        m_generatedFile.Empty();
    }
    return GetDefaultMedia() != NULL;
}

CString SonicAsset::GetTypeName(Clip*) { return LoadResString(50479); }
