/*
 * Writes or reads the schema word and returns the number by which the caller knows the stored
 * version, refusing one newer than it supports.
 */
#include "app/TarsoSerializeSchema.h"

#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/KOBJ.h"
#include "lang/KStrings.h"
#include "render/KGEN_DOC.h"

int TarsoSerializeSchema(CArchive& ar, const CObject* object, int current) {
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(current);
        return current;
    }
    TARSO_DOC* doc = nullptr;
    if (ar.m_pDocument && ar.m_pDocument->IsKindOf(RUNTIME_CLASS(TARSO_DOC)))
        doc = static_cast<TARSO_DOC*>(ar.m_pDocument);
    // Has to come before the read: a legacy archive holds no schema word, so reading one would
    // take two bytes of the body that follows.
    if (doc && doc->m_build == 0)
        return 1;
    WORD schema = 0;
    ar >> schema;
    // With current 3, a stored 2 is returned as 2, and the caller must handle that older form; a
    // stored 4 goes on to the exception.
    if (schema <= current)
        return schema;
    CString name;
    if (!object)
        load_string(name, 1629);
    else if (object->IsKindOf(RUNTIME_CLASS(KGEN_DOC)))
        load_string(name, 1613);
    else if (object->IsKindOf(RUNTIME_CLASS(KOBJ)))
        name = static_cast<const KOBJ*>(object)->GetClassName();
    else
        name = object->GetRuntimeClass()->m_lpszClassName;
    CString message;
    format_string_id(message, 2098, static_cast<LPCSTR>(name),
                     doc ? static_cast<LPCSTR>(doc->m_version) : "", doc ? doc->m_build : 0);
    THROW(new TARSO_EXCEPTION(message, 0));
}
