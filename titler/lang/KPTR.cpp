/*
 * Moves the object behind a typed pointer through an archive, and produces the K text that would
 * make an object again. Both check the object's class first: storing and loading refuse a class
 * that does not fit the slot, and the text is left empty for an action.
 */
#include "lang/KPTR.h"

#include "app/TARSO_DOC.h"
#include "app/TARSO_EXCEPTION.h"
#include "lang/ACTION.h"
#include "lang/ARCHIVE.h"
#include "lang/KStrings.h"

KOBJ* typed_ptr_store_or_load(KOBJ* current, CArchive& ar, CRuntimeClass* runtimeClass) {
    if (ar.IsStoring()) {
        KOBJ* object = current;
        // The placeholder is no object: it is stored as none.
        if (!KOBJ::IsCounted(object)) {
            ar.WriteObject(nullptr);
            return current;
        }
        if (!object->IsKindOf(runtimeClass)) {
            debug_printf(" REALLY A %s", static_cast<LPCSTR>(object->GetClassName()));
            CString text(runtimeClass->m_lpszClassName);
            text += " pointer is pointing to a ";
            text += object->GetClassName();
            THROW(new TARSO_EXCEPTION(text, 0));
        }
        TARSO_DOC* doc = ARCHIVE::GetTarsoDoc(ar);
        // Sharing replaces only what is written: the slot keeps its own object, as current is
        // returned. An object already in the archive is not swapped, since it goes out as a back
        // reference.
        if (ARCHIVE::SharesObjects(ar) && object->IsShareable(doc) && !ARCHIVE::IsStored(ar, object))
            object = TARSO_DOC::ShareObject(doc, object);
        // Asked again because object may by now be the shared one, which can already have been
        // stored.
        if (!ARCHIVE::IsStored(ar, object))
            TARSO_DOC::KeepObject(doc, object);
        ar.WriteObject(object);
        return current;
    }
    CObject* loaded = ar.ReadObject(RUNTIME_CLASS(KOBJ));
    KOBJ* object = static_cast<KOBJ*>(loaded);
    // The archive was only asked for some KOBJ, so the exact expectation of the slot has to be
    // tested here, before the caller casts.
    if (object && !object->IsKindOf(runtimeClass)) {
        debug_printf("Got %s; expected %s\n", static_cast<LPCSTR>(object->GetClassName()),
                     runtimeClass->m_lpszClassName);
        AfxThrowArchiveException(CArchiveException::badClass);
    }
    if (object && object->IsOnReferenceList())
        TARSO_DOC::KeepObject(ARCHIVE::GetTarsoDoc(ar), object);
    return object;
}

CString kobj_action_text(KOBJ* object, int flags) {
    if (!object || object->IsKindOf(RUNTIME_CLASS(ACTION)))
        return CString();
    // The holder keeps the new action alive while its text is made and releases it on return.
    KPTR<ACTION> action(object->MakeAction());
    if (!action)
        return CString();
    rebind_action(action);
    return action_text(action, flags);
}

CString kobj_action_text_simple(KOBJ* object) { return kobj_action_text(object, 0x20000); }
