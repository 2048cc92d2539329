// PRESETS_DOC: the presets document (type 6): 24 style presets, each a font and a look, that the
// user applies to text with one click or one key. A preset without a font or look takes its
// default (a font text and a look of the built-in look library) when first asked for. The preset
// commands of the style table and the variables @font, @look, @fontlist and @looklist reach them.
#pragma once
#include <windows.h>

#include <vector>

#include "app/TARSO_DOC.h"
#include "lang/KPTR.h"

class FONT;
class LOOK;
class KGEN_DOC;

class PRESETS_DOC : public TARSO_DOC {
    DECLARE_SERIAL(PRESETS_DOC)
public:
    static const int kPresets = 24;

    PRESETS_DOC();
    ~PRESETS_DOC() override;

    // The common header, then schema 1 and the 24 font and look pairs. A font whose glyphs its
    // style file does not store loses its file name (reported as a missing style file when read),
    // and a loaded look has its clip and video shaders replaced.
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    CRect GetFrameRect() override;
    // With its window shown: the title, then one slice of the sample letters.
    int UpdateViews(int hint) override;
    // Every empty preset gets its defaults; the document is not modified.
    BOOL OnNewDocument() override;
    void GetDefaultName(CString& text) override { text.Empty(); }
    void GetNewDocTitle(CString& text) override;

    // The preset's font or look (its default filled in first); null for a missing document or an
    // index outside 1 to 24.
    static FONT* GetPresetFont(PRESETS_DOC* doc, int index);
    static LOOK* GetPresetLook(PRESETS_DOC* doc, int index);
    // The slot takes a copy of its own; the document is modified when the preset changed.
    static void SetPresetFont(PRESETS_DOC* doc, int index, FONT* font);
    static void SetPresetLook(PRESETS_DOC* doc, int index, LOOK* look);
    // Recorded for undo; a missing font or look is the style document's; the preset becomes the
    // selected one. An index outside 1 to 24 does nothing.
    void SetPreset(int index, FONT* font, LOOK* look);
    // Records the selection for undo, then selects 1 to 24 (anything else selects none) and gives
    // the preset's style to the style document and the current title's selection.
    static void SelectPreset(PRESETS_DOC* doc, int number);
    // The selected preset if it equals the style, else the first preset that does (it becomes
    // the selected one); 0 for none.
    static int FindMatchingPreset(PRESETS_DOC* doc);
    // The title's distinct letter styles become presets 1, 2 ... (at most 24), then preset 1 is
    // selected.
    void TakePresetsFromDocument(KGEN_DOC* title);

    // The defaults: the font text and the look library row of each preset (1 for an index
    // outside 1 to 24).
    static const char* GetDefaultFontText(int index);
    static int GetDefaultLookRow(int index);

    // Menu commands: 34057 to 34081 select a preset (as a recorded select_style_preset); 34149
    // sets the presets to their defaults (a recorded clear), and 34012 does that and makes the 16
    // custom colours white. The update of a preset's item names its font and size and its key
    // ("Shift+F" and the number), and checks the preset matching the style.
    afx_msg void OnSelectPreset(UINT id);
    afx_msg void OnUpdateSelectPreset(CCmdUI* cmd);
    afx_msg void OnUpdatePresetMenu(CCmdUI* cmd);
    afx_msg void OnClearPresets();
    afx_msg void OnResetPresetsAndColors();
    // The item text of a preset: "%d - %s %s", then "\t" the prefix and the number unless the
    // prefix is empty; empty outside 1 to 24.
    CString PresetItemText(int index, const char* prefix);

    int m_selected = 0;
    int m_checked[kPresets] = {};
    // The application's accelerators (resource 128), copied on first use.
    const std::vector<ACCEL>& GetAccelerators();
    // The key of the first accelerator of the command: "Alt+", "Ctrl+", "Shift+" as it has them,
    // then the key's name or character; empty when no accelerator runs it.
    CString GetKeyText(int command);

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::vector<ACCEL> m_accelerators;
    BOOL m_acceleratorsCopied = FALSE;
    KPTR<FONT> m_fonts[kPresets];
    KPTR<LOOK> m_looks[kPresets];
};

// The presets document (made as FindDoc makes documents in the mode; 0: none made), or null.
PRESETS_DOC* GetPresetsDoc(int mode);

int cmd_set_style_preset(int number);
int cmd_select_style_preset(int number);
int cmd_pick_style();
int cmd_pick_font();
int cmd_pick_look();
int cmd_pick_presets();
intptr_t perform_set_style_preset(int flags, int number);
intptr_t perform_select_style_preset(int flags, int number);
// The preset commands and @font, @look, @fontlist, @looklist.
void register_presets_document();
