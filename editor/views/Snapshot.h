// A child window that shows one clip: the storyboard's cells, the text list's rows, the album
// snapshots and the transition slots. It holds the clip, its index in the owner's list and the
// frame the owner draws into; the owner reuses the window for whatever clip its page shows.
#pragma once
#include <afxole.h>
#include <afxoledd.h>
#include <afxwin.h>

#include "model/Clip.h"
#include "model/DibSection.h"
#include "model/RefPtr.h"

class ClipList;

class Snapshot : public CWnd {
public:
    Snapshot() = default;
    ~Snapshot() override;

    // A visible child with the shared snapshot class and the text "ZandorSnapshot".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);

    // The list's clip at index (counting every clip); none beyond the list.
    void SetClip(int index, ClipList* list);
    void Clear();
    RefPtr<Clip> GetClip() const { return m_clip; }
    int GetIndex() const { return m_nIndex; }
    BOOL IsSelected() const { return m_clip && m_clip->IsSelected(); }
    BOOL IsShownSelected() const { return m_clip && m_clip->IsHighlighted(); }

    virtual void GetToolTipText(CString& text);
    // Copies the frame bitmap into the frame and the clip's picture, scaled, at pictureRect.
    virtual void Draw(const Dib& frameBitmap, const RECT& pictureRect);
    virtual BOOL IsPictureValid() { return m_bPictureValid; }
    // Whether the centre of the window lies in rect (screen coordinates).
    virtual BOOL IsCentreInRect(const RECT& rect);
    // Rubber-band preview: shown selected when inside, or inside XOR selected with Control.
    void PreviewInRect(const RECT& rect, int keyFlags);

    BOOL m_bPictureValid = FALSE;
    DibSection m_frame;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    RefPtr<Clip> m_clip;
    int m_nIndex = 0;
};

// The drop source of the snapshot and track drags: the drag starts only when the mouse leaves
// the start rectangle; releasing the button, pressing the other one or Escape gives no drag.
class DropSource : public COleDropSource {
public:
    BOOL OnBeginDrag(CWnd* window) override;
};
