// RESOLUTION_LISTENER: second base of the objects kept in canvas units (curves, points, boxes ...).
// Every listener is linked into one global list while it lives, and rescales its values when the
// canvas's unit height changes.
#pragma once
#include <afx.h>

class RESOLUTION_LISTENER {
public:
    RESOLUTION_LISTENER();
    // A copy is a new listener: it links itself, never copies the links.
    RESOLUTION_LISTENER(const RESOLUTION_LISTENER&);
    RESOLUTION_LISTENER& operator=(const RESOLUTION_LISTENER&) { return *this; }
    virtual ~RESOLUTION_LISTENER();

    virtual void OnScale(double factor) = 0;
    virtual void OnText(CString, int, int) {}
    virtual RESOLUTION_LISTENER* GetSelf() { return this; }
    virtual void OnNotify(int) {}
    // After loading: rescales by the loading document's stored scale when it is not 1.
    void AdjustOnLoad(CArchive& ar);

    static int ListenerCount();
    // Points the neighbours at this listener again, after it was copied into their place.
    void Relink();

protected:
    struct AnchorTag {};
    // The list's anchor: linked to itself.
    explicit RESOLUTION_LISTENER(AnchorTag) : m_prev(this), m_next(this) {}

private:
    friend void NotifyResolutionScale(double factor);
    friend void NotifyResolutionListeners(int value);
// Every listener's OnText, in list order.
void NotifyResolutionText(const CString& text, int first, int second);
    friend void NotifyResolutionText(const CString& text, int first, int second);
    void Link();
    RESOLUTION_LISTENER* m_prev = nullptr;
    RESOLUTION_LISTENER* m_next = nullptr;
};

// Every listener's OnScale (OnNotify), in list order.
void NotifyResolutionScale(double factor);
void NotifyResolutionListeners(int value);
// Every listener's OnText, in list order.
void NotifyResolutionText(const CString& text, int first, int second);
// Makes lines the canvas height and rescales every listener when it changed; 0 for a height of
// 0 or less.
int SetResolution(double lines);
