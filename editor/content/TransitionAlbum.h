// The album page of the transition catalogue (template 809). Each entry is a triple of clips on
// track 1 - sample A, the transition, sample B - so that the album's play list runs every
// transition between two pictures; the snapshots show the middle clip of each triple, and only
// one transition is selected at a time.
#pragma once
#include <functional>

#include "model/RefPtr.h"
#include "shell/XDC.h"
#include "views/Album.h"

class ClipList;
class GraphicAsset;
class Transition;

// The ready-made transitions in album order (without the pushes under the make-tape constraints),
// then one bitmap wipe for each picture of the extra-wipes folder, each handed to add; the list is
// emptied first and timed after.
void BuildTransitionCatalogue(ClipList& clips, const std::function<void(Transition*)>& add);
// The pictures of the extra-wipes folder as bitmap wipes, in byte order of their names.
void AddFolderWipes(const std::function<void(Transition*)>& add);

// The program's transition frame picture, which the transition snapshots of the views draw with:
// empty until a snapshot loads the skin's frame into it, freed when the program ends. It holds a
// copy of the skin's pixels, so nothing keeps pointing into a resource library that was let go.
extern Dib& TransitionFrameDib;
// Copies the named skin bitmap into TransitionFrameDib; FALSE (the picture left empty) when no
// library holds it.
BOOL LoadTransitionFrameDib(LPCTSTR name);

class TransitionAlbum : public Album {
    DECLARE_DYNAMIC(TransitionAlbum)
public:
    explicit TransitionAlbum(CWnd* parent = NULL);
    ~TransitionAlbum() override;

    BOOL OnInitDialog() override;
    int GetRows() override;
    int GetColumns() override;
    CRect GetPictureRect() override;
    CRect GetTextRect() override;
    CSize GetSnapshotSpacing() override;
    CSize GetSnapshotOrigin() override;
    int GetSelectionStride() override { return 3; }
    int PositionToClipIndex(int position) override { return position * 3 + 1; }
    int ClipIndexToPosition(int index) override { return index / 3; }
    void PreviewSelection(BOOL play) override;

    // Rebuilds the catalogue and shows page 0.
    void Refresh();
    void BuildTransitionCatalogue();
    // Appends sample A (twice the transition duration), the transition and sample B.
    void AddEntry(Transition* transition);
    void AddFolderWipes();
    // -1, 0 or 1 in byte order.
    static int CompareNames(const CString& a, const CString& b);
    // When the album exists: rebuilt for the transition duration and the make-tape constraints.
    static void RefreshExisting();

private:
    // The line of text above the snapshots (control 1208).
    XStatic m_caption;
    RefPtr<GraphicAsset> m_sampleA;
    RefPtr<GraphicAsset> m_sampleB;
};
