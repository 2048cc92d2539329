// The 68 system variables: the table, lookups with subscripts, reading and assigning, and the
// getters and setters that belong to the language (ticker, clock, epsilon, random, date, time,
// returnval). Getters owned by other subsystems are plugged in with k_plug_sysvar; until then
// reading them answers that they are not available yet.
#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <algorithm>
#include <cstring>

#include "lang/ARCHIVE.h"
#include "lang/KBinding.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KOBJ.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KSysvars.h"
#include "lang/KUtil.h"

// Follows @epsilon: EpsilonSet makes it 10000 times the assigned value. Until then it is 1e-8.
double k_matrix_tolerance = 1e-8;

// Declared outside the unnamed namespace below, because inside it these names would mean functions
// private to this source.
int sysvar_listcount_get(KVAL* value, SYSVAR_DESC* row);
int sysvar_listnext_get(KVAL* value, SYSVAR_DESC* row);
int sysvar_screenbox(KVAL* value, SYSVAR_DESC* row);

namespace {

// The reason for the last refused assignment. kval_fail writes it, sysvar_subscript empties it
// before each attempt, and sysvar_bad_assignment adds it to the error.
CString g_sysvarFailText;
// The generator's whole state: k_random_seed replaces it and k_random_next advances it.
uint32_t g_random = 1;

// Fills getter, setter and default columns alike. k_error does not return, so no value is
// answered. k_plugged_sysvar_getter compares with this address to tell a placeholder from a real
// getter.
int NotAvailable(KVAL*, SYSVAR_DESC* row) {
    k_error("@%s is not available yet", row->name);
}

int WorkingSetGet(KVAL* v, SYSVAR_DESC*) {
    kval_set_int(working_set_limit(), v);
    return 1;
}
// The tick count has 32 bits, so at 60 fields a second the counter stays below 257,698,038 and the
// cast to a signed number keeps its value.
int TickerGet(KVAL* v, SYSVAR_DESC*) {
    kval_set_int(static_cast<int32_t>(ticker_now()), v);
    return 1;
}
// Milliseconds divided by 100 give tenths of a second: 2350 ms reads as 23. The count starts again
// at 0 when the system's 32-bit tick count wraps, after about 49.7 days.
int ClockGet(KVAL* v, SYSVAR_DESC*) {
    kval_set_int(static_cast<int32_t>(GetTickCount() / 100), v);
    return 1;
}
// Shared by @date and k_short_date, which differ in the format flag. The call is told of 90 of the
// 91 zeroed bytes, so the last one stays a terminator; a failure gives an empty text.
int DateText(KVAL* v, DWORD format) {
    char text[91] = {0};
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, format, nullptr, nullptr, text, 90))
        text[0] = 0;
    kval_set_string(text, v);
    return 1;
}
int DateGet(KVAL* v, SYSVAR_DESC*) { return DateText(v, DATE_LONGDATE); }
int TimeGet(KVAL* v, SYSVAR_DESC*) {
    char text[91] = {0};
    if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, 90))
        text[0] = 0;
    kval_set_string(text, v);
    return 1;
}
int RandomGet(KVAL* v, SYSVAR_DESC*) {
    kval_set_double(k_random_next(), v);
    return 1;
}
int RandomSet(KVAL* v, SYSVAR_DESC*) {
    k_random_seed(kval_double(v));
    return 1;
}
// Refuses with 0 before anything is changed. An accepted value goes to three places that have to
// agree: the row's storage, the language's epsilon and the matrix tolerance.
int EpsilonSet(KVAL* v, SYSVAR_DESC* row) {
    double e = kval_double(v);
    // Written as a negated comparison so that an undefined number is refused along with zero and
    // negatives.
    if (!(e > 0))
        return 0;
    // Reading the variable gives back what was stored.
    if (row && row->storage)
        *static_cast<double*>(row->storage) = e;
    set_k_epsilon(e);
    // An epsilon of 1e-12 gives a tolerance of 1e-8.
    k_matrix_tolerance = e * 10000;
    return 1;
}
// Answers a copy of the current frame's result, so changing the value read does not replace that
// result.
int ReturnvalGet(KVAL* v, SYSVAR_DESC*) {
    kval_copy(&kframe_current()->m_result, v);
    return 1;
}

// Storage of plain number rows. The type has to stay int32_t, since sysvar_get reads it through a
// pointer of that type.
int32_t g_build = 3, g_revision = 0, g_fieldsPerSec = 60, g_colorspace = 2;
double g_epsilonStore = 1e-16;
// One line of slots for each object variable; OBJ_SLOT gives the address of the first. As statics
// they start null, which is how sysvar_get knows that a default still has to be made.
KOBJ* g_objectSlots[40][8];

// The table carries no count; CHOICE_LAST on the final entry marks its end, so a new choice goes
// before that entry or takes over the mark.
const CHOICE_DESC kColorspaceChoices[] = {{"hsv", 2, "Hue/saturation/value", 0},
                                          {"hsl", 3, "Hue/saturation/luminance", 0},
                                          {"yuv", 4, "YUV (D-1)", 0},
                                          {"ntsc", 5, "NTSC", CHOICE_LAST}};

#define ROW(name, desc, flags, storage, get, set, def, tag, choices, cat, lo, hi) \
    {name, desc, flags, storage, get, set, def, tag, choices, cat, lo, hi, 0}
#define OBJ_SLOT(i) static_cast<void*>(&g_objectSlots[i][0])
#define NA NotAvailable

// The type bits of the flags tell how sysvar_get reads the storage: 0 an int32_t, 1 a double, 2 a
// text pointer, 3 a choice number, 4 an object slot, others a KVAL. The storage is cast without a
// check, so flags and pointer must be changed together. The array size is fixed: a row taken out
// without lowering K_SYSVAR_COUNT would leave a null name for the lookups to compare.
SYSVAR_DESC g_rows[K_SYSVAR_COUNT] = {
    ROW("object", "General variable for saving an object", 0x0014, OBJ_SLOT(0), nullptr, sysvar_object_set, nullptr, 0, nullptr, 0x00400000, 0, 0),
    ROW("version", "Vexa's current software version", 0x0102, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("build", "Vexa's current build number", 0x0000, &g_build, nullptr, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("revision", "The revision number of the current software build", 0x0000, &g_revision, nullptr, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("dots", "The number of horizontal pixels in a scan line", 0x0100, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("lines", "The number of vertical pixels (visible scan lines)", 0x0100, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("resolution", "User-defined value for total number of vertical screen units (see Options/Preferences/Advanced)", 0x0101, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x02000040, 0, 0),
    ROW("res_factor", "Ratio of @resolution to default resolution", 0x0111, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x02000040, 0, 0),
    ROW("screenbox", "The BOX representing the output frame buffer resolution, in dots and lines", 0x2904, nullptr, sysvar_screenbox, nullptr, nullptr, ktag("box "), nullptr, 0x02400000, 0, 0),
    ROW("colorspace", "The color space used by hsv", 0x0003, &g_colorspace, nullptr, sysvar_colorspace_set, nullptr, 0, kColorspaceChoices, 0x00000800, 0, 0),
    ROW("wordwrap", "If true, word wrap is enabled for typing text", 0x0100, nullptr, NA, NA, nullptr, 0, nullptr, 0x00000008, 0, 0),
    ROW("cursor_x", "Text cursor horizontal location in screen units", 0x0101, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000008, 0, 0),
    ROW("cursor_y", "Text cursor vertical location in screen units", 0x0101, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000008, 0, 0),
    ROW("cursor_dot", "Text cursor horizontal location in pixels", 0x0101, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000008, 0, 0),
    ROW("cursor_line", "Text cursor vertical location in pixels", 0x0101, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000008, 0, 0),
    ROW("current_dir", "Current directory", 0x0112, nullptr, NA, NA, nullptr, 0, nullptr, 0x00000001, 0, 0),
    ROW("ticker", "A counter which advances at the start of each field", 0x0100, nullptr, TickerGet, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("fieldspersec", "Video fields per second (50 for PAL, 60 for NTSC)", 0x0000, &g_fieldsPerSec, nullptr, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("date", "The current date", 0x0102, nullptr, DateGet, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("time", "The current time", 0x0102, nullptr, TimeGet, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("clock", "A counter which advances every tenth of a second", 0x0100, nullptr, ClockGet, nullptr, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("random", "A random number between 0.0 and 1.0 (to seed the random number generator, assign a value to @random)", 0x0101, nullptr, RandomGet, RandomSet, nullptr, 0, nullptr, 0x00200000, 0, 0),
    ROW("recording", "If true, the Macro recorder is currently ON", 0x0000, &g_macroRecording, nullptr, nullptr, nullptr, 0, nullptr, 0x00020000, 0, 0),
    ROW("listcount", "The number of items in the -list parameter of the current macro", 0x0100, nullptr, sysvar_listcount_get, nullptr, nullptr, 0, nullptr, 0x00020000, 0, 0),
    ROW("listnext", "Return the next item in the list (for -list parameters)", 0x0105, nullptr, sysvar_listnext_get, nullptr, nullptr, 0, nullptr, 0x00020000, 0, 0),
    ROW("noval", "No value (the value of a parameter with no default value)", 0x0105, nullptr, sysvar_noval_get, nullptr, nullptr, 0, nullptr, 0x00020000, 0, 0),
    ROW("null", "The null object", 0x0105, nullptr, sysvar_null_get, nullptr, nullptr, 0, nullptr, 0x00400000, 0, 0),
    ROW("epsilon", "A very small real number, virtually zero", 0x0001, &g_epsilonStore, nullptr, EpsilonSet, nullptr, 0, nullptr, 0x02000000, 0, 0),
    ROW("black", "The COLOR black", 0x2004, OBJ_SLOT(1), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("light_grey", "The COLOR light grey", 0x2004, OBJ_SLOT(2), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("grey", "The COLOR grey", 0x2004, OBJ_SLOT(3), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("dark_grey", "The COLOR dark grey", 0x2004, OBJ_SLOT(4), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("clear", "A clear (transparent) COLOR", 0x2004, OBJ_SLOT(5), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("white", "The COLOR white", 0x2004, OBJ_SLOT(6), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("red", "The COLOR red", 0x2004, OBJ_SLOT(7), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("green", "The COLOR green", 0x2004, OBJ_SLOT(8), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("blue", "The COLOR blue", 0x2004, OBJ_SLOT(9), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("yellow", "The COLOR yellow", 0x2004, OBJ_SLOT(10), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("cyan", "The COLOR cyan", 0x2004, OBJ_SLOT(11), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("magenta", "The COLOR magenta", 0x2004, OBJ_SLOT(12), nullptr, nullptr, NA, ktag("colr"), nullptr, 0x00000800, 0, 0),
    ROW("root", "The ROOT node of the current graphic", 0x0104, nullptr, NA, NA, nullptr, ktag("root"), nullptr, 0x00800000, 0, 0),
    ROW("identity", "The identity XFORM", 0x2014, OBJ_SLOT(13), nullptr, nullptr, NA, ktag("xfrm"), nullptr, 0x00800000, 0, 0),
    ROW("screenfbox", "The FBOX representing the output frame buffer, in user-defined screen units", 0x2104, nullptr, NA, nullptr, nullptr, ktag("fbox"), nullptr, 0x02400000, 0, 0),
    ROW("safefbox", "The FBOX representing the Safe Title Area, in screen units", 0x0504, nullptr, NA, nullptr, nullptr, ktag("fbox"), nullptr, 0x02400000, 0, 0),
    ROW("preference", "User preferences, as specified in Options/Preferences", 0x0804, OBJ_SLOT(14), nullptr, NA, NA, ktag("pref"), nullptr, 0x00000040, 0, 0),
    ROW("settings", "The current system settings (Preset Styles, Shaders, etc.)", 0x0904, nullptr, NA, NA, NA, ktag("setg"), nullptr, 0x00000040, 0, 0),
    ROW("windows", "The current window settings", 0x0904, nullptr, NA, NA, NA, ktag("wind"), nullptr, 0x00000040, 0, 0),
    ROW("toolbars", "The current toolbar settings", 0x0904, nullptr, NA, NA, NA, ktag("tool"), nullptr, 0x00000040, 0, 0),
    ROW("styles", "The current system styles", 0x0904, nullptr, NA, NA, NA, ktag("styl"), nullptr, 0x00000040, 0, 0),
    ROW("layout_list", "The list of user-defined layouts", 0x0904, nullptr, NA, NA, NA, ktag("layl"), nullptr, 0x00000080, 0, 0),
    ROW("debug_options", "Debug options for Vexa", 0x0014, OBJ_SLOT(15), nullptr, NA, NA, ktag("debg"), nullptr, 0x01000000, 0, 0),
    ROW("hardware", "Vexa's current hardware settings", 0x0804, OBJ_SLOT(16), nullptr, NA, NA, ktag("hard"), nullptr, 0x00000040, 0, 0),
    ROW("layer_number", "The number of the selected layer", 0x0100, nullptr, NA, NA, nullptr, 0, nullptr, 0x00000010, 0, 0),
    ROW("row_number", "The text cursor's row number", 0x0100, nullptr, NA, NA, nullptr, 0, nullptr, 0x00000008, 0, 0),
    ROW("font", "The Current Style's FONT", 0x0104, nullptr, NA, NA, nullptr, ktag("font"), nullptr, 0x00000200, 0, 0),
    ROW("fontlist", "The current FONT presets, [1] to [8]", 0x4104, nullptr, NA, NA, nullptr, ktag("font"), nullptr, 0x00000200, 1, 8),
    ROW("look", "The Current Style's LOOK", 0x0104, nullptr, NA, NA, nullptr, ktag("look"), nullptr, 0x00000400, 0, 0),
    ROW("looklist", "The current LOOK presets, [1] to [8]", 0x4104, nullptr, NA, NA, nullptr, ktag("look"), nullptr, 0x00000400, 1, 8),
    ROW("tablist", "The current tab settings (a TABLIST object)", 0x0104, nullptr, NA, NA, nullptr, ktag("tab "), nullptr, 0x00000008, 0, 0),
    ROW("whiteface", "A FACE detail with color=@white", 0x0114, nullptr, NA, nullptr, nullptr, ktag("face"), nullptr, 0x00000800, 0, 0),
    ROW("underline_shader", "Default underline shader", 0x0114, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000800, 0, 0),
    ROW("returnval", "The return value of the last command performed", 0x0105, nullptr, ReturnvalGet, nullptr, nullptr, 0, nullptr, 0x00020000, 0, 0),
    ROW("working_set", "Working set size obtained from system", 0x0110, nullptr, WorkingSetGet, nullptr, nullptr, 0, nullptr, 0x01000000, 0, 0),
    ROW("heap_max", "Maximum size heap is allowed to get", 0x0110, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x01000000, 0, 0),
    ROW("glyph_cache_used", "Glyph cache used", 0x0110, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x01000000, 0, 0),
    ROW("glyph_cache_max", "Glypy cache maximum", 0x0110, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x01000000, 0, 0),
    ROW("working_dir", "Working directory", 0x0112, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000001, 0, 0),
    ROW("selected", "Selected text", 0x0102, nullptr, NA, nullptr, nullptr, 0, nullptr, 0x00000008, 0, 0),
};

#undef ROW
#undef OBJ_SLOT
#undef NA

// The row found last, which spares a scan when the same variable is used repeatedly. The rows do
// not move, so the pointer stays good.
SYSVAR_DESC* g_cached = nullptr;

}  // namespace

// The rows in the order of the table above, not in name order.
SYSVAR_DESC* sysvar_table() { return g_rows; }

namespace {

// The rows in name order (k_strcmp), built once at start-up, null-terminated. The same pass names
// the rows that have nowhere to keep their value (the object slots are empty from the start).
SYSVAR_DESC** SortedRows() {
    // Only the pointers are sorted. The rows stay in place, so row addresses held elsewhere, such
    // as g_cached, remain right.
    static SYSVAR_DESC** sorted = [] {
        auto** rows = new SYSVAR_DESC*[K_SYSVAR_COUNT + 1];
        for (int i = 0; i < K_SYSVAR_COUNT; i++) {
            SYSVAR_DESC& row = g_rows[i];
            rows[i] = &row;
            if (!row.storage && !row.getter)
                debug_printf("system variable @%s :no address\n", row.name);
        }
        std::stable_sort(rows, rows + K_SYSVAR_COUNT,
                         [](const SYSVAR_DESC* a, const SYSVAR_DESC* b) { return k_strcmp(a->name, b->name) < 0; });
        // The closing null lets sysvar_reset_indexes walk the rows without a count.
        rows[K_SYSVAR_COUNT] = nullptr;
        return rows;
    }();
    return sorted;
}

}  // namespace

// Can be called repeatedly, and find_named_value does so at each lookup: the two assignments
// repeat the same values and the sort runs the first time only.
void sysvar_install() {
    sysvar_table_rows = g_rows;
    sysvar_table_size = K_SYSVAR_COUNT;
    SortedRows();
}

void k_short_date(KVAL* value) { DateText(value, DATE_SHORTDATE); }

uint32_t ticker_now() {
    // A 64-bit product: in 32 bits the product of milliseconds and fields wraps after about 20
    // hours at 60 fields a second, and the counter would fall back to near 0.
    uint64_t ticks = GetTickCount();
    // Multiplying before dividing keeps parts of a second: 50 ms at 60 fields gives 3000 / 1000 =
    // 3, while dividing first would give 0.
    return static_cast<uint32_t>(ticks * static_cast<uint64_t>(g_fieldsPerSec) / 1000u);
}

// Advances a linear congruential generator modulo 2^32 and scales the result to the range from 0
// to 1.
double k_random_next() {
    g_random = g_random * 1103515245u + 12345u;
    // The upper 16 bits of the state become the low bits of the result and the lowest 15 bits go
    // above them, giving 31 bits. From the initial state 1, the state becomes 1103527590 and r is
    // 2124825030, which is answered as about 0.989.
    uint32_t r = (g_random >> 16) | ((g_random & 0x7FFFu) << 16);
    return r * 4.656612875245797e-10;
}

// The sign is dropped, so -7 and 7 start the same sequence, and so does 7.9, whose fraction is cut
// off.
void k_random_seed(double x) {
    x = std::fabs(x);
    // An infinite or undefined seed has no low bits to take.
    if (!std::isfinite(x))
        x = 0;
    // Scaled up because seeds below 1 would otherwise all be cut to 0. A seed of 0.5 becomes
    // 1073741823.
    if (x < 1)
        x *= 2147483647.0;
    // The remainder keeps the conversion to 64 bits within range, which the language requires. The
    // low 32 bits are then the state: 4294967301 gives 5.
    g_random = static_cast<uint32_t>(static_cast<uint64_t>(std::fmod(x, 18446744073709551616.0)));
}

// Answers 0, the code for a refused assignment, so a setter can return this call directly and
// leave its reason behind.
int kval_fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_string_v(g_sysvarFailText, format, args);
    va_end(args);
    return 0;
}

// Takes the bare name without the @ and compares case. Answers 0 when no row has that name. A null
// getter or default routine leaves the present one in place.
int k_plug_sysvar(const char* name, SYSVAR_ROUTINE getter, SYSVAR_ROUTINE setter, SYSVAR_ROUTINE def) {
    for (SYSVAR_DESC& row : g_rows)
        if (strcmp(row.name, name) == 0) {
            if (getter)
                row.getter = getter;
            // Unlike the other two, the setter is replaced even by null, which makes the variable
            // read-only, as sysvar_subscript refuses a row without a setter.
            row.setter = setter;
            if (def)
                row.defaultRoutine = def;
            return 1;
        }
    return 0;
}

// Null covers three cases: an unknown name, a row read from its storage, and a getter that is
// still the placeholder.
SYSVAR_ROUTINE k_plugged_sysvar_getter(const char* name) {
    for (SYSVAR_DESC& row : g_rows)
        if (strcmp(row.name, name) == 0)
            return row.getter != NotAvailable ? row.getter : nullptr;
    return nullptr;
}

// Finds the row and notes the subscript in it. The row is shared, so a later lookup of the same
// variable with another subscript overwrites the first; use the row before looking up again.
SYSVAR_DESC* find_named_value(const char* name, int subscript) {
    sysvar_install();
    CString n(name);
    int bracket = n.Find('[');
    // A subscript in the name wins over the argument: fontlist[3] gives the name fontlist and the
    // subscript 3.
    if (bracket >= 0) {
        subscript = atoi(static_cast<LPCSTR>(n) + bracket + 1);
        n = n.Left(bracket);
    }
    SYSVAR_DESC* row = nullptr;
    if (g_cached && strcmp(g_cached->name, n) == 0)
        row = g_cached;
    for (int i = 0; !row && i < K_SYSVAR_COUNT; i++)
        if (strcmp(g_rows[i].name, n) == 0)
            row = &g_rows[i];
    if (!row)
        return nullptr;
    // The cache holds the row alone; the subscript is set afresh below, for a cached row too.
    g_cached = row;
    // A bare indexed name carries the subscript 0, below every index: it is neither read nor
    // assigned. All indexes (0xFFFF) are taken only where that is asked for (learn, release).
    row->currentIndex = (row->flags & SYSVAR_INDEXED) ? static_cast<uint16_t>(subscript) : 0;
    return row;
}

// The leading @ is required here and stripped for the lookup. A wrong form is a runtime error,
// while an unknown name answers null and is left to the caller.
SYSVAR_DESC* find_sysvar_entry(const char* name) {
    if (!name || name[0] != '@')
        k_runtime_error("Bad sysvar name '%s'!!", name ? name : "");
    return find_named_value(name + 1, 0);
}

// For an indexed row the subscript counts from the lowest index: with a lowest index of 1,
// subscript 3 is the slot at offset 2. The mark 0xFFFF for all indexes gives the start of the
// block.
void* sysvar_storage(SYSVAR_DESC* row) {
    if (!row->storage)
        return nullptr;
    if ((row->flags & SYSVAR_INDEXED) && row->currentIndex != 0xFFFF)
        return static_cast<KOBJ**>(row->storage) + (row->currentIndex - row->lowestIndex);
    return row->storage;
}

// The same offset that sysvar_storage uses, as a number. Rows without subscripts, and the mark for
// all indexes, give 0.
int sysvar_index(SYSVAR_DESC* row) {
    if (!(row->flags & SYSVAR_INDEXED) || row->currentIndex == 0xFFFF)
        return 0;
    return row->currentIndex - row->lowestIndex;
}

// Makes the variable the owner of the object. The address test keeps out rows that are not part of
// this table.
void sysvar_store_ref(KOBJ* object, SYSVAR_DESC* row) {
    if (object && row >= g_rows && row < g_rows + K_SYSVAR_COUNT)
        object->SetOwner(sysvar_ref(row));
}

// Reads by the row's type. The value is cleared first, so a row with neither getter nor storage
// answers an empty value.
void sysvar_get(SYSVAR_DESC* row, KVAL* value) {
    if (!row)
        k_error("@variable not found");
    kval_clear(value);
    int type = row->flags & SYSVAR_TYPE_MASK;
    bool getter = (row->flags & SYSVAR_GETTER) && row->getter;
    if (type == 4) {
        KOBJ* object = nullptr;
        if (getter) {
            row->getter(value, row);
            object = k_object(value);
        } else if (void* slot = sysvar_storage(row)) {
            auto** s = static_cast<KOBJ**>(slot);
            // A default object is made at the first read of an empty slot and kept there, so later
            // reads give the same object.
            if (!*s && row->defaultRoutine) {
                KVAL made;
                row->defaultRoutine(&made, row);
                KOBJ::SetPtr(s, k_object(&made));
                // Without a setter the variable is read-only, and its object is marked constant as
                // well; @black is such a row.
                if (*s && !row->setter)
                    (*s)->SetFlags(KOBJ_CONSTANT);
            }
            object = *s;
        }
        kval_set_object(object, value);
        // An object that already has an owner keeps it, so reading it through a variable does not
        // take it from where it belongs.
        if (object && !(row->flags & SYSVAR_NO_OWNER) && !object->GetOwner())
            sysvar_store_ref(object, row);
        return;
    }
    // A choice is kept as a number and normally answered by name: @colorspace holding 2 reads as
    // hsv, unless the row has SYSVAR_CHOICE_INT.
    if (type == 3) {
        int n = 0;
        if (getter) {
            row->getter(value, row);
            n = kval_int(value);
        } else {
            // A choice row without an active getter has to have storage, which is read here
            // directly.
            n = *static_cast<int32_t*>(row->storage);
        }
        if (row->flags & SYSVAR_CHOICE_INT)
            kval_set_int(n, value);
        else
            kval_set_string(kwtab_name(row->choices, n), value);
        return;
    }
    // For these types a getter is used even when the SYSVAR_GETTER flag is not set. Object and
    // choice rows above need both the flag and the routine.
    if (getter || row->getter) {
        row->getter(value, row);
        return;
    }
    if (!row->storage)
        return;
    switch (type) {
    case 0: kval_set_int(*static_cast<int32_t*>(row->storage), value); break;
    case 1: kval_set_double(*static_cast<double*>(row->storage), value); break;
    case 2: kval_set_string(*static_cast<const char**>(row->storage), value); break;
    default: kval_copy(static_cast<KVAL*>(row->storage), value); break;
    }
}

void get_sysvar_val(const char* name, KVAL* value) {
    SYSVAR_DESC* row = find_sysvar_entry(name);
    if (!row)
        k_error("undefined system variable '%s'", name);
    sysvar_get(row, value);
}

// Answers null for a variable whose value is not an object; an unknown name is an error raised by
// get_sysvar_val.
KOBJ* find_sysvar(const char* name) {
    KVAL value;
    get_sysvar_val(name, &value);
    // A number or a text is no object: the data of the local copy would be gone on return.
    if (value.type == KV_OBJ)
        return value.payload.object;
    return nullptr;
}

// Turns a text or number into a value of the row's choice table, or -1 when none fits. For
// @colorspace the text hsl and the number 3 both give 3, while an ambiguous abbreviation is
// refused at once.
int sysvar_set_choice(KVAL* value, SYSVAR_DESC* row) {
    if (value->type == KV_STRING) {
        const char* text = value->StringChars();
        const CHOICE_DESC* choice = kwtab_find(row->choices, text);
        if (choice == K_AMBIGUOUS_CHOICE)
            return -1;
        if (choice)
            return choice->value;
        if (strlen(text) > 1)
            return -1;
    }
    // A single character that names no choice is tried by its character code. It is taken as
    // unsigned, so that codes above 127 do not turn negative.
    int n = value->type == KV_STRING ? static_cast<unsigned char>(value->StringChars()[0]) : kval_int(value);
    if (kwtab_find_value(row->choices, n))
        return n;
    // Serves tables whose values are digit characters: the number 3 is tried as 3 first, then as
    // the character code 51.
    if (n >= 0 && n <= 9 && kwtab_find_value(row->choices, '0' + n))
        return '0' + n;
    return -1;
}

// Carries out the whole assignment: it checks the subscript, converts a choice and calls the
// setter, whose answer it passes on. 0 means refused.
int sysvar_subscript(KVAL* value, SYSVAR_DESC* row) {
    // Emptied first, so that a refusal without a reason is not reported with the reason of an
    // earlier one.
    g_sysvarFailText.Empty();
    // With limits 1 to 8, a bare name (subscript 0) is refused as too low and the mark 0xFFFF as
    // too high, so an assignment has to name one element.
    if ((row->flags & SYSVAR_INDEXED) &&
        (row->currentIndex < row->lowestIndex || row->currentIndex > row->highestIndex))
        return kval_fail("Subscript for @variable out of range");
    if (!row->setter)
        return 0;
    if ((row->flags & SYSVAR_TYPE_MASK) == 3) {
        int choice = sysvar_set_choice(value, row);
        if (choice < 0)
            return 0;
        // The caller's value is overwritten with the number, so setters of choice rows do not have
        // to know the names.
        kval_set_int(choice, value);
    }
    return row->setter(value, row);
}

// With a reason noted, the error for @fontlist[9] reads: Invalid assignment to
// @fontlist[9]:Subscript for @variable out of range. Without one the part after the name is left
// out.
void sysvar_bad_assignment(const char* name, KVAL*) {
    if (!g_sysvarFailText.IsEmpty()) {
        CString text = g_sysvarFailText;
        k_error("Invalid assignment to %s:%s", name, static_cast<LPCSTR>(text));
    }
    k_error("Invalid assignment to %s", name);
}

// An unknown name is fatal here, while get_sysvar_val reports it as an ordinary error.
void set_sysvar_val(const char* name, KVAL* value) {
    SYSVAR_DESC* row = find_sysvar_entry(name);
    if (!row)
        k_fatal("set_sysvar_val(): undefined system variable '%s'", name);
    sysvar_subscript(value, row);
}

void set_sysvar_object(const char* name, KOBJ* object) {
    KVAL value;
    kval_set_object(object, &value);
    set_sysvar_val(name, &value);
}

// Empties the object slots that the row itself holds. Rows of other types, settings rows and rows
// with a getter are left alone.
void sysvar_release_row(SYSVAR_DESC* row) {
    if ((row->flags & SYSVAR_TYPE_MASK) != 4 || (row->flags & SYSVAR_SETTINGS) || row->getter ||
        !row->storage)
        return;
    uint16_t current = row->currentIndex;
    // With limits 1 to 8 and the mark for all indexes the count is 8 - 1 + 1 = 8; a single
    // subscript or an unindexed row gives 1.
    int count = ((row->flags & SYSVAR_INDEXED) && current == 0xFFFF)
                    ? row->highestIndex - row->lowestIndex + 1 : 1;
    for (int i = 0; i < count; i++) {
        // For several slots the loop steps from the start of the block; for one, sysvar_storage
        // picks the slot of the current subscript.
        KOBJ** slot = count > 1 ? static_cast<KOBJ**>(row->storage) + i : static_cast<KOBJ**>(sysvar_storage(row));
        KOBJ::UnsetPtr(slot);
    }
    row->currentIndex = current;
}

// Lets go of the objects held by all rows but the settings. A variable with a default routine
// makes its object again at the next read.
void sysvar_reset_indexes() {
    for (SYSVAR_DESC** rows = SortedRows(); *rows; rows++) {
        SYSVAR_DESC& row = **rows;
        if (row.flags & SYSVAR_SETTINGS)
            continue;
        // Set before the release, so that every slot of an indexed row is emptied and not just the
        // one used last. The mark stays until the next lookup sets a subscript.
        if (row.flags & SYSVAR_INDEXED)
            row.currentIndex = 0xFFFF;
        sysvar_release_row(&row);
    }
}

// Gives the name as a program writes it, such as @fontlist[3]. Subscript 0 and the mark for all
// indexes add no bracket, and a null row gives an empty text.
CString sysvar_name_text(const SYSVAR_DESC* row) {
    if (!row)
        return CString();
    CString text;
    text.Format("@%s", row->name);
    if (row->currentIndex != 0 && row->currentIndex != 0xFFFF) {
        CString index;
        index.Format("[%d]", row->currentIndex);
        text += index;
    }
    return text;
}
