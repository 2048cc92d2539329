// ROOT: the top of a title document's scene tree. It ties the tree to its document, paints the
// title's background face, carries the title's overall transform and shows the safe-title area in
// the edit view.
#pragma once
#include "scene/DNODE.h"

class ROOT : public DNODE {
    DECLARE_SERIAL(ROOT)
    DECLARE_KCLASS(ROOT)
public:
    ROOT();
    // A shown root with the transform and no box; its look is one white face, the background.
    explicit ROOT(TFORM* tform);
    // A copy belongs to no document.
    KOBJ* Dup() const override;
    static ROOT* Clone(const ROOT* root) { return static_cast<ROOT*>(KOBJ::CallDup(root)); }
    // Unless learning, the root first takes private copies of what it shares; then the root
    // command with its transform.
    ACTION* MakeAction() override;
    // The safe-area marker while the preference shows the safe title area; a marker older than the
    // root or its world matrix is made again.
    void BuildMarkers(MARKER_SET* markers) override;
    void ClearMarkers() override { m_safeMarker = nullptr; }
    // The root is never hit.
    int HitDistance(const D2POINT& point, double* distance) override;

    MARKER* GetSafeMarker() const { return m_safeMarker; }

    KGEN_DOC* m_doc = nullptr;  // the document the tree belongs to (not counted)

private:
    KPTR<MARKER> m_safeMarker;
};

// Whether the edit view shows the safe title area (the preference's safe_title, on by default).
BOOL GetSafeTitlePreference();
