/*
 * Holds the tab stops of a text field and works out which stop a letter belongs to. The command
 * builds a sorted list from its values, and setting the variable makes a list current and gives it
 * to the current field. MakeAction writes a list back in the form the command reads, so the two
 * have to change together. The letter functions keep no state: they walk the letter chain by its
 * flags to find the row, count tabs there, and use that count as a stop number, starting at 1, to
 * ask the field for the stop.
 */
#include "scene/TABLIST.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/PREFERENCE.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/KBindings.h"
#include "lang/KFRAME.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

IMPLEMENT_SERIAL(TABLIST, KOBJ, 1)
IMPLEMENT_KCLASS(TABLIST, "tab ")

namespace {

// Limits the count read from an archive before the vector is sized by it.
constexpr DWORD kMaxStops = 100000;

// The holder is built on the first call, so it does not depend on the order in which static
// objects are built.
KPTR<TABLIST>& CurrentTablist() {
    static KPTR<TABLIST> current;
    return current;
}

const char* KindName(int kind) {
    switch (kind) {
    case TAB_CENTER: return "center";
    case TAB_RIGHT: return "right";
    case TAB_DECIMAL: return "decimal";
    default: return "left";
    }
}

// Zero stands for "not a kind name", which works because no kind has the number 0. The comparison
// is case-sensitive.
int KindOfName(const char* text) {
    if (!strcmp(text, "left"))
        return TAB_LEFT;
    if (!strcmp(text, "center"))
        return TAB_CENTER;
    if (!strcmp(text, "right"))
        return TAB_RIGHT;
    if (!strcmp(text, "decimal"))
        return TAB_DECIMAL;
    return 0;
}

// Does nothing without a current document or field, so a list can be changed before either exists.
void CurrentFieldChanged() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr)
        field->Changed();
}

}  // namespace

TABLIST::TABLIST() : KOBJ(KCLASS_RECORD(TABLIST)) {
    const CString& decimal = GetPreference()->m_decimalTab;
    // Going through unsigned char keeps a character above 127 positive, so that it can equal a
    // letter's code.
    m_decimalChar = decimal.IsEmpty() ? '.' : static_cast<unsigned char>(decimal[0]);
}

void TABLIST::Serialize(CArchive& ar) {
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_stops.size());
        ar << m_decimalChar;
        for (const TAB_STOP& stop : m_stops)
            ar << static_cast<BYTE>(stop.kind) << stop.position;
        return;
    }
    m_stops.clear();
    DWORD count = 0;
    ar >> count;
    ar >> m_decimalChar;
    if (count > kMaxStops)
        KOBJ::ReportBadInput(this);
    // A stop takes 9 bytes in the archive, one for the kind and eight for the position, so 3 stops
    // need 27 more bytes.
    ar.EnsureRemaining(static_cast<ULONGLONG>(count) * 9);
    m_stops.resize(count);
    for (TAB_STOP& stop : m_stops) {
        BYTE kind = 0;
        ar >> kind >> stop.position;
        stop.kind = kind;
    }
}

ACTION* TABLIST::MakeAction() {
    // The stops as the command's list: a kind name wherever the kind changes (every stop when the
    // frame asks for explicit values), then the position.
    const BOOL every = (kframe_current()->m_flags & KF_MAKING_ACTION) != 0;
    // The decimal character, then the list's values.
    const char decimal[2] = {static_cast<char>(m_decimalChar), 0};
    std::vector<KVAL> values;
    values.emplace_back(decimal);
    // Must be the kind cmd_tablist starts with, since leading left stops are written without a
    // name. Stops left 10, left 20 and right 50 with a full stop as decimal become ".", 10, 20,
    // "right", 50.
    int kind = TAB_LEFT;
    for (const TAB_STOP& stop : m_stops) {
        if (every || stop.kind != kind) {
            values.emplace_back(KindName(stop.kind));
            kind = stop.kind;
        }
        KVAL v;
        kval_set_double(stop.position, &v);
        values.push_back(v);
    }
    return make_action(ROUTINE(cmd_tablist), values.data(), static_cast<int>(values.size()));
}

void TABLIST::Apply(KOBJ*) { CurrentFieldChanged(); }

// The stops are swapped, not copied, so the source ends up with this list's old ones. The cast is
// unchecked: the source has to be a TABLIST.
void TABLIST::TakeContents(KOBJ* source) {
    auto* o = static_cast<TABLIST*>(source);
    m_decimalChar = o->m_decimalChar;
    m_stops.swap(o->m_stops);
}

KOBJ* TABLIST::Dup() const {
    auto* copy = new TABLIST;
    copy->m_decimalChar = m_decimalChar;
    copy->m_stops = m_stops;
    return copy;
}

// Compares stop by stop in order, with positions exactly equal, so it relies on both lists being
// sorted. The other object has to be a TABLIST.
BOOL TABLIST::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const TABLIST&>(other);
    if (m_stops.size() != o.m_stops.size() || m_decimalChar != o.m_decimalChar)
        return FALSE;
    for (size_t i = 0; i < m_stops.size(); i++)
        if (m_stops[i].kind != o.m_stops[i].kind || m_stops[i].position != o.m_stops[i].position)
            return FALSE;
    return TRUE;
}

void TABLIST::SetDecimalCharacter(int character) {
    m_decimalChar = character;
    CurrentFieldChanged();
}

void TABLIST::SortStops() {
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const TAB_STOP& a, const TAB_STOP& b) { return a.position < b.position; });
}

TABLIST* GetCurrentTablist() {
    KPTR<TABLIST>& current = CurrentTablist();
    // What the command "tablist" without values makes; made here, since the variable is read
    // while other commands (field) run.
    if (!current)
        current = new TABLIST;
    return current;
}

void SetCurrentTablist(TABLIST* tablist) { CurrentTablist() = tablist; }

TABLIST* cmd_tablist(int listCount, const char* decimalTab) {
    auto* tablist = new TABLIST;
    if (decimalTab && *decimalTab)
        tablist->m_decimalChar = static_cast<unsigned char>(decimalTab[0]);
    // The kind is fixed as each stop is read, before sorting. The values 50, "right", 90, 20 make
    // left 50, right 90 and right 20, which are then ordered as right 20, left 50, right 90.
    int kind = TAB_LEFT;
    list_restart();
    for (int i = 0; i < listCount; i++) {
        KVAL* value = list_next_value();
        if (value->type == KV_STRING) {
            const CString text = kval_string(value);
            if (int named = KindOfName(text)) {
                kind = named;
                continue;
            }
        }
        // Any other value is a number as the language converts it (a text is not read as one).
        tablist->m_stops.push_back({static_cast<uint8_t>(kind), kval_double(value)});
    }
    tablist->m_stops.shrink_to_fit();
    tablist->SortStops();
    return tablist;
}

LETTER* GetTabRowStart(LETTER* letter) {
    LETTER* start = letter;
    while (start->Prev() && !start->Prev()->Is(LF_RUN_END))
        start = start->Prev();
    // The walk back stops at a run end. When that run end is a wrapped tab, it opens this row, so
    // one more step takes it in.
    if (LETTER* prev = start->Prev(); prev && prev->Is(LF_WRAPPED_TAB))
        start = prev;
    return start;
}

int CountTabsBefore(LETTER* letter) {
    int count = 0;
    for (LETTER* l = GetTabRowStart(letter); l && l != letter; l = l->Next())
        count += l->GetCode() == '\t';
    return count;
}

int CountRowTabs(LETTER* letter) {
    int count = 0;
    LETTER* start = GetTabRowStart(letter);
    for (LETTER* l = start; l; l = l->Next()) {
        count += l->GetCode() == '\t';
        // The wrapped tab that opens the row does not end it.
        if (l->Is(LF_RUN_END) && !(l == start && l->Is(LF_WRAPPED_TAB)))
            break;
    }
    return count;
}

int GetTabIndex(LETTER* letter) {
    FIELD* field = letter->GetField();
    if (!field || field->GetTabCount() == 0)
        return 0;
    // Counting would go wrong here: the walk back from a wrapped tab leads into the row it closes,
    // while its stop belongs to the row it opens.
    if (letter->Is(LF_WRAPPED_TAB))
        return 1;
    // A tab counts itself, and another letter gets the number of the tab it follows. In a row a,
    // tab, b, tab, c the second tab gives 1 + 1 = 2, b gives 1 and c gives 2.
    return CountTabsBefore(letter) + (letter->GetCode() == '\t');
}

int GetTabKind(LETTER* letter) {
    if (!letter->Is(LF_CONTROL))
        return 0;
    // An explicit tab-position letter has its kind as its code, so code 2 comes back as TAB_RIGHT
    // without asking the field. Other controls return their code too, so a result need not be one
    // of the kinds.
    if (letter->GetCode() != '\t')
        return static_cast<int>(letter->GetCode());
    FIELD* field = letter->GetField();
    if (!field)
        return TAB_LEFT;
    // GetTabIndex gives 0 when there are no stops, so stop 1 is asked for by number; GetTabStop
    // has to answer for it even then.
    if (letter->Is(LF_WRAPPED_TAB) || field->GetTabCount() == 0)
        return field->GetTabStop(1).kind;
    return field->GetTabStop(GetTabIndex(letter)).kind;
}

LETTER* FindDecimalCharacter(LETTER* letter) {
    FIELD* field = letter->GetField();
    // A field without a tablist aligns on a full stop. Only the low byte of the stored character
    // is compared.
    const unsigned decimal =
        field && field->GetTablist() ? static_cast<unsigned char>(field->GetTablist()->m_decimalChar) : '.';
    for (LETTER* l = letter->Next(); l && !l->Is(LF_BREAK); l = l->Next())
        if (l->GetCode() == decimal)
            return l;
    return nullptr;
}

LETTER* GetTabColumnEnd(LETTER* letter) {
    if (letter->Is(LF_RUN_END) && !letter->Is(LF_WRAPPED_TAB))
        return letter;
    LETTER* last = letter;
    for (LETTER* l = letter->Next(); l; l = l->Next()) {
        last = l;
        // A spacer is passed over although it may count as a break. The letter returned is the
        // closing break itself, not the last one before it.
        if (l->Is(LF_BREAK) && !l->Is(LF_SPACER))
            return l;
    }
    return last;
}

// Looks back one letter without walking, so it finds the row's start only from the first letter
// after the wrap.
LETTER* GetRowStartWithTab(LETTER* letter) {
    LETTER* prev = letter->Prev();
    return prev && prev->Is(LF_WRAPPED_TAB) ? prev : letter;
}

int cmd_tab_set(int) { return 0; }
int cmd_tab_clear(int) { return 0; }
void TabStopStub(int, int, int) {}

namespace {

int cmd_tablist_wrapper(KVAL* a, int n) {
    // The values after the list follow its n values (none: the first value is the decimal).
    const CString decimal = kval_chars(&a[n]);
    kval_set_object(cmd_tablist(n, decimal), &a[0]);
    return 0;
}
int cmd_tab_set_wrapper(KVAL* a, int) { return cmd_tab_set(kval_int(&a[0])); }
int cmd_tab_clear_wrapper(KVAL* a, int) { return cmd_tab_clear(kval_int(&a[0])); }

// The row of nulls marks the end of the table.
const K_BINDING kTablistBindings[] = {
    {"tablist", cmd_tablist_wrapper, ROUTINE(cmd_tablist), nullptr},
    {"tab_set", cmd_tab_set_wrapper, ROUTINE(cmd_tab_set), nullptr},
    {"tab_clear", cmd_tab_clear_wrapper, ROUTINE(cmd_tab_clear), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

int sysvar_tablist_get(KVAL* value, SYSVAR_DESC*) {
    kval_set_object(GetCurrentTablist(), value);
    return 1;
}

// A tablist becomes the current one and the current field's; any other value is refused.
int sysvar_tablist_set(KVAL* value, SYSVAR_DESC*) {
    auto* tablist = static_cast<TABLIST*>(kval_object_of_class(value, RUNTIME_CLASS(TABLIST)));
    // Refused before anything changes, so a wrong value leaves the current list in place.
    if (!tablist)
        return 0;
    SetCurrentTablist(tablist);
    KGEN_DOC* doc = GetCurrentKgenDoc();
    // Without a document or a current field, only the current tablist changes.
    if (FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr)
        field->SetTablist(tablist);
    return 1;
}

}  // namespace

void register_tablist_commands() {
    k_plug_commands(kTablistBindings);
    k_plug_sysvar("tablist", sysvar_tablist_get, sysvar_tablist_set, nullptr);
}
