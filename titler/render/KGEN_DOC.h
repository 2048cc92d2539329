// KGEN_DOC: the title (graphic) document. So far its scene tree under a ROOT, its current object
// (which tree restructuring keeps in place), the selection count and mode, the numbering of its
// nodes that undo records rely on, and the lookup of the current graphic document.
#pragma once
#include <functional>
#include <string>

#include "app/TARSO_DOC.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "imaging/D2POINT.h"
#include "imaging/WRECT.h"
#include "render/SHADER.h"
#include "scene/ROLLINFO.h"

class DNODE;
class FIELD;
class FONT;
class LOOK;
class LAYER;
class LETTER;
class ROOT;

class KGEN_DOC : public TARSO_DOC {
    DECLARE_SERIAL(KGEN_DOC)
public:
    KGEN_DOC();

    ~KGEN_DOC() override;

    // The node that is the document's current object, or null.
    KNODE* GetCurrentObject() const { return m_currentObject; }
    // Makes the node the current object, telling the one before that it stops being current and
    // the new one that it is; null is ignored (answers 0).
    int SetCurrentObject(KNODE* node);
    // Every node's selected bit set to on (the root's stays clear); clearing also ends mark-more
    // mode.
    void SelectAll(int on);

    // The tree's ROOT (made with the document).
    ROOT* GetRoot() const;
    // Moves the layer to number n (first for n <= 1, last past the count), keeping the current
    // object and its selection.
    void MoveLayer(LAYER* layer, int n);
    // Installs another root; the one it replaces belongs to no document any more.
    void SetRoot(ROOT* root);
    // The common header, then the body: schema 3, the roll information, background mode, roll flags, the stored options,
    // the root and the background (only in mode 0); memory copies add the selected count, the
    // current object and the cursor place.
    void Serialize(CArchive& ar) override;
    // Numbers every node in depth-first order from 0 at the ROOT and gives each its relation
    // letter ('h' ROOT, 'd' after its parent, 'r' after its previous sibling, 't' otherwise).
    void NumberNodes();
    // Counts the selected nodes again.
    void RecountSelected();
    // The node new nodes of the language attach under (null: none).
    DNODE* GetFocusObject() const;
    void SetFocusObject(DNODE* node);
    // ---- selection and scopes (scene/Selection.cpp) ----
    // Changes the selection by a selection code (the choices of the select command).
    void Select(int code);
    // Applies the operation to every node of the scope: 31 the selection as it stands; any other
    // code clears the selection, selects by that code, and clears again afterwards.
    void ForEachInScope(int scope, const std::function<void(DNODE*)>& operation);
    // The same for steps that letters judge themselves: every letter is handed the operation, and
    // the letters of a selected field move with the field only.
    void ForEachInScopeText(int scope, const std::function<void(DNODE*)>& operation);
    // In normal mode with a selection, the whole selection cleared; otherwise nothing.
    void ClearSelection();
    BOOL HasSelection() const { return m_selectedCount > 0; }
    DNODE* GetFirstSelected() const;
    DNODE* GetLastSelected() const;
    // Along the sibling chain from one node to the other (or the chain's end): the range is
    // deselected when all of it is selected, else wholly selected.
    void ToggleRange(DNODE* from, DNODE* to);
    // Toggles the letters between two carets of one sibling chain.
    void SelectBetweenCarets(DNODE* letterA, int afterA, DNODE* letterB, int afterB);
    // A field whose letters are all selected takes the style of its first letter.
    void SyncFieldStyles();
    // The current layer is a field that is not itself selected: commands work on its letters.
    BOOL IsLetterScope() const;
    void GetScopeRect(WRECT& rect) const;
    // The text of the selected letters from the first selected one (empty when that is no
    // letter); tabs and other control codes as tab or space.
    std::wstring GetSelectedText(DNODE** first, DNODE** last, int sameField) const;
    // ---- find and replace (scene/TextFind.cpp) ----
    // The text_find command: finds (and with a replacement replaces) the next occurrence in
    // document order and selects it; answers the last letter of the last match.
    LETTER* FindText(const char* find, const char* replace, int matchCase, int wholeWord, int reverse,
                     int all, int quiet);
    LETTER* FindForward(const std::wstring& find, const std::wstring* replace, int matchCase, int wholeWord,
                        int all, int quiet);
    LETTER* FindBackward(const std::wstring& find, const std::wstring* replace, int matchCase, int wholeWord,
                         int all, int quiet);
    // One match from a letter (null: nothing to search) round the document to another (null: the
    // same letter); answers its first letter and stores its last.
    LETTER* FindTextForward(const std::wstring& text, LETTER* from, LETTER* to, LETTER** last, int matchCase,
                            int wholeWord);
    LETTER* FindTextBackward(const std::wstring& text, LETTER* from, LETTER* to, LETTER** last, int matchCase,
                             int wholeWord);
    // Replaces the selected letters of one field by the text; answers the first new letter and
    // stores the last (both null for an empty text).
    LETTER* ReplaceSelection(const std::wstring& text, LETTER** last);
    int m_selectionMode = 0;
    int m_selectedCount = 0;
    // Typing inserts (non-zero) or overtypes.
    BOOL m_insertMode = TRUE;

    // ---- the text cursor (scene/TextCursor.cpp): moves in the current field ----
    void CursorFieldStart();
    void CursorHomeScroll();
    void CursorEndScroll();
    void CursorFieldEnd();
    void CursorLeft();
    void CursorRight();
    void CursorUp();
    void CursorDown();
    void CursorRowUp();
    void CursorRowDown();
    void CursorBack();
    void CursorForward();
    void CursorNextWord();
    void CursorPrevWord();
    void CursorWordBegin();
    void CursorWordEnd();
    void CursorRowBegin();
    void CursorRowEnd();
    void CursorNextRow();
    void CursorPrevRow();
    void CursorInsertRow();
    // Row and column from 1; a row or column below 1 is not moved to.
    void CursorGotoRowColumn(int column, int row);
    void CursorGotoRow(int row);
    void CursorToTabColumn(int n);
    void CursorNextTab();
    void CursorPrevTab();
    // The letter under the point (world units); restrict keeps to the current field.
    void CursorNearest(const D2POINT& point, int restrict, int code);
    // The cursor at the point below the field's text: an empty row moved down to it and a tab
    // position out to it.
    void CursorFieldEndAt(const D2POINT& point);
    // The letter at a world point among all letters, or from first to last: the one whose box
    // or the zone just after it holds the point, the nearest of them; with flags bit 1 the
    // nearest letter when none holds it.
    LETTER* HitTestLetter(const D2POINT& point, LETTER* first, LETTER* last, int flags);

    // ---- views ----
    // With a redraw of more than the changed area pending, every node brings its geometry up to
    // date.
    void UpdateNodes();
    // The document's pending work, then one step of its view's; whether work remains (never
    // without a view, and a title has no view of its own yet).
    BOOL UpdateViews(int flag);
    // Renders and repaints until nothing is left to do.
    void UpdateViewsNow();
    // Whether the view still has work for idle time: none without a view.
    BOOL NeedsIdle() override;

    // The field the current object is or lies in; null when none (a field is not made here).
    FIELD* GetCurrentField(BOOL make) const;
    // Records the background for undo, then sets its shader (null: none) and mode.
    static void SetBackgroundShader(KGEN_DOC* doc, SHADER* shader, int mode);
    SHADER* GetBackgroundShader() const;
    int m_backgroundMode = 0;
    // Bit 0: the title rolls (scrolls vertically).
    uint32_t m_scrollFlags = 0;
    BOOL IsVerticalScroll() const { return m_scrollFlags & 1; }
    BOOL IsHorizontalScroll() const { return (m_scrollFlags & 2) != 0; }

    // The document's modified flag; setting it makes the roll information stale.
    static void SetModified(KGEN_DOC* doc, BOOL modified);
    // Joins a world rectangle into the area to redraw; nothing for a null document.
    static void AddChangedBox(KGEN_DOC* doc, const WRECT& box);
    // Every open title: the whole canvas changed and a partial redraw asked for.
    static void InvalidateAllGraphics();
    // Every open title redrawn fully, its markers built again; a title without a root gets an
    // empty one.
    static void RefreshAllGraphics();
    // The title holds no layers.
    BOOL IsEmpty() const;
    // The style taken by the current field of an empty title that is the current one: the field
    // and its first letter get the font and look (each recorded for undo), and the style document
    // then saves the style. A title that is not empty is never changed.
    static void ApplyStyle(KGEN_DOC* doc, FONT* font, LOOK* look);
    // The font and look (either may be null, not both) given to every selected node; then a
    // field whose letters are all selected takes their style. 0 when nothing was applied.
    static int SetSelectedLook(KGEN_DOC* doc, FONT* font, LOOK* look, int flag);
    const WRECT& GetChangedArea() const { return m_changedArea; }
    void ClearChangedArea() { m_changedArea = WRECT(); }
    // Whether a node of the document other than the given one paints a detail with a clip (video)
    // shader.
    static BOOL UsesClipShader(KGEN_DOC* doc, const DNODE* node);
    static BOOL UsesVideoShader(KGEN_DOC* doc, const DNODE* node);
    // The n-th text field in depth-first order (n of 1 or less: the first), or null.
    FIELD* GetField(int n) const;
    // The box a roll's contents cover: the text fields' boxes joined in world units.
    void GetSelectionBounds(WRECT& box) const;
    BOOL IsLayoutPending() const { return m_layoutPending; }
    void SetLayoutPending() { m_layoutPending = TRUE; }
    void ClearLayoutPending() { m_layoutPending = FALSE; }
    ROLLINFO* GetRollInfo() { return &m_rollInfo; }

    uint32_t m_redrawStamp = 0;
    int32_t m_storedOptions = 1;
    BYTE m_pictureFlag = 0;
    BYTE m_optionByte1 = 1;
    BYTE m_optionByte2 = 0;

private:
    ROLLINFO m_rollInfo;
    WRECT m_changedArea;
    BOOL m_layoutPending = FALSE;
    KPTR<KNODE> m_currentObject;
    KPTR<KNODE> m_focusObject;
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
