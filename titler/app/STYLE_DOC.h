// STYLE_DOC: the style document (type 3), the style the user is about to type with: a font, a
// look, the detail of the look being edited and a saved style. One is open for the whole session.
// The style follows the selection of the current title unless it is locked, and every change of
// it goes to the current field at once. The style commands (font_edit, look_edit, look_replace,
// the detail commands and layer_edit) change it as one undo step each.
#pragma once
#include "app/TARSO_DOC.h"
#include "lang/KPTR.h"
#include "render/LOOK.h"

class DETAIL;
class FONT;
class SHADER;

class STYLE_DOC : public TARSO_DOC {
    DECLARE_SERIAL(STYLE_DOC)
public:
    STYLE_DOC();
    ~STYLE_DOC() override;

    // ---- the document ----
    // The common header, then schema 1, the font, the look and the has-glyphs byte; a style file
    // being read may carry stored letter glyphs after them, a memory copy the current detail.
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    CRect GetFrameRect() override;
    // The font and look the font and look commands make by default, filled from preset 1 and
    // given to the current title's selection.
    BOOL OnNewDocument() override;
    // A style document is never written to a file: FALSE, nothing changes.
    BOOL SaveToFile(const char* path, BOOL quiet) override;
    void WritePictures(CFile*) override {}
    int UpdateViews(int) override { return 0; }
    void OnFileNew() override;
    void GetDefaultName(CString&) override {}
    // The kind of the current title's current layer ("Text", "Rectangle" ...), else the base
    // title; unchanged without a current title.
    void GetNewDocTitle(CString& text) override;
    void OnTitleChanged(int) override {}

    // ---- operations the style document adds ----
    virtual SHADER* GetCurrentDetailShader();
    // The class name of the current detail in lower case ("face", "edge" ...); empty for none.
    virtual void GetCurrentDetailKind(CString& text);
    // Runs detail_edit with the shader for the current detail, unless it has that shader already.
    virtual void SetCurrentDetailShader(SHADER* shader);

    // ---- the style ----
    // The font and look; an empty slot is filled from preset 1 first (the look as a copy).
    FONT* GetFont();
    LOOK* GetLook();
    // The slots as they are, without filling an empty one.
    FONT* GetFontSlot() const { return m_font; }
    LOOK* GetLookSlot() const { return m_look; }
    // Each records the document for undo and keeps a copy of its own of what is given; null
    // empties the slot. Then empty slots are filled from preset 1 and the style goes to the
    // current field. Nothing happens when the object is the one held.
    void SetFont(FONT* font);
    void SetLook(LOOK* look);
    void SetStyle(FONT* font, LOOK* look);
    // The current field of the current title, when the title is empty, takes the style; the
    // document counts as modified unless the font's style file holds stored glyphs for the look.
    void UpdateAndApply();

    // ---- details ----
    // A negative index changes nothing; any other is recorded for undo and kept within the look.
    void SetCurrentDetail(int index);
    int GetCurrentDetailIndex() const { return m_currentDetail; }
    DETAIL* GetDetail(int index);
    DETAIL* GetCurrentDetail() { return GetDetail(m_currentDetail); }
    // The detail of the kind (a detail class tag) gets the shader (null takes the detail away);
    // the style only, not the selection. Answers what applying the style answers (0 without a
    // look to change).
    int SetDetailShader(uint32_t kind, SHADER* shader);

    // ---- edits (the style commands) ----
    // Records the document, remembers the style as it is and makes font and look copies of
    // their own, so that the previous ones stay untouched.
    void PrepareEdit();
    // After an edit of the object (the font, the look, a detail or a detail's shader): the style
    // goes to the current field and, with toSelection, to the current title's selection; when it
    // reached no selection the style is locked. Answers 1, or 0 when the object is neither the
    // font nor part of the look (nothing is applied).
    int ApplyEdit(KOBJ* object, int toSelection);

    // ---- the saved style and the selection ----
    // Remembers the current font and look as the saved style; the undo step gets the old one.
    void SaveStyle();
    FONT* GetSavedFont() const { return m_savedFont; }
    LOOK* GetSavedLook() const { return m_savedLook; }
    void SetSavedFont(FONT* font);
    void SetSavedLook(LOOK* look);
    // The saved font and look become the style (whichever of them exists).
    void RestoreStyle();
    // With a current field in the current title and either a selection there, or auto_select on
    // while the style is not locked: the style of the field's first selected letter (nothing when
    // no letter of it is selected). Otherwise the saved style comes back.
    void TakeStyleFromSelection();
    // A locked style does not follow the selection.
    void SetLocked(int flag) { m_locked = flag; }
    int IsLocked() const { return m_locked; }

    // ---- font attributes (the font toolbar) ----
    void SetBold(int flag);
    void SetItalic(int flag);
    void SetSmallCap(int flag);
    // With a selection in the current title: font_change with the name and size; otherwise the
    // style's font is edited ("typeface=" when a name is given, "size=" when the size is not 0).
    void ApplyFontChoice(const char* name, double size);

    int m_hasGlyphs = 0;

private:
    // A private copy of the font before one of its attributes changes.
    FONT* PrepareFontAttribute();
    void FillFromPreset();
    void TakeFont(FONT* font);
    void TakeLook(LOOK* look);

    KPTR<FONT> m_font;
    KPTR<LOOK> m_look;
    int m_currentDetail = 0;
    KPTR<FONT> m_savedFont;
    KPTR<LOOK> m_savedLook;
    KPTR<FONT> m_previousFont;
    KPTR<LOOK> m_previousLook;
    int m_locked = 0;
};

// The open style document, or null. mode as DOC_MANAGER::FindDoc makes one when there is none
// (0: none made).
STYLE_DOC* GetStyleDoc(int mode = 0);

// The style commands' bodies and their runs from code (as typed: recorded for undo and macros).
int cmd_layer_edit(int listCount);
int cmd_font_change(const char* name, double size);
int cmd_font_edit(int listCount);
int cmd_look_replace(LOOK* look);
int cmd_look_edit(int listCount);
int cmd_detail_set(int index);
int cmd_detail_edit(int index, int listCount);
int cmd_detail_insert(DETAIL* detail, int index);
int cmd_detail_delete(int index);
intptr_t perform_font_change(int flags, const char* name, double size);
intptr_t perform_look_replace(int flags, LOOK* look);
intptr_t perform_detail_set(int flags, int index);
intptr_t perform_detail_insert(int flags, DETAIL* detail, int index);
intptr_t perform_detail_delete(int flags, int index);
// The K command lines the style editors run as typed: "font_edit %s", "look_edit %s",
// "layer_edit %s", and "detail_edit %d %s" with the current detail.
void run_font_edit(const char* params);
void run_look_edit(const char* params);
void run_layer_edit(const char* params);
void run_detail_edit(const char* params);
// The style commands and the variables @font and @look.
void register_style_document();
