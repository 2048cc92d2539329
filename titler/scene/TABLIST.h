// TABLIST: the tab stops of a text field: stops sorted by position (per cent of the row's length
// from its start), each with an alignment kind, and the character decimal stops align on. One
// tablist is the current one: what the `tablist` variable reads and what a new field takes.
#pragma once
#include <vector>

#include "lang/KOBJ.h"

class FIELD;

// Alignment kinds of stops; the same numbers as the explicit tab-position letters.
enum { TAB_CENTER = 1, TAB_RIGHT = 2, TAB_DECIMAL = 3, TAB_LEFT = 11 };

struct TAB_STOP {
    uint8_t kind = TAB_LEFT;
    double position = 0;
};

class TABLIST : public KOBJ {
    DECLARE_SERIAL(TABLIST)
    DECLARE_KCLASS(TABLIST)
public:
    // No stops; the decimal character from the preference.
    TABLIST();
    // Schema 1: count, decimal character, then kind byte and position of each stop. A loaded
    // count above 100000 is bad input.
    void Serialize(CArchive& ar) override;
    ACTION* MakeAction() override;
    // The current field lays out again.
    void Apply(KOBJ* other) override;
    KOBJ* Dup() const override;
    // edit: the values the creating command gives, from the object it made.
    void TakeContents(KOBJ* source) override;

    int GetCount() const { return static_cast<int>(m_stops.size()); }
    // Sets the character and lays the current field out again.
    void SetDecimalCharacter(int character);
    // Stable sort by position, ascending.
    void SortStops();

    int32_t m_decimalChar = '.';
    std::vector<TAB_STOP> m_stops;

protected:
    BOOL IsEqualData(const KOBJ& other) const override;
};

class LETTER;
// The tab questions of a letter. The row starts after the last run end before the letter, with a
// wrapped tab just before that counted as part of the row.
LETTER* GetTabRowStart(LETTER* letter);
// Tabs from the row's start up to, not including, the letter.
int CountTabsBefore(LETTER* letter);
// Tabs of the letter's whole row.
int CountRowTabs(LETTER* letter);
// 0 without stops; 1 for a wrapped tab; else the tabs from the row's start through the letter.
int GetTabIndex(LETTER* letter);
// 0 for a letter that is not a control; a control's code, but for a tab the kind of its stop.
int GetTabKind(LETTER* letter);
// The first letter after it, before a non-drawing letter, that is the decimal character.
LETTER* FindDecimalCharacter(LETTER* letter);
// The letter itself when it ends a row and is not a wrapped tab; else the next non-drawing letter
// that is not a spacer (the last letter when none).
LETTER* GetTabColumnEnd(LETTER* letter);
// The wrapped tab before the letter, or the letter.
LETTER* GetRowStartWithTab(LETTER* letter);

// The current tablist, made on first use: no stops, the preference's decimal character.
TABLIST* GetCurrentTablist();
// Replaces the current tablist (counted).
void SetCurrentTablist(TABLIST* tablist);
// The `tablist` command: values of the running command's list (kind names switch the kind of the
// following stops, other values are positions) and the first character of decimal_tab.
TABLIST* cmd_tablist(int listCount, const char* decimalTab);
// `tab_set` and `tab_clear` take their values and change nothing.
int cmd_tab_set(int type);
int cmd_tab_clear(int all);
void TabStopStub(int, int, int);
void register_tablist_commands();
