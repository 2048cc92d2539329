#include "render/RESOLUTION_LISTENER.h"

#include "app/PREFERENCE.h"

#include "app/TARSO_DOC.h"
#include "render/CANVAS.h"

namespace {

// The anchor of the circular list: a listener of its own that never scales.
class ANCHOR : public RESOLUTION_LISTENER {
public:
    ANCHOR() : RESOLUTION_LISTENER(AnchorTag{}) {}
    void OnScale(double) override {}
};

// Made on first use and never freed, so listeners that outlive static destruction still unlink.
ANCHOR* Anchor() {
    static ANCHOR* anchor = new ANCHOR;
    return anchor;
}

}  // namespace

RESOLUTION_LISTENER::RESOLUTION_LISTENER() { Link(); }

RESOLUTION_LISTENER::RESOLUTION_LISTENER(const RESOLUTION_LISTENER&) { Link(); }

void RESOLUTION_LISTENER::Link() {
    ANCHOR* anchor = Anchor();
    RESOLUTION_LISTENER* tail = anchor->m_prev;
    m_prev = tail;
    m_next = anchor;
    tail->m_next = this;
    anchor->m_prev = this;
}

RESOLUTION_LISTENER::~RESOLUTION_LISTENER() {
    if (m_prev && m_next && m_prev != this) {
        m_prev->m_next = m_next;
        m_next->m_prev = m_prev;
    }
    m_prev = m_next = nullptr;
}

void RESOLUTION_LISTENER::AdjustOnLoad(CArchive& ar) {
    if (ar.IsStoring() || !ar.m_pDocument || !ar.m_pDocument->IsKindOf(RUNTIME_CLASS(TARSO_DOC)))
        return;
    const auto* doc = static_cast<TARSO_DOC*>(ar.m_pDocument);
    if (doc->m_storedScale != 1.0)
        OnScale(doc->m_storedScale);
    // A title saved with the other cap-size choice: the listener hears the one in force.
    const int capSize = GetPreference()->m_capSize;
    if (doc->m_capSize != capSize)
        OnNotify(capSize);
}

void RESOLUTION_LISTENER::Relink() {
    if (!m_prev || !m_next)
        return;
    m_prev->m_next = this;
    m_next->m_prev = this;
}

int RESOLUTION_LISTENER::ListenerCount() {
    int n = 0;
    ANCHOR* anchor = Anchor();
    for (RESOLUTION_LISTENER* l = anchor->m_next; l != anchor; l = l->m_next)
        n++;
    return n;
}

void NotifyResolutionScale(double factor) {
    ANCHOR* anchor = Anchor();
    // A listener may go while it scales (never in this system), so step first.
    for (RESOLUTION_LISTENER* l = anchor->m_next; l != anchor;) {
        RESOLUTION_LISTENER* next = l->m_next;
        l->OnScale(factor);
        l = next;
    }
}

void NotifyResolutionListeners(int value) {
    ANCHOR* anchor = Anchor();
    for (RESOLUTION_LISTENER* l = anchor->m_next; l != anchor; l = l->m_next)
        l->OnNotify(value);
}

void NotifyResolutionText(const CString& text, int first, int second) {
    ANCHOR* anchor = Anchor();
    for (RESOLUTION_LISTENER* l = anchor->m_next; l != anchor; l = l->m_next)
        l->OnText(text, first, second);
}

int SetResolution(double lines) {
    if (!(lines > 0))
        return 0;
    GetPreference()->m_resolution = lines;
    CANVAS& canvas = CANVAS::Current();
    const double old = canvas.Height();
    if (lines == old)
        return 1;
    canvas.Set(lines, canvas.aspect);
    NotifyResolutionScale(old != 0 ? lines / old : 1.0);
    return 1;
}
