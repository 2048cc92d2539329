// KGEN_DOC: the title (graphic) document. So far its scene tree under a ROOT, its current object
// (which tree restructuring keeps in place), the selection count and mode, the numbering of its
// nodes that undo records rely on, and the lookup of the current graphic document.
#pragma once
#include "app/TARSO_DOC.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "render/SHADER.h"

class FIELD;
class LAYER;
class ROOT;

class KGEN_DOC : public TARSO_DOC {
    DECLARE_SERIAL(KGEN_DOC)
public:
    KGEN_DOC();

    // The node that is the document's current object, or null.
    KNODE* GetCurrentObject() const { return m_currentObject; }
    // Makes the node the current object; null is ignored (answers 0).
    int SetCurrentObject(KNODE* node);

    // The tree's ROOT (made with the document).
    ROOT* GetRoot() const;
    // Moves the layer to number n (first for n <= 1, last past the count), keeping the current
    // object and its selection.
    void MoveLayer(LAYER* layer, int n);
    // Installs another root; the one it replaces belongs to no document any more.
    void SetRoot(ROOT* root);
    // Stores or loads the tree.
    void Serialize(CArchive& ar) override;
    // Numbers every node in depth-first order from 0 at the ROOT and gives each its relation
    // letter ('h' ROOT, 'd' after its parent, 'r' after its previous sibling, 't' otherwise).
    void NumberNodes();
    // Counts the selected nodes again.
    void RecountSelected();
    int m_selectionMode = 0;
    int m_selectedCount = 0;

    // The field the current object is or lies in; null when none (a field is not made here).
    FIELD* GetCurrentField(BOOL make) const;
    // Records the background for undo, then sets its shader (null: none) and mode.
    static void SetBackgroundShader(KGEN_DOC* doc, SHADER* shader, int mode);
    SHADER* GetBackgroundShader() const;
    int m_backgroundMode = 0;
    // Bit 0: the title rolls (scrolls vertically).
    uint32_t m_scrollFlags = 0;
    BOOL IsVerticalScroll() const { return m_scrollFlags & 1; }

private:
    KPTR<KNODE> m_currentObject;
    KPTR<ROOT> m_root;
    KPTR<SHADER> m_backgroundShader;
};

// Makes the document the current graphic document (null for none).
void SetCurrentKgenDoc(KGEN_DOC* doc);

// The current graphic document, or null when none is active.
KGEN_DOC* FindCurrentKgenDoc();
// The current graphic document. It makes the preview channel's document when there is none once
// the channel manager exists; until then it answers what FindCurrentKgenDoc answers.
KGEN_DOC* GetCurrentKgenDoc();
