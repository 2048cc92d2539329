// KGEN_DOC: the title (graphic) document. So far its scene tree under a ROOT, its current object
// (which tree restructuring keeps in place), the selection count and mode, the numbering of its
// nodes that undo records rely on, and the lookup of the current graphic document.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TARSO_DOC.h"
#include "lang/KNODE.h"
#include "lang/KOBLIST.h"
#include "lang/KPTR.h"
#include "imaging/D2POINT.h"
#include "imaging/D4MATRIX.h"
#include "imaging/WRECT.h"
#include "render/SHADER.h"
#include "scene/ROLLINFO.h"

class CDC;
class DNODE;
class FBUF;
class FIELD;
class KGEN_RENDERER;
class PIXARR;
class FONT;
class LOOK;
class LAYER;
class LETTER;
class ROOT;

class KGEN_DOC : public TARSO_DOC {
    DECLARE_SERIAL(KGEN_DOC)
public:
    // Not ready until OnNewDocument or a load fills it.
    KGEN_DOC();

    ~KGEN_DOC() override;

    // ---- contents ----
    // Empties the title: background mode 1, no roll, no selection, a full redraw, not ready.
    void DeleteContents() override;
    BOOL OnNewDocument() override;
    // A new empty title: a grey colour background (unshown), an empty root as current object.
    void ResetContents();
    // OnNewDocument that keeps the background shader and mode.
    void Renew();
    // The source written into memory and read back into the target (nothing when both are the
    // same unmodified file). A copy that cannot be read leaves the target as it was and reports.
    static void CopyDocument(KGEN_DOC* target, KGEN_DOC* source, BOOL updateViews);
    // Emits the commands that make this title again (background, roll, resolution, the tree).
    void LearnToMacro(BOOL clearFirst);
    // 0 while the contents are being reset, loaded or copied.
    int m_ready = 0;
    // Before this tick the view does not start its wire-frame display.
    DWORD m_holdOffTick = 0;

    // The node that is the document's current object, or null.
    KNODE* GetCurrentObject() const { return m_currentObject; }
    // Makes the node the current object, telling the one before that it stops being current and
    // the new one that it is; null is ignored (answers 0).
    int SetCurrentObject(KNODE* node);
    // Every node's selected bit set to on (the root's stays clear); clearing also ends mark-more
    // mode. Clearing a document with nothing selected does nothing.
    void SelectAll(int on);

    // The tree's ROOT (an empty one is made when missing); PeekRoot makes none.
    ROOT* GetRoot() const;
    ROOT* PeekRoot() const { return m_root; }
    // Moves the layer to number n (first for n <= 1, last past the count), keeping the current
    // object and its selection.
    void MoveLayer(LAYER* layer, int n);
    // Installs another root (null: a new empty one), which becomes the selected current object;
    // the one it replaces belongs to no document any more.
    // recount: count the selected nodes of the new tree (a caller that selects more counts after).
    void SetRoot(ROOT* root, BOOL recount = TRUE);
    // The common header, then the body: schema 3, the roll information, background mode, roll flags, the stored options,
    // the root and the background (only in mode 0); memory copies add the selected count, the
    // current object and the cursor place.
    void Serialize(CArchive& ar) override;
    // Numbers every node in depth-first order from 0 at the ROOT and gives each its relation
    // letter ('h' ROOT, 'd' after its parent, 'r' after its previous sibling, 't' otherwise).
    void NumberNodes();
    // Counts the selected nodes again and stores the count (SetSelectedCount).
    void RecountSelected();
    // The node new nodes of the language attach under (null: none).
    DNODE* GetFocusObject() const;
    void SetFocusObject(DNODE* node);
    // ---- selection and scopes (scene/Selection.cpp) ----
    // Changes the selection by a selection code (the choices of the select command).
    void Select(int code);
    // The cases of Select that work from the text cursor or on the current field, each on its
    // own: the cursor word selected (the cursor left at its end); the cursor row, the rest of the
    // row, the rest of the tab field and the current field toggled; all letters and all layers
    // selected.
    void SelectCursorWord();
    void ToggleCursorRow();
    void ToggleRowEnd();
    void ToggleTabEnd();
    void ToggleField();
    void SelectAllLetters();
    void SelectAllLayers();
    // Stores the number of selected nodes (0 also ends mark-more mode); the text layout is redone
    // and the views redrawn.
    void SetSelectedCount(int count);
    int GetSelectedCount() const { return m_selectedCount; }
    // 0 normal, 1 mark more: new selections add to the selected items.
    int GetSelectionMode() const { return m_selectionMode; }
    void SetSelectionMode(int mode) { m_selectionMode = mode; }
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
    // Whether a node from one to the other (in depth-first order) has its selected bit equal to value.
    static BOOL AnyWithBit(KNODE* from, KNODE* to, int value);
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
    // The body schema of the last title read (3 for a new one).
    int m_storedVersion = 3;
    // A deselection of every node waits for the current letter to be left (m_deselectPending);
    // m_deselecting while it is carried out.
    BOOL m_deselectPending = FALSE;
    BOOL m_deselecting = FALSE;
    // Carries out a pending deselection unless one is under way: every node deselected, both marks
    // cleared, layout pending and a redraw of level 1.
    void CarryOutPendingDeselection();
    // The place of the active view among the views at the last update.
    int m_activeViewIndex = 0;
    // Typing inserts (non-zero) or overtypes.
    BOOL m_insertMode = TRUE;
    // Records the insert mode and roll flags for undo, then sets the mode; the current field's
    // markers go and the view is redrawn.
    void SetInsertMode(int mode);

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
    // The node under a canvas point, walking in order from start (the root when null) up to
    // stop: the nearest node holding it, a letter preferred once one is found; else the nearest
    // letter within reach; else, unless nearestOnly, the nearest node. Nodes of locked layers are
    // passed over, and every node but letters with lettersOnly.
    DNODE* HitTestNode(const D2POINT& point, KNODE* start, KNODE* stop, int nearestOnly, int lettersOnly);

    // ---- views ----
    // With a redraw of more than the changed area pending, every node brings its geometry up to
    // date.
    void UpdateNodes();
    // The document's pending work, then one step of its view's; whether work remains (never
    // without a view, and a title has no view of its own yet).
    BOOL UpdateViews(int flag);
    // Renders and repaints until nothing is left to do.
    void UpdateViewsNow();
    // The same, marked as rendering everything (a swap of the channels shows both titles whole);
    // the mark goes also when an exception passes.
    void RenderAllNow();
    static BOOL IsRenderingAll() { return s_renderingAll; }
    // Whether the view still has work for idle time: none without a view.
    BOOL NeedsIdle() override;
    // ---- the view (render/KgenDocView.cpp) ----
    // Node work of a pending redraw, then every view updated with the changed area.
    void UpdateNodesAndViews();
    // As UpdateViewsNow, stopping early when a message waits.
    void UpdateViewsUntilMessage();
    // The outlines of every node crossing the rectangle (pixels of the matrix), filled first
    // with the backdrop colour when asked.
    void DrawWireFrame(CDC* dc, const RECT& rect, const D4MATRIX& matrix, BOOL fillFirst);
    // ---- rolling and crawling (render/KgenDocScroll.cpp) ----
    BOOL IsScrolling() const { return (m_scrollFlags & 3) != 0; }
    void SetVerticalScroll(BOOL on);
    void SetHorizontalScroll(BOOL on);
    // Each argument 1 on, 2 unchanged, anything else off; on the current graphic document.
    static void SetScroll(int horizontal, int vertical);
    // The area a rolling or crawling title scrolls over (canvas units).
    WRECT GetScrollExtent();
    // The scroll size of the active view in client pixels (0 x 0 without a view).
    SIZE GetScrollSize();
    uint32_t m_rollStamp = 0;
    // ---- pictures (render/KgenDocPictures.cpp) ----
    // A renderer of this title for the raster (options: the renderer's mode; mode: its part).
    KPTR<KGEN_RENDERER> GetRenderer(const RASTER& raster, const D4MATRIX& matrix, const WRECT& box, int options,
                                    int mode);
    KPTR<FBUF> RenderToFbuf(const RASTER& raster, const WRECT& box, int options, int mode);
    // The whole title at its raster once the views are up to date; none without a view.
    KPTR<FBUF> RenderDocumentToFbuf();
    int GetPictureCount() override;
    KPTR<PIXARR> MakeThumbnail() override;
    KPTR<PIXARR> MakePicture(int page) override;
    void GetOpenFilter(CString& text) override;
    void GetExportFilter(CString& text) override;
    static const char* GetDefaultExtension() { return ".vxa"; }
    // The title at the rectangle's size, or none with the reason in the message. The document's
    // raster and layers are always put back.
    KPTR<FBUF> RenderAtResolution(const RECT& rect, CString& message);
    // The whole title at a raster, by the view's renderer when it matches, else by the one kept
    // for the last size asked.
    KPTR<FBUF> RenderAtSize(const RASTER& raster);
    // The file pictures of the title's textures: those read with it and those written with it,
    // each path once (letter case aside). Emptied with the contents.
    void AddPictureName(const CString& path);
    void AddPictureToStore(const CString& path);
    const std::vector<CString>& GetPictureNames() const { return m_pictureNames; }
    const std::vector<CString>& GetPicturesToStore() const { return m_picturesToStore; }
    // ---- background operations (render/KgenDocBackground.cpp) ----
    void MakeColorBars();
    void BackgroundToLayer();
    void UnshapeBackground(int widen, int threshold);
    void DuplicateBackgroundLines(int line);
    void MotionSuppressBackground(int fieldNumber, int interpolate);
    // Keyings of the flattened title: pixels of luminance from the level up (above) or down
    // become transparent, softened over softness steps; or those of the key colour (a packed
    // RGBA value) within the tolerance in each channel.
    void LumaKeyBackground(int level, int softness, int above);
    void ColorKeyBackground(uint32_t key, int tolerance);
    void TextToField(int) {}
    // 1 for the private title of a letter button.
    int m_sample = 0;

    // The field keyboard editing works in. Flags: 1 and 2 make one when there is none, 4 also puts
    // the text cursor into it. Null when there is none and none may be made.
    FIELD* GetCurrentField(int flags = 0) const;
    // Records the background for undo, then sets its shader (null: none) and mode.
    static void SetBackgroundShader(KGEN_DOC* doc, SHADER* shader, int mode);
    SHADER* GetBackgroundShader() const;
    int GetBackgroundMode() const { return m_backgroundMode; }
    // Mode 0 paints the background shader beneath the layers; 1 leaves the clear colour.
    void SetBackgroundMode(int mode);
    void ShowBackground() { SetBackgroundMode(1); }
    // Only a texture or null; anything else answers 0 and changes nothing.
    int SetSubBackground(SHADER* texture);
    // The colour background in force, else the preference's window colour (packed).
    uint32_t GetBackgroundColor() const;
    // A texture painted first, beneath the background; not stored with the title.
    SHADER* GetSubBackground() const { return m_subBackground; }
    // The visible canvas box of the document's view; the application's canvas without one.
    WRECT GetCanvasBox() const;
    int m_backgroundMode = 1;
    // Set from the flag given to SetModified (layers) and by background changes; while either is
    // set, the renderer does not copy the title's stored page pictures.
    int m_layersModified = 0;
    int m_backgroundModified = 0;
    // Set by the renderer when it resampled a stored picture to another raster.
    int m_resampledPicture = 0;
    // Bit 0: the title rolls (scrolls vertically).
    uint32_t m_scrollFlags = 0;
    BOOL IsVerticalScroll() const { return m_scrollFlags & 1; }
    BOOL IsHorizontalScroll() const { return (m_scrollFlags & 2) != 0; }

    // The document's modified flag; setting it makes the roll information stale. An empty title
    // without background or name never counts as modified.
    static void SetModified(KGEN_DOC* doc, BOOL modified);
    void SetModified(BOOL modified) override;
    void SetModifiedFlag(BOOL modified = TRUE) override;
    // Nothing while not ready. The window title as every document's; the current title also
    // names itself in the main window: the program's name, " - " and the file's, "*" when modified.
    void UpdateTitle() override;
    // The channel caption (the role of the title in its channel), else the base's.
    void GetNewDocTitle(CString& text) override;
    // The graphic rectangle of the window layouts.
    CRect GetFrameRect() override;
    // Activates the title's window and, when that succeeded, records the title as its channel's
    // document of its role.
    virtual BOOL ActivateAsChannel();
    // When the display aspect changes, every layer's transform is rescaled to fit.
    void SetRaster(const RASTER& raster, int fitType) override;
    // The names of the layers in order, each cut to 20 characters and a blank, stopping once the
    // text passes 50 characters.
    void GetAutoTitle(CString& text) override;

    // ---- text (render/KgenDocText.cpp) ----
    // The current field's letters replaced by the text: LF a newline, TAB a tab, other word
    // characters letters, anything else (CR) dropped.
    void InsertText(const std::wstring& text);
    // A file of UTF-16 (FF FE) or ANSI text; 0 when it cannot be read, is empty or too large.
    BOOL InsertTextFile(const char* path);
    static constexpr ULONGLONG kMaxTextFile = 4u << 20;
    // The current field's characters, a run of spacers as one blank.
    CString GetCurrentFieldText() const;
    // Row ends from first to last get the amount added to their leading (divided by the rows
    // between unless individual); the first row by its distance from the anchor's row.
    void ApplyLeading(double amount, LETTER* first, LETTER* last, LETTER* anchor, BOOL individual);
    // The picture as a texture background (the mode kept); 0 with a message when it is missing.
    BOOL ReplaceBackground(const char* path, int nonnativeAspect = 0, int unknownResolution = 0);
    // The first replaceable texture of the tree takes the picture.
    void ReplaceTexture(const char* path);
    // The descriptors this title wrote to a file, each with the place its offset went, for
    // whoever writes their glyphs behind it later (null until the first).
    void KeepStoredDesc(KOBJ* desc);
    KOBLIST* GetStoredDescs() const { return m_storedDescs.get(); }
    // ---- clipboard ----
    int GetCopyFormat() override;
    BOOL CanCopy(int format) override;
    BOOL CanPaste(int format) override;
    BOOL CopyToArchive(int format, BOOL cut, CArchive& ar, CString& text) override;
    BOOL PasteFromArchive(int format, CArchive& ar) override;
    // ANSI text converted to characters, each but CR a letter before the cursor letter.
    BOOL PasteText(const char* text) override;
    // Joins a world rectangle into the area to redraw; nothing for a null document.
    static void AddChangedBox(KGEN_DOC* doc, const WRECT& box);
    // Every open title: the whole canvas changed and a partial redraw asked for.
    static void InvalidateAllGraphics();
    // Every open title redrawn fully, its markers built again; a title without a root gets an
    // empty one.
    static void RefreshAllGraphics();
    // Every graphic view of every open title takes the display setting: its render mode (2, or 4
    // for fast rendering).
    static void UpdateAllGraphicViews(int setting);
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
    // The title-modified state shown in the title.
    int m_titleModified = 0;

    uint32_t m_redrawStamp = 0;
    int32_t m_storedOptions = 1;
    BYTE m_pictureFlag = 0;
    std::vector<CString> m_pictureNames;
    std::vector<CString> m_picturesToStore;
    BYTE m_optionByte1 = 1;
    BYTE m_optionByte2 = 0;

    // ---- the selection's font and details (render/KgenDocSelection.cpp) ----
    // Over the selected letters when a letter is current and nodes are selected: 2 mixed, 1 all,
    // 0 none; else the style's font (0 without a style document or a document).
    static int SelectionIsBold(const KGEN_DOC* doc);
    static int SelectionIsItalic(const KGEN_DOC* doc);
    static int SelectionIsSmallCap(const KGEN_DOC* doc);
    // Whether the first selected letter's face (else the style's) can switch: not a face file's,
    // with a bold and a lighter member (bold), an upright member (italic); 1 with no letter.
    static int CanToggleBold(const KGEN_DOC* doc);
    static int CanToggleItalic(const KGEN_DOC* doc);
    static int CanToggleSmallCap(const KGEN_DOC* doc);
    // Over every selected node: whether its look holds a shown detail of the kind.
    static int SelectionHasDetail(const KGEN_DOC* doc, uint32_t kind);

    // ---- menu commands (render/KgenDocCommands.cpp) ----
    // Held once for the program: what arrow nudges and handles do (0 move, 1 size, 2 rotate and
    // skew, 3 kern and leading) and whether nudges take fine steps (1) or coarse ones (0).
    static int GetDisplayMode();
    static int GetCoordinateMode();
    static void SetDisplayMode(int mode);
    static void SetCoordinateMode(int mode);
    afx_msg void OnFileNew();
    afx_msg void OnClearAll();
    afx_msg void OnCopyGraphic();
    afx_msg void OnCutGraphic();
    afx_msg void OnSelectAllLetters();
    afx_msg void OnDeleteSelected();
    afx_msg void OnUpdateDeleteSelected(CCmdUI* item);
    // 34014 to 34034: a horizontal and a vertical code; the pair in force is switched off.
    afx_msg void OnJustify(UINT id);
    afx_msg void OnUpdateJustify(CCmdUI* item);
    afx_msg void OnLayerForward();
    afx_msg void OnLayerBackward();
    afx_msg void OnLayerToFront();
    afx_msg void OnLayerToBack();
    afx_msg void OnFullScreen();
    afx_msg void OnUpdateFullScreen(CCmdUI* item);
    // Half the safe title box each way (a circle of a quarter of its height for the ellipse).
    afx_msg void OnNewRectangle();
    afx_msg void OnNewEllipse();
    // A rectangle of the new rectangle's size painted with a picture the user picks.
    afx_msg void OnPictureRectangle();
    afx_msg void OnUpdateCanAddLayer(CCmdUI* item);
    afx_msg void OnCoordinateMode(UINT id);
    afx_msg void OnUpdateCoordinateMode(CCmdUI* item);
    afx_msg void OnToggleCoordinateMode();
    afx_msg void OnDisplayMode(UINT id);
    afx_msg void OnUpdateDisplayMode(CCmdUI* item);
    // The status pane of the cursor: pixels (row first) when the preference counts in pixels,
    // else screen units snapped to thousandths.
    afx_msg void OnUpdateCoordinates(CCmdUI* item);
    // The current field's cursor in screen units (0, 0 without a field).
    void GetCursorCoordinates(double* x, double* y) const;
    afx_msg void OnClearBackground();
    // The background dialog (34000), find and replace (57636, 57641) and find again (34003).
    afx_msg void OnBackgroundDialog();
    afx_msg void OnFind();
    afx_msg void OnReplace();
    afx_msg void OnFindAgain();
    // This title is the current one and the document of the active window.
    BOOL IsActiveGraphicDoc() const;
    afx_msg void OnSelectField();
    afx_msg void OnUpdateSelectField(CCmdUI* item);
    afx_msg void OnSelectLayers();
    afx_msg void OnRefreshGraphics();
    afx_msg void OnUpdateEnabled(CCmdUI* item);
    afx_msg void OnUpdateNeedsSelection(CCmdUI* item);
    afx_msg void OnUpdateLeaveAlone(CCmdUI* item);

protected:
    DECLARE_MESSAGE_MAP()

private:
    static BOOL s_renderingAll;
    void LayerPosition(int command);
    void NewShape(BOOL ellipse);
    // Background change: modified unless the title is empty and unnamed with mode 1; a full
    // redraw; the roll measured again.
    void MarkBackgroundChange();
    void ReleaseRoot();
    // The current object deselected and let go; the root released with its children detached.
    void DropTree();
    BOOL m_markingBackground = FALSE;
    ROLLINFO m_rollInfo;
    WRECT m_changedArea;
    BOOL m_layoutPending = FALSE;
    KPTR<KNODE> m_currentObject;
    KPTR<KNODE> m_focusObject;
    mutable KPTR<ROOT> m_root;
    KPTR<SHADER> m_backgroundShader;
    KPTR<SHADER> m_subBackground;
    // The renderer of the last size asked of RenderAtResolution other than the view's: the editor
    // link asks the same size request after request.
    KPTR<KGEN_RENDERER> m_sizedRenderer;
    std::unique_ptr<KOBLIST> m_storedDescs;
};

// replace_background and replace_texture.
void register_title_doc_commands();
// replace_background of the current title with the picture, as the user's command.
intptr_t perform_replace_background(int flags, const char* name);
// The selected rectangle replaced by one covering the canvas, with its look; nothing on a locked
// layer or without a selected rectangle.
int cmd_full_screen();
void register_document_menu_commands();

// Makes the document the current graphic document (null for none).
void SetCurrentKgenDoc(KGEN_DOC* doc);

// The current graphic document, or null when none is active.
KGEN_DOC* FindCurrentKgenDoc();
// The current graphic document. Without one, once the program has started, the program title of
// the channel becomes it, made when missing (never while the program closes).
KGEN_DOC* GetCurrentKgenDoc();
