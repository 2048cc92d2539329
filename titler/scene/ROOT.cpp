/*
 * Implements the top node of a title: its white background look, the action that makes it again,
 * and its safe-area marker. BuildMarkers keeps one marker between calls and replaces it only when
 * its serial has fallen behind. Hit testing reports a miss with a very large distance.
 */
#include "scene/ROOT.h"

#include "app/PREFERENCE.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "render/CANVAS.h"
#include "scene/MARKER_SET.h"
#include "scene/MA_SAFE.h"
#include "render/KCOLOR.h"
#include "scene/FACE.h"

IMPLEMENT_SERIAL(ROOT, DNODE, 1)
IMPLEMENT_KCLASS(ROOT, "root")

BOOL GetSafeTitlePreference() { return GetPreference()->m_safeTitle != 0; }

ROOT::ROOT() : DNODE(KCLASS_RECORD(ROOT)) {}

ROOT::ROOT(TFORM* tform) : DNODE(KCLASS_RECORD(ROOT), nullptr, tform, 1) {
    // The title's background: one white face at the face's default priority.
    auto* look = new LOOK;
    look->AddDetail(new FACE(new KCOLOR(rgba_white), 0, 0, GetDetailDefaultPriority(KCLASS_RECORD(FACE)),
                             DETAIL_EXPORT_THIS));
    AssignLook(look);
}

KOBJ* ROOT::Dup() const {
    // DNODE's copy, made through the run-time class, so the document stays unset.
    return DNODE::Dup();
}

ACTION* ROOT::MakeAction() {
    if (!kframe_learn_mode())
        Unshare();
    // Read after Unshare, so the action takes the root's private transform; a root without one
    // passes an identity transform.
    KVAL arg;
    kval_set_object(GetTform(FALSE) ? GetTform(FALSE) : NewIdentityTform(), &arg);
    return make_action(reinterpret_cast<const void*>(&cmd_root), &arg, 1);
}

void ROOT::BuildMarkers(MARKER_SET* markers) {
    if (!GetSafeTitlePreference()) {
        m_safeMarker = nullptr;
        return;
    }
    // Either stamp being newer is enough: a marker with serial 7 is dropped when the world stamp
    // is 8, even if the root's serial is still 5.
    if (m_safeMarker && (m_safeMarker->GetSerial() < GetSerial() ||
                         m_safeMarker->GetSerial() < GetWorldStamp()))
        m_safeMarker = nullptr;
    if (!m_safeMarker)
        m_safeMarker = new MA_SAFE(this);
    // Keep what Add answers, since that is the marker the root refers to from here on.
    if (markers)
        m_safeMarker = markers->Add(m_safeMarker);
}

int ROOT::HitDistance(const D2POINT&, double* distance) {
    const CANVAS& canvas = CANVAS::Current();
    // A thousand canvas heights.
    if (distance)
        *distance = (canvas.top - canvas.bottom) * 1000;
    return 0;
}

ROOT* cmd_root(TFORM* xform) { return new ROOT(xform); }
