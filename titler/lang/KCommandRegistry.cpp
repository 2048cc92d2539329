// The command tables (generated from KCommandTables.inc), the sorted registry of built-in
// commands, the command lists of the other scopes and every lookup of commands by name.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "lang/KValidators.h"
#include "lang/KValues.h"
#include "lang/PGM.h"
#include "lang/VAR.h"

#include "app/DOC_MANAGER.h"

// Validators of the arithmetic commands (KBuiltins.cpp).
int sine_range_check(KVAL* value, KPARAM* parameter);
// The file-name check of typeface and style-file names (app/FileNameCheck.cpp).
int valid_file_name(KVAL* value, KPARAM* parameter);
// In this file it checks the filterscale row of the font command, whose default is 50.
int valid_int_1_250(KVAL* value, KPARAM* parameter);
// A texture's picture name must be given (render/TEXTURE.cpp).
int valid_texture_name(KVAL* value, KPARAM* parameter);
// The rows of hardware (render/HARDWARE.cpp) and channel (render/TV_BOARD.cpp).
extern const PARAM_DESC kp_hardware[];
// Declared without a length, so code here can find the end only by the flag on the last row. The
// defining file needs extern visible on its definition too: a const array at namespace scope has
// internal linkage in C++ and would otherwise not be found by the linker.
extern const PARAM_DESC kp_channel[];
// The rows of replace_background and replace_texture (render/KgenDocText.cpp).
extern const PARAM_DESC kp_replace_background[];
extern const PARAM_DESC kp_replace_texture[];

namespace {

// Keeps a whole number in the pointer-typed default column. The value is widened to intptr_t
// first, so -1 keeps its sign when it is cast back. A fraction does not survive the trip:
// LIT(0.25) would store 0.
#define LIT(v) reinterpret_cast<const void*>(static_cast<intptr_t>(v))
// The columns are name, second name, flags, validator, choice list, default routine, default value
// and class tag, then two that the rows of this file leave null. This form fills only the name and
// the flags, so the row itself supplies no default.
#define P(name, flags) {name, nullptr, flags, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr}
// The default is either a LIT number or the address of a text, and the pointer does not tell
// which. The flags have to agree with it: compare 0x800 with LIT(0) and 0x802 with an empty text.
#define PD(name, flags, def) {name, nullptr, flags, nullptr, nullptr, nullptr, def, 0, nullptr, nullptr}
#define PC(name, flags, def, tag) {name, nullptr, flags, nullptr, nullptr, nullptr, def, tag, nullptr, nullptr}
#define PV(name, flags, validator) {name, nullptr, flags, validator, nullptr, nullptr, nullptr, 0, nullptr, nullptr}

// Rows stand in argument order, because bodies take their values by position, as w_define and
// w_forget further down do. A row inserted in the middle shifts the index of the arguments after
// it, so the body has to change as well. The closing row has to carry the 0x100 bit, which ends
// the walks that test PARAM_LAST; there is no null row at the end.
const PARAM_DESC kp_learn[] = {
    P("list", 0x206), PD("commands", 0xC00, LIT(0)), PD("vars", 0xC00, LIT(0)),
    PD("string", 0x802, ""), PD("clear", 0xC00, LIT(0)), PD("declare", 0xD00, LIT(0))};
const PARAM_DESC kp_edit[] = {
    PD("object", 0x1004, "node"), P("params", 0x2205), PD("delete", 0x800, LIT(0)),
    PD("thru", 0x800, LIT(0)), PD("insert", 0x800, LIT(0)), PD("relative", 0xC00, LIT(0)),
    PD("all", 0x1004, "null"), PD("conservative", 0xD10, LIT(0))};
const PARAM_DESC kp_extract[] = {P("object", 0x004), P("param_name", 0x005),
                                 PD("index", 0x900, LIT(1))};
// The trailing space belongs to the tag: ktag gives 0x626F7820 for the four characters, but
// 0x00626F78 for the three letters alone, which is a different class tag.
const PARAM_DESC kp_box2fbox[] = {PC("box", 0x1104, "screenbox", ktag("box "))};
const PARAM_DESC kp_fbox2box[] = {PC("fbox", 0x1104, "screenfbox", ktag("fbox"))};
// The edges' default routines belong to the frame-buffer box.
const PARAM_DESC kp_fbox[] = {P("top", 0x061), P("bottom", 0x061), P("left", 0x061),
                              P("right", 0x161)};
const PARAM_DESC kp_curve[] = {P("list", 0x305)};
// The flags are fixed at 0x801, without the bit of a closing row. The last row of the table is
// therefore written with PD and 0x900.
#define PR(name, def) PD(name, 0x801, LIT(def))
const PARAM_DESC kp_xform[] = {
    PR("ox", 0),  PR("oy", 0),  PR("oz", 0),  PR("s", 1),   PR("sx", 1),  PR("sy", 1),  PR("sz", 1),
    PR("rx", 0),  PR("ry", 0),  PR("rz", 0),  PR("tx", 0),  PR("ty", 0),  PR("tz", 0),  PR("kxy", 0),
    PR("kxz", 0), PR("kyx", 0), PR("kyz", 0), PR("kzx", 0), PR("kzy", 0), PD("local", 0x900, LIT(0))};
#undef PR
// A parameter row holds a pointer to its choice list and no length, so the final entry has to
// carry CHOICE_LAST. The number in an entry stands for the keyword; these begin at 5, so they must
// not be taken for positions in the list.
const CHOICE_DESC kc_layer_position[] = {
    {"set", 5, "Set layer position to number", 0},
    {"forward", 6, "Move layer forward one (closer)", 0},
    {"backward", 7, "Move layer backward one (farther)", 0},
    {"to_front", 8, "Move layer to front", 0},
    {"to_back", 9, "Move layer to back", CHOICE_LAST}};
const PARAM_DESC kp_layer_position[] = {
    {"command", nullptr, 0x003, nullptr, kc_layer_position, nullptr, nullptr, 0, nullptr, nullptr},
    PD("number", 0x900, LIT(0))};
const CHOICE_DESC kc_layer_select[] = {
    {"layer", 0, "Select a layer (must specify number)", 0},
    {"next", 1, "Select next layer", 0},
    {"previous", 2, "Select previous layer", 0},
    {"first", 3, "Select first layer", 0},
    {"last", 4, "Select last layer", CHOICE_LAST}};
const PARAM_DESC kp_layer_select[] = {
    {"which", nullptr, 0x003, nullptr, kc_layer_select, nullptr, nullptr, 0, nullptr, nullptr},
    PD("number", 0x900, LIT(0))};
const PARAM_DESC kp_root[] = {PC("xform", 0x1104, "identity", ktag("xfrm"))};
const PARAM_DESC kp_node[] = {PC("xform", 0x1004, "identity", ktag("xfrm")), PD("insert", 0x800, LIT(0)),
                              PD("attach", 0x900, LIT(1))};
const PARAM_DESC kp_spline[] = {
    P("list", 0x205),          PD("time", 0x801, LIT(0)),       PD("increment", 0x801, LIT(1)),
    PD("tension", 0x801, LIT(0)), PD("continuity", 0x801, LIT(0)), PD("bias", 0x801, LIT(0)),
    PD("dynamic", 0x800, LIT(1)), PD("value", 0x905, LIT(0))};
const PARAM_DESC kp_splineval[] = {
    {"spline", nullptr, 0x004, nullptr, nullptr, nullptr, nullptr, ktag("spln"), nullptr, nullptr},
    P("time", 0x001), PD("normalize", 0x800, LIT(1)), PD("attach", 0x800, LIT(1)),
    PD("geometric", 0x900, LIT(0))};
// The scope and selection choices of the node commands and of select.
const CHOICE_DESC kc_scope[] = {
    {"cursor", 38, "The cursor character", 0},
    {"selected", 31, "All selected characters/layers", 0},
    {"word", 23, "The cursor word", 0},
    {"row", 24, "The cursor row", 0},
    {"rowend", 10, "From cursor character to end of row", 0},
    {"tabend", 33, "From cursor character to end of tab field", 0},
    {"all", 26, "All characters in all text fields", 0},
    {"field", 25, "All characters in current field", 0},
    {"font", 34, "All characters that match the current font", 0},
    {"look", 35, "All characters that match the current look", 0},
    {"style", 36, "All characters that match the current style", CHOICE_LAST}};
// Keywords that also occur in kc_scope have the same numbers there, for example word 23, row 24,
// rowend 10 and style 36; kc_case_what and kc_text_delete agree with them too. Keep one number per
// unit across these lists, so that a value means the same whichever command it came through.
const CHOICE_DESC kc_select[] = {
    {"none", 20, "", 0},
    {"letter", 21, "Select the cursor letter", 0},
    {"node", 22, "", 0},
    {"word", 23, "Select the cursor word", 0},
    {"row", 24, "Select the cursor row", 0},
    {"rowend", 10, "Select from cursor through end of row", 0},
    {"tabend", 33, "Select from cursor to end of tab field", 0},
    {"field", 25, "Select the current field", 0},
    {"all", 26, "Select all characters in all text fields", 0},
    {"letters", 37, "Select all characters in the current text field", 0},
    {"layers", 43, "Select all layers", 0},
    {"clear", 29, "Clear all selected characters", 0},
    {"font", 34, "Select all characters that match the current font", 0},
    {"look", 35, "Select all characters that match the current look", 0},
    {"style", 36, "Select all characters that match the current style", 0},
    {"more", 28, "Enter mark more mode. Add new selections to the currently selected items.", 0},
    {"nomore", 27, "Exit mark more mode.", CHOICE_LAST}};
// The corners count from 0, so none has to be -1. PPIN uses that -1 as its default.
const CHOICE_DESC kc_pin[] = {{"none", -1, "", 0}, {"sw", 0, "", 0}, {"se", 1, "", 0},
                              {"ne", 2, "", 0},    {"nw", 3, "", CHOICE_LAST}};
// A real left out keeps the old component: it arrives as the no-value real.
int noval_real_default(KVAL* value, KPARAM*) {
    // The marker lets a body tell an argument left out from an explicit 0, which a literal default
    // of 0 could not do. The colour rows further down share this routine.
    kval_set_double(K_NOVAL_REAL, value);
    // A result of 1 reports that the value is filled in. The validator object_of_class_or_null
    // answers 1 for success in the same way and hands back the result of kparam_fail for a
    // refusal.
    return 1;
}
// The flags lack the 0x800 of the rows with a literal default, because here the routine supplies
// the value.
#define PN(name) {name, nullptr, 0x001, nullptr, nullptr, noval_real_default, nullptr, 0, nullptr, nullptr}
// The argument picks 0x903 or 0x803, which differ only in the 0x100 bit of a closing row. Pass 1
// exactly where no row follows: a 1 too early would hide the remaining parameters from the walks,
// and a missing 1 would let them run past the end of the array. The default 31 is the keyword
// selected.
#define PWHAT(last) {"what", nullptr, (last) ? 0x903u : 0x803u, nullptr, kc_scope, nullptr, LIT(31), 0, nullptr, nullptr}
#define PPIN {"pin", nullptr, 0x803, nullptr, kc_pin, nullptr, LIT(-1), 0, nullptr, nullptr}
const PARAM_DESC kp_select[] = {
    {"what", nullptr, 0x903, nullptr, kc_select, nullptr, LIT(20), 0, nullptr, nullptr}};
const PARAM_DESC kp_origin[] = {PN("x"), PN("y"), PWHAT(1)};
const PARAM_DESC kp_translate[] = {PN("x"), PN("y"), PWHAT(0), PD("pixel", 0x900, LIT(0))};
// Here absolute closes the table, so PWHAT takes 0. In kp_size, which has the same rows but no
// absolute, PWHAT comes last and takes 1.
const PARAM_DESC kp_scale[] = {PN("s"), PN("sx"), PN("sy"), PPIN, PWHAT(0), PD("absolute", 0x900, LIT(0))};
const PARAM_DESC kp_size[] = {PN("s"), PN("sx"), PN("sy"), PPIN, PWHAT(1)};
const PARAM_DESC kp_width[] = {PN("width"), PWHAT(1)};
const PARAM_DESC kp_height[] = {PN("height"), PWHAT(1)};
const PARAM_DESC kp_rotate[] = {PN("rz"), PWHAT(0), PD("absolute", 0x900, LIT(0))};
const PARAM_DESC kp_skew[] = {PN("skew"), PPIN, PWHAT(0), PD("absolute", 0x900, LIT(0))};
#undef PN
#undef PWHAT
#undef PPIN
const CHOICE_DESC kc_corners[] = {{"discontinuous", 1, "Separate frames either side of a corner", 0},
                                   {"averaged", 2, "One frame along the mean direction", 0},
                                   {"rounded", 3, "Frames turning around the corner", CHOICE_LAST}};
// Bezier segments of a path are flattened to a hundredth unless the call says otherwise.
int path_flatness_default(KVAL* value, KPARAM*) {
    // LIT would cut a hundredth down to 0, so this default has to be written by a routine instead
    // of standing in the row.
    kval_set_double(0.01, value);
    return 1;
}
// The first path has to be of the class tagged curv. The second leaves the class column at 0,
// since its default is the null object and a class test by the binding would refuse that.
const PARAM_DESC kp_path[] = {
    {"path", nullptr, 0x004, nullptr, nullptr, nullptr, nullptr, ktag("curv"), nullptr, nullptr},
    PD("path2", 0x1004, "null"),
    {"corners", nullptr, 0x803, nullptr, kc_corners, nullptr, LIT(1), 0, nullptr, nullptr},
    PD("real_beztang", 0x800, LIT(1)), PD("scale_bez", 0x800, LIT(0)),
    {"flatness", nullptr, 0x101, nullptr, nullptr, path_flatness_default, nullptr, 0, nullptr, nullptr}};
const PARAM_DESC kp_point[] = {P("x", 0x001), P("y", 0x001), PD("z", 0x901, LIT(0))};
const PARAM_DESC kp_world2line[] = {P("worldline", 0x101)};
const PARAM_DESC kp_world2dot[] = {P("worlddot", 0x101)};
const PARAM_DESC kp_line2world[] = {P("line", 0x100)};
const PARAM_DESC kp_dot2world[] = {P("dot", 0x100)};
const CHOICE_DESC kc_filename_part[] = {
    {"path", 0, "Path name(not including simple name)", 0},
    {"drive", 1, "Drive name", 0},
    {"simple", 2, "Simple name (base + extension)", 0},
    {"base", 3, "Base name (simple name without extension)", 0},
    {"extension", 4, "Extension", CHOICE_LAST}};
// With part left out the value 2 applies, the simple name: for a file title.pic in some folder
// that is title.pic, without the folder.
const PARAM_DESC kp_filename_util[] = {
    PD("name", 0x80802, ""),
    {"part", nullptr, 0x903, nullptr, kc_filename_part, nullptr, LIT(2), 0, nullptr, nullptr}};
const PARAM_DESC kp_box[] = {PD("top", 0x840, LIT(0)), PD("bottom", 0x1040, "lines"),
                             PD("left", 0x840, LIT(0)), PD("right", 0x1140, "dots")};
const PARAM_DESC kp_angle[] = {P("angle", 0x101)};
const PARAM_DESC kp_sine[] = {PV("sine", 0x101, sine_range_check)};
const PARAM_DESC kp_cosine[] = {PV("cosine", 0x101, sine_range_check)};
const PARAM_DESC kp_tangent[] = {P("tangent", 0x101)};
// Unlike kp_sine and kp_cosine, these rows have no range validator, so a pair that is not
// normalised, such as 3 and 4, passes the table.
const PARAM_DESC kp_atan2[] = {P("sine", 0x001), P("cosine", 0x101)};
// A negative input has no real root: refused, as asin refuses a sine beyond 1, not answered with
// a value that is no number.
const PARAM_DESC kp_sqrt[] = {PV("input", 0x101, valid_real_nonneg)};
const PARAM_DESC kp_power[] = {P("number", 0x001), P("power", 0x101)};
const PARAM_DESC kp_abs[] = {P("number", 0x101)};
// The shape layers' parameters (rectangle and ellipse alike).
const PARAM_DESC kp_rectangle[] = {
    {"box", nullptr, 0x1004, nullptr, nullptr, nullptr, "safefbox", ktag("fbox"), nullptr, nullptr},
    {"look", nullptr, 0x1004, nullptr, nullptr, nullptr, "look", ktag("look"), nullptr, nullptr},
    {"xform", nullptr, 0x1004, nullptr, nullptr, nullptr, "identity", ktag("xfrm"), nullptr, nullptr},
    PD("same_priority", 0xC00, LIT(0)), PD("show", 0xC00, LIT(1)), PD("attach", 0x800, LIT(1)),
    PD("add", 0xC00, LIT(0)),      PD("lock", 0xD00, LIT(0))};

// The graphic editing commands given their rows here: case, leading, rows, kerning, the detail
// and background shaders, the background operations and the switches of the document.
#define PCHO1(name, choices, def, last) \
    {name, nullptr, (last) ? 0x903u : 0x803u, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
const CHOICE_DESC kc_case_func[] = {{"capitalize", 0, "Capitalize each word", 0},
                                    {"lower", 1, "Lower case", 0},
                                    {"upper", 2, "Upper case", CHOICE_LAST}};
const CHOICE_DESC kc_case_what[] = {
    {"selected", 31, "All selected characters", 0}, {"letter", 21, "The cursor letter", 0},
    {"node", 22, "", 0}, {"word", 23, "The cursor word", 0}, {"row", 24, "The cursor row", 0},
    {"rowend", 10, "From cursor character to end of row", 0}, {"field", 25, "All characters in current field", 0},
    {"all", 26, "All characters in all text fields", 0},
    {"select_or_all", 32, "The selection, else the current field", CHOICE_LAST}};
// A call without arguments means capitalize (0) on select_or_all (32), that is the selection if
// there is one and the current field otherwise.
const PARAM_DESC kp_case[] = {PCHO1("func", kc_case_func, 0, 0), PCHO1("what", kc_case_what, 32, 1)};
const CHOICE_DESC kc_up_down[] = {{"up", 5, "", 0}, {"down", 6, "", CHOICE_LAST}};
const PARAM_DESC kp_leading[] = {P("amount", 0x001), PCHO1("direction", kc_up_down, 5, 0),
                                 PD("select", 0xC00, LIT(0)), PD("pixel", 0xC00, LIT(0)),
                                 PD("individual", 0xD00, LIT(1))};
// The default is down (6), while kp_leading takes up (5) from the same list. Check both tables
// before changing the numbers of kc_up_down.
const PARAM_DESC kp_row_exchange[] = {PCHO1("direction", kc_up_down, 6, 1)};
const PARAM_DESC kp_shift_row[] = {PD("amount", 0x801, LIT(0)), PD("pixel", 0xD00, LIT(0))};
// The numbers match the cursor directions in kc_text_cursor, where left is 3 and right is 4; up 5
// and down 6 of kc_up_down match them as well.
const CHOICE_DESC kc_kern_direction[] = {{"right", 4, "", 0}, {"left", 3, "", CHOICE_LAST}};
const PARAM_DESC kp_kern[] = {P("kern", 0x001), PCHO1("direction", kc_kern_direction, 4, 0),
                              PCHO1("what", kc_scope, 31, 0), PD("pixel", 0xD00, LIT(0))};
// The shader of a detail or of the background: any K object, checked by the body.
const PARAM_DESC kp_detail_shader[] = {PD("shader", 0x1004, "null"), PD("hide", 0xD00, LIT(0))};
const PARAM_DESC kp_unshape[] = {PD("widen", 0x800, LIT(0)), PD("threshold", 0x900, LIT(0))};
const PARAM_DESC kp_duplicate_line[] = {PD("line", 0x900, LIT(0))};
const PARAM_DESC kp_motion_suppress[] = {PD("field_number", 0x800, LIT(1)), PD("interpolate", 0xD00, LIT(1))};
const CHOICE_DESC kc_on_off[] = {{"on", 1, "", 0}, {"off", 0, "", CHOICE_LAST}};
// Differs from kp_on_off_status only in the name of the parameter. Both default to 1, so a bare
// call asks for on.
const PARAM_DESC kp_on_off_value[] = {PCHO1("value", kc_on_off, 1, 1)};
const PARAM_DESC kp_on_off_status[] = {PCHO1("status", kc_on_off, 1, 1)};
// The third value is the default of both axes in kp_scroll, which lets a call set one axis and
// leave the other as it is.
const CHOICE_DESC kc_scroll_axis[] = {{"off", 0, "", 0}, {"on", 1, "", 0}, {"unchanged", 2, "", CHOICE_LAST}};
const PARAM_DESC kp_scroll[] = {PCHO1("horizontal", kc_scroll_axis, 2, 0), PCHO1("vertical", kc_scroll_axis, 2, 1)};
const PARAM_DESC kp_text_to_field[] = {PD("multiple", 0xD00, LIT(0))};
#undef PCHO1

// The application's document, file and clipboard commands. The keyword lists of document types
// are filled by the document manager once the templates exist.
#define PCH(name, choices, def, last) \
    {name, nullptr, (last) ? 0x903u : 0x803u, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
// The default in kp_clear is 1, so a call without a type asks for the current graphic to be
// cleared, not the current document, which is 0.
const CHOICE_DESC kc_clear[] = {
    {"current", 0, "Clear the current document", 0},
    {"graphic", 1, "Clear the current graphic", 0},
    {"layers", 2, "Clear the layers in the current graphic", 0},
    {"background", 3, "Clear the background in the current graphic", 0},
    {"macro", 4, "Clear the current macro", 0},
    {"shader_presets", 5, "Set the shader presets to their defaults", 0},
    {"style_presets", 6, "Set the style presets to their defaults", 0},
    {"style", 7, "Set the current style to the default style", 0},
    {"curve", 8, "Clear the baseline curve", 0},
    {"sequence", 9, "Clear current sequence", 0},
    {"motion", 10, "Clear current motion list", CHOICE_LAST}};
const CHOICE_DESC kc_file_util[] = {
    {"exists", 0, "Return 1 if the file exists", 0},
    {"next", 1, "Return name of the next file in the current directory", 0},
    {"previous", 2, "Return name of the previous file in the current directory", 0},
    {"increment", 3, "Return file name incremented by 1 (for saving next file)", 0},
    {"decrement", 4, "Return file name decremented by 1", 0},
    {"size", 5, "Return file size, in bytes", 0},
    {"type", 6, "Return file type, a 4-character string", 0},
    {"comment", 7, "Return file comment", 0},
    {"date", 8, "Return date file was recorded", 0},
    {"has_bitmap", 9, "True if graphic file recorded with rendered dbitmap", 0},
    {"has_glyphs", 10, "True if graphic file recorded with glyphs", CHOICE_LAST}};
const CHOICE_DESC kc_device_util[] = {{"percent", 1, "Return percent of device used", 0},
                                      {"used", 2, "Return number of bytes used", 0},
                                      {"free", 3, "Return number of bytes free", 0},
                                      {"capacity", 4, "Return total capacity of device (bytes)", 0},
                                      {"name", 5, "Return device's volume name", CHOICE_LAST}};
const CHOICE_DESC kc_clipboard_what[] = {{"graphic", 2, "", 0},  {"style", 3, "", 0},    {"font", 4, "", 0},
                                         {"look", 5, "", 0},     {"tabstops", 6, "", 0}, {"detail", 7, "", 0},
                                         {"events", 8, "", 0},   {"sprites", 9, "", 0},  {"color", 10, "", 0},
                                         {"shader", 11, "", CHOICE_LAST}};
const PARAM_DESC kp_file_info[] = {PD("name", 0x802, ""), PD("searchpath", 0x900, LIT(1))};
const PARAM_DESC kp_file_new[] = {PCH("type", file_type_keywords, 0, 0), PCH("channel", channel_keywords, 3, 1)};
const PARAM_DESC kp_file_close[] = {PCH("type", doc_type_keywords, 0, 0), PD("number", 0x800, LIT(0)),
                                    PCH("channel", channel_keywords, 3, 0), PD("all", 0xD00, LIT(0))};
const PARAM_DESC kp_clear[] = {PCH("type", kc_clear, 1, 0), PCH("doc", channel_doc_keywords, -1, 1)};
const PARAM_DESC kp_file_util[] = {PD("file", 0x802, ""), PCH("function", kc_file_util, 0, 0),
                                   PD("directory", 0x802, ""), PCH("type", file_type_keywords, -1, 1)};
const PARAM_DESC kp_device_util[] = {PD("name", 0x802, ""), PCH("function", kc_device_util, 5, 1)};
const PARAM_DESC kp_clipboard_what[] = {PCH("what", kc_clipboard_what, 2, 1)};
const PARAM_DESC kp_paste[] = {PD("text", 0x902, "")};
const PARAM_DESC kp_beep[] = {PD("frequency", 0x800, LIT(500)), PD("length", 0x900, LIT(500))};
// Showing and hiding windows, the layouts, idle work and the process priority.
const PARAM_DESC kp_view_show[] = {PCH("type", doc_type_keywords, 0, 0), PD("number", 0x800, LIT(0)),
                                   PCH("channel", channel_keywords, 3, 0), PD("all", 0xC00, LIT(0)),
                                   PD("activate", 0xD00, LIT(1))};
// Runs parallel to kp_view_show for type, number and channel. That table goes on with activate, so
// its row all has 0xC00, while here all is the closing row and has 0xD00.
const PARAM_DESC kp_view_hide[] = {PCH("type", doc_type_keywords, 0, 0), PD("number", 0x800, LIT(0)),
                                   PCH("channel", channel_keywords, 3, 0), PD("all", 0xD00, LIT(0))};
const CHOICE_DESC kc_window_function[] = {
    {"freeze", 1, "Freeze windows in their current locations", 0},
    {"thaw", 2, "Allow windows to be sized and moved", 0},
    {"cascade", 3, "Cascade windows of like type now", 0},
    {"auto_cascade", 4, "Automatically cascade windows of like type", 0},
    {"no_cascade", 5, "Do not cascade windows of like type", 0},
    {"load_layout", 6, "Load a desktop layout", 0},
    {"reset_layout", 7, "Reset windows to their default positions for current layout", 0},
    {"save_layout", 8, "Save the current layout", 0},
    {"select", 9, "Select one of the windows on the desktop", 0},
    {"delete_layout", 10, "Delete a desktop layout", CHOICE_LAST}};
// The keywords run from 1 to 10 and the default is 0, so a call that names no function arrives
// with a value outside the list.
const PARAM_DESC kp_window[] = {PCH("function", kc_window_function, 0, 0), PD("layout", 0x902, "")};
const PARAM_DESC kp_set_idle[] = {PD("on", 0xD00, LIT(1))};
// The values equal the Windows priority class constants NORMAL_PRIORITY_CLASS (0x20),
// HIGH_PRIORITY_CLASS (0x80) and REALTIME_PRIORITY_CLASS (0x100). They must not be renumbered like
// an ordinary choice list.
const CHOICE_DESC kc_priority[] = {{"normal", 0x20, "", 0}, {"high", 0x80, "", 0}, {"realtime", 0x100, "", CHOICE_LAST}};
const PARAM_DESC kp_set_default_priority[] = {PCH("priority", kc_priority, 0x20, 1)};

// The application's settings objects: preferences, debug options and the settings kept in the
// registry. Default routines that need the application (folders, the decimal separator, the
// centred window box) are plugged by it.
#define PSW(name, def) PD(name, 0xC00, LIT(def))
#define PSWK(name, def) PD(name, 0xC80, LIT(def))  // the prompt and keyboard switches
// Takes the whole flag word, where PCHO1 and PCH build it from their last argument. Write 0x803
// for a row in the middle and 0x903 for a closing one, as kp_text_delete does.
#define PCHO(name, choices, def, flags) {name, nullptr, flags, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
#define PROUTINE(name, flags, routine) {name, nullptr, flags, nullptr, nullptr, routine, nullptr, 0, nullptr, nullptr}
#define PFILE(name, flags, def) {name, nullptr, flags, valid_file_name, nullptr, nullptr, def, 0, nullptr, nullptr}
const CHOICE_DESC kc_cursor_unit[] = {{"screen_units", 0, "In world space units, user-defined", 0},
                                      {"pixels", 1, "In frame buffer pixels (dots and lines)", CHOICE_LAST}};
const CHOICE_DESC kc_pre_render[] = {{"off", 1, "Do not pre-render glyphs", 0},
                                     {"quiet", 2, "Pre-render glyphs, do not show progress", 0},
                                     {"verbose", 0, "Pre-render glyphs, show progress", CHOICE_LAST}};
// The rows decimal_tab, graphic_dir and face_dir have neither a default value nor a routine of
// their own. param_default_routine can answer for them only after k_plug_param_routines has been
// called with the name in the first column; the second name that some rows have is not compared
// there.
const PARAM_DESC kp_preference[] = {
    PD("startup_layout", 0x802, "Graphic Compose"),
    {"resolution", nullptr, 0x1041, valid_real_nonneg, nullptr, nullptr, "lines", 0, nullptr, nullptr},
    PSW("auto_select", 1),
    PCHO("cursor_unit", kc_cursor_unit, 1, 0x803),
    PSW("ibeam", 1),
    PROUTINE("timeout", 0x001, default_real_025),
    PSW("cap_size", 0),
    PSW("fast_render", 1),
    PSW("wordwrap", 1),
    P("decimal_tab", 0x042),
    PCHO("pre_render", kc_pre_render, 1, 0x803),
    PD("character_list", 0x802, ""),
    PSW("field_box", 0),
    PSW("text_cursor", 1),
    PSW("safe_title", 1),
    PSW("tab_stops", 0),
    PSW("hard_return", 0),
    PSW("halo_style", 0),
    PSWK("prompt_if_clearing", 0),
    PSWK("prompt_if_closing", 0),
    PSWK("prompt_if_exiting", 0),
    {"prompt_if_file_components_not_found", "prompt_if_file_not_found", 0xC80, nullptr, nullptr, nullptr, LIT(0), 0, nullptr, nullptr},
    PSWK("prompt_if_converting", 0),
    PSW("auto_logon", 0),
    PSW("shaped_video", 1),
    {"window_color", nullptr, 0x1004, nullptr, nullptr, nullptr, "dark_grey", ktag("colr"), nullptr, nullptr},
    PROUTINE("safe_top", 0x001, default_real_10),
    PROUTINE("safe_bottom", 0x001, default_real_10),
    PROUTINE("safe_left", 0x001, default_real_10),
    PROUTINE("safe_right", 0x001, default_real_10),
    {"prompt_if_extension_differs", "prompt_if_ext_diff", 0xC80, nullptr, nullptr, nullptr, LIT(0), 0, nullptr, nullptr},
    PSW("use_nonnative_bitmap", 1),
    PFILE("graphic_dir", 0x80042, nullptr),
    PFILE("style_dir", 0x81042, "working_dir"),
    PFILE("macro_dir", 0x81042, "working_dir"),
    PFILE("motion_dir", 0x81042, "working_dir"),
    PFILE("face_dir", 0x80042, nullptr),
    PFILE("graphic_path", 0x80842, ""),
    PFILE("style_path", 0x80842, ""),
    PFILE("macro_path", 0x80842, ""),
    PFILE("motion_path", 0x80842, ""),
    PFILE("face_path", 0x80802, ""),
    PSWK("fastaction_function_keys", 0),
    PD("enhanced_keypad", 0xD80, LIT(0))};
const CHOICE_DESC kc_wire[] = {{"sometimes", 0, "", 0}, {"always", 1, "", 0}, {"never", 2, "", CHOICE_LAST}};
const PARAM_DESC kp_debug_options[] = {
    PSW("ugly", 0),          PSW("wire_over", 0),     PD("idle_slice", 0x800, LIT(50)),
    PD("read_timeout", 0x800, LIT(1000)), PSW("hub2__compositing", 0), PSW("zv", 0),
    PSW("gm_trace", 0),      PSW("gm_sanity", 0),     PSW("fastread", 0),
    PSW("tvres", 0),         PSW("double_buffer", 1), PSW("render_onboard", 0),
    PSW("alpha", 1),         PSW("desktop", 1),       PCHO("wire", kc_wire, 0, 0x803),
    PD("cache_size", 0x800, LIT(0)), PSW("markers", 1), PSW("prompt_if_converting", 0),
    PD("netvexa_wait", 0x800, LIT(30000)), PSW("netvexa_verbose", 0), PD("netvexa_trace", 0xD00, LIT(0))};
// A missing part of the settings is replaced by an empty one; boxes, fonts and looks are checked
// by the bodies.
const PARAM_DESC kp_settings[] = {PD("windows", 0x1004, "windows"), PD("toolbars", 0x1004, "toolbars"),
                                  PD("styles", 0x1104, "styles")};
const CHOICE_DESC kc_window_state[] = {{"minimized", 0, "", 0}, {"restored", 1, "", 0}, {"maximized", 2, "", CHOICE_LAST}};
// Each window has a state, by default 1 (restored), and a box. The box rows default to the null
// object except restore_box, which has no default in its row and needs a plugged routine to get
// one.
const PARAM_DESC kp_windows[] = {
    PCHO("startup_window", kc_window_state, 1, 0x803), P("restore_box", 0x044),
    PCHO("graphic_window", kc_window_state, 1, 0x803), PD("graphic_box", 0x1044, "null"),
    PCHO("styles_window", kc_window_state, 1, 0x803),  PD("styles_box", 0x1044, "null"),
    PCHO("browser_window", kc_window_state, 1, 0x803), PD("browser_box", 0x1144, "null")};
const PARAM_DESC kp_toolbars[] = {PSW("tooltips", 1), PSWK("save_settings_on_exit", 1), PD("cxscreen", 0x800, LIT(0)),
                                  PD("cyscreen", 0x800, LIT(0)), PD("resolution", 0x1041, "lines"),
                                  PD("undo_enabled", 0xD10, LIT(1))};
// One use makes two rows, because the preprocessor turns n into a text and adjacent literals are
// joined: PSTYLE(3) gives font3 and look3. Fonts and looks therefore alternate, font n at row 2n-2
// and look n at row 2n-1, counted from 0.
#define PSTYLE(n) PD("font" #n, 0x1004, "null"), PD("look" #n, 0x1004, "null")
#define PCOLOR(n) PD("color" #n, 0x800, LIT(0xFFFFFF))
// The table has 64 rows: 24 pairs of font and look, then 16 colours. The last colour is written
// out with 0x900, as PCOLOR gives 0x800 and the walk would go past the end without the closing
// bit.
const PARAM_DESC kp_styles[] = {
    PSTYLE(1),  PSTYLE(2),  PSTYLE(3),  PSTYLE(4),  PSTYLE(5),  PSTYLE(6),  PSTYLE(7),  PSTYLE(8),
    PSTYLE(9),  PSTYLE(10), PSTYLE(11), PSTYLE(12), PSTYLE(13), PSTYLE(14), PSTYLE(15), PSTYLE(16),
    PSTYLE(17), PSTYLE(18), PSTYLE(19), PSTYLE(20), PSTYLE(21), PSTYLE(22), PSTYLE(23), PSTYLE(24),
    PCOLOR(1),  PCOLOR(2),  PCOLOR(3),  PCOLOR(4),  PCOLOR(5),  PCOLOR(6),  PCOLOR(7),  PCOLOR(8),
    PCOLOR(9),  PCOLOR(10), PCOLOR(11), PCOLOR(12), PCOLOR(13), PCOLOR(14), PCOLOR(15),
    PD("color16", 0x900, LIT(0xFFFFFF))};
#undef PSTYLE
#undef PCOLOR
const CHOICE_DESC kc_text_delete[] = {
    {"letter", 21, "Delete the cursor letter", 0},
    {"word", 23, "Delete the cursor word", 0},
    {"row", 24, "Delete the cursor row", 0},
    {"rowend", 10, "Delete from cursor to end of row", 0},
    {"tabend", 33, "Delete from cursor to end of tab field", 0},
    {"field", 25, "Delete all text from current field", 0},
    {"previous", 30, "Delete the character to the left of cursor character", 0},
    {"all", 26, "Delete all text from all fields", 0},
    {"selected", 31, "Delete all selected text", CHOICE_LAST}};
// A call without an argument takes 21, the cursor letter.
const PARAM_DESC kp_text_delete[] = {PCHO("what", kc_text_delete, 21, 0x903)};
// The style commands: parameter texts are taken as they stand and handed to edit.
const PARAM_DESC kp_edit_params[] = {P("params", 0x2305)};
const PARAM_DESC kp_font_change[] = {PFILE("name", 0x80802, ""), PD("size", 0x901, LIT(0))};
const PARAM_DESC kp_look_replace[] = {
    {"look", nullptr, 0x104, nullptr, nullptr, nullptr, nullptr, ktag("look"), nullptr, nullptr}};
const PARAM_DESC kp_detail_set[] = {PD("index", 0x900, LIT(1))};
const PARAM_DESC kp_detail_edit[] = {PD("index", 0x800, LIT(1)), P("params", 0x2305)};
const PARAM_DESC kp_detail_insert[] = {P("detail", 0x004), PD("index", 0x900, LIT(1))};
// This row has no default, while kp_detail_set, kp_detail_edit and kp_detail_insert fall back to
// index 1.
const PARAM_DESC kp_detail_delete[] = {P("index", 0x100)};
const PARAM_DESC kp_style_preset[] = {PD("number", 0x900, LIT(0))};
#undef PSW
#undef PSWK
#undef PCHO
#undef PROUTINE
#undef PFILE
#undef PCH

// The detail commands of the style table. The shader's check comes from the scene tree.
#define PS(name, def) {name, nullptr, 0x1004, nullptr, nullptr, nullptr, def, 0, nullptr, nullptr}
#define PBLUR {"blur", nullptr, 0x801, valid_percent_real, nullptr, nullptr, LIT(0), 0, nullptr, nullptr}
// The tables below use it with the defaults 10 for the face, 20 for the underline, 30 for the
// edge, 40 for the shadow and 50 for the frame. The gaps leave room to place a detail between two
// kinds, for example at 25.
#define PPRIO(def) {"priority", nullptr, 0x801, valid_real_0_1000, nullptr, nullptr, LIT(def), 0, nullptr, nullptr}
#define PCHOICE(name, choices, def, last) \
    {name, nullptr, (last) ? 0x903u : 0x803u, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
// The defaults differ by detail: face, frame and edge take 1, their own shape only, while
// underline and shadow take 2 and pass on the previous shape merged with theirs.
const CHOICE_DESC kc_detail_export[] = {
    {"previous", 0, "Export the shape exported from the previous detail", 0},
    {"this", 1, "Export this detail's shape only", 0},
    {"merged", 2, "Export the shape exported from the previous detail, merged with this detail's shape", CHOICE_LAST}};
const CHOICE_DESC kc_detail_import[] = {
    {"previous", 0, "Import the shape exported by the previous detail", 0},
    {"face", 1, "Import the shape exported by the previous face", 0},
    {"underline", 2, "Import the shape exported by the previous underline", 0},
    {"frame", 3, "Import the shape exported by the last frame", CHOICE_LAST}};
const CHOICE_DESC kc_underline_shape[] = {{"square", 1, "Underline has squared ends", 0},
                                          {"round", 2, "Underline has rounded ends", CHOICE_LAST}};
const CHOICE_DESC kc_frame_shape[] = {{"square", 1, "Frame has squared ends", 0},
                                      {"round", 2, "Frame has rounded ends", CHOICE_LAST}};
// The numbers are the other way round from kc_underline_shape and kc_frame_shape: here round is 1
// and square is 2. The default 1 in kp_edge therefore means round, though the same 1 means square
// for an underline or a frame. The lists cannot be merged without changing values.
const CHOICE_DESC kc_edge_shape[] = {{"round", 1, "", 0}, {"square", 2, "", CHOICE_LAST}};
const CHOICE_DESC kc_edge_type[] = {
    {"filled", 1, "Edge from character outline outward, fill interior", 0},
    {"outer", 2, "Edge from character outline outward", 0},
    {"inner", 3, "Edge from character outline inward", 0},
    {"border", 4, "Outer edge plus inner edge", CHOICE_LAST}};
const CHOICE_DESC kc_shadow_type[] = {{"drop", 1, "Standard drop shadow", 0},
                                      {"deep", 2, "Deep shadow (extruded shadow)", CHOICE_LAST}};
const PARAM_DESC kp_face[] = {PS("shader", "white"), PBLUR, PD("hide", 0x800, LIT(0)), PPRIO(10),
                              PCHOICE("export", kc_detail_export, 1, 1)};
const PARAM_DESC kp_underline[] = {
    PS("shader", "underline_shader"), PBLUR, PCHOICE("shape", kc_underline_shape, 1, 0),
    {"height", nullptr, 0x801, valid_real_0_1000, nullptr, nullptr, LIT(100), 0, nullptr, nullptr},
    {"width", nullptr, 0x801, valid_real_0_1000, nullptr, nullptr, LIT(0), 0, nullptr, nullptr},
    PD("offset", 0x801, LIT(0)), PD("spaces", 0x800, LIT(1)), PD("hide", 0x800, LIT(0)), PPRIO(20),
    PCHOICE("export", kc_detail_export, 2, 1)};
const PARAM_DESC kp_frame[] = {
    PS("shader", "blue"), PBLUR, PCHOICE("shape", kc_frame_shape, 1, 0), PD("descender", 0x800, LIT(1)),
    PD("height", 0x801, LIT(140)), PD("width", 0x801, LIT(20)), PD("hzoffset", 0x801, LIT(0)),
    PD("vtoffset", 0x801, LIT(0)), PD("spaces", 0x800, LIT(1)), PD("hide", 0x800, LIT(0)), PPRIO(50),
    PCHOICE("export", kc_detail_export, 1, 1)};
const PARAM_DESC kp_edge[] = {
    PS("shader", "black"), PBLUR, PCHOICE("shape", kc_edge_shape, 1, 0), PCHOICE("type", kc_edge_type, 1, 0),
    PD("size", 0x801, LIT(4)), PD("hide", 0x800, LIT(0)), PPRIO(30),
    PCHOICE("import", kc_detail_import, 0, 0), PCHOICE("export", kc_detail_export, 1, 1)};
const PARAM_DESC kp_shadow[] = {
    PS("shader", "black"), PBLUR, PCHOICE("type", kc_shadow_type, 1, 0), PD("direction", 0x801, LIT(135)),
    PD("distance", 0x801, LIT(10)), PD("hide", 0x800, LIT(0)), PPRIO(40),
    PCHOICE("import", kc_detail_import, 0, 0), PCHOICE("export", kc_detail_export, 2, 1)};
// The colour commands' parameters. A value left out is the no-value real, which the bodies clamp
// (or refuse without clip) like any other number.
#define PNV(name) {name, nullptr, 0x001, nullptr, nullptr, noval_real_default, nullptr, 0, nullptr, nullptr}
const PARAM_DESC kp_rgb[] = {PNV("red"), PNV("green"), PNV("blue"),
                             PD("opacity", 0x801, LIT(100)), PD("clip", 0xD00, LIT(0))};
// The four spaces have the same numbers in kc_component_space, which adds original as 0. Keep the
// two lists in step.
const CHOICE_DESC kc_hsv_space[] = {{"hsv", 2, "Hue/saturation/value", 0},
                                    {"hsl", 3, "Hue/saturation/luminance", 0},
                                    {"yuv", 4, "YUV (D-1)", 0},
                                    {"ntsc", 5, "NTSC", CHOICE_LAST}};
// The default of space is the text colorspace and no number, so its flags are 0x1003 where a
// choice with a LIT default has 0x803.
const PARAM_DESC kp_hsv[] = {
    PNV("hue"), PNV("saturation"), PNV("value"), PD("opacity", 0x801, LIT(100)),
    {"space", nullptr, 0x1003, nullptr, kc_hsv_space, nullptr, "colorspace", 0, nullptr, nullptr},
    PD("clip", 0xD00, LIT(0))};
const PARAM_DESC kp_yuv[] = {PNV("y"), PNV("u"), PNV("v"), PD("opacity", 0x801, LIT(100)),
                             PD("clip", 0xD00, LIT(0))};
#undef PNV
const CHOICE_DESC kc_component[] = {{"y", 0, "Luminance (Y)", 0},
                                    {"u", 1, "Blue colour difference (U)", 0},
                                    {"v", 2, "Red colour difference (V)", 0},
                                    {"red", 3, "Red amount", 0},
                                    {"green", 4, "Green amount", 0},
                                    {"blue", 5, "Blue amount", 0},
                                    {"hue", 6, "Hue angle", 0},
                                    {"saturation", 7, "Saturation amount", 0},
                                    {"value", 8, "Value amount", 0},
                                    {"alpha", 9, "Opacity amount", CHOICE_LAST}};
const CHOICE_DESC kc_component_space[] = {{"hsv", 2, "Hue/saturation/value", 0},
                                          {"hsl", 3, "Hue/saturation/luminance", 0},
                                          {"yuv", 4, "YUV (D-1)", 0},
                                          {"ntsc", 5, "NTSC", 0},
                                          {"original", 0, "The space used originally", CHOICE_LAST}};
const PARAM_DESC kp_component[] = {
    {"color", nullptr, 0x004, nullptr, nullptr, nullptr, nullptr, ktag("colr"), nullptr, nullptr},
    {"component", nullptr, 0x003, nullptr, kc_component, nullptr, nullptr, 0, nullptr, nullptr},
    {"space", nullptr, 0x1103, nullptr, kc_component_space, nullptr, "colorspace", 0, nullptr, nullptr}};
// The shaders and the look. A ramp's colour left out is a named colour; the right-hand corners
// left out take the left-hand ones.
#define PCOLOR(name, second, def) {name, second, 0x1004, nullptr, nullptr, nullptr, def, 0, nullptr, nullptr}
// The default passes through LIT, so it has to be a whole number even though the parameter is a
// real. The validator may be null, as for hilight_direction, whose row then sets no range.
#define PREAL(name, second, validator, def) {name, second, 0x801, validator, nullptr, nullptr, LIT(def), 0, nullptr, nullptr}
// The values for letter, word and row are those of the scope lists (21, 23 and 24); page has a
// number of its own, 39.
const CHOICE_DESC kc_shader_group[] = {{"letter", 21, "Each letter on its own", 0},
                                       {"word", 23, "The word of the letter", 0},
                                       {"page", 39, "The whole page", 0},
                                       {"row", 24, "The row, widened to the page", CHOICE_LAST}};
const PARAM_DESC kp_ramp[] = {
    PCOLOR("top_left", "topleftcolor", "red"), PCOLOR("top_right", "toprightcolor", "null"),
    PCOLOR("bottom_left", "botleftcolor", "blue"), PCOLOR("bottom_right", "botrightcolor", "null"),
    PREAL("opacity", nullptr, valid_percent_real, 100), PREAL("vscale", "vtscale", valid_real_1_1000, 100),
    PREAL("hscale", "htscale", valid_real_1_1000, 100), {"hilight_enabled", "hilite_enabled", 0xC00, nullptr, nullptr, nullptr, LIT(0), 0, nullptr, nullptr},
    PREAL("hilight_hoffset", "hilitehzoffset", valid_real_m200_200, 0),
    PREAL("hilight_voffset", "hilitevtoffset", valid_real_m200_200, 0),
    PREAL("hilight_direction", "hilitedirection", nullptr, 45),
    PREAL("hilight_thickness", "hilitethickness", valid_percent_real, 6),
    PCOLOR("hilight_color", "hilitecolor", "white"), PCHOICE("group", kc_shader_group, 21, 1)};
const CHOICE_DESC kc_texture_hgroup[] = {
    {"left", 0, "Left edge", 0}, {"center", 1, "Centre", 0}, {"right", 2, "Right edge", CHOICE_LAST}};
const CHOICE_DESC kc_texture_vgroup[] = {{"top", 0, "Top edge", 0},
                                         {"middle", 1, "Middle", 0},
                                         {"baseline", 2, "Baseline", 0},
                                         {"bottom", 3, "Bottom edge", CHOICE_LAST}};
// Two rows of kp_texture share this list, nonnative_aspect and how_to_scale_to_target, both with
// scale (0) as the default. A new entry shows up in both.
const CHOICE_DESC kc_texture_fit[] = {{"scale", 0, "Scale to fit", 0},
                                      {"clip", 1, "Clip to fit", 0},
                                      {"pad", 2, "Pad to fit", CHOICE_LAST}};
// "preserve width" cannot be typed as a keyword; preserve_width is the one written back.
const CHOICE_DESC kc_texture_resolution[] = {{"scale_full_screen", 0, "Scale to full screen", 0},
                                             {"preserve_height", 1, "Square pixels, preserve height", 0},
                                             {"preserve_width", 2, "Square pixels, preserve width", 0},
                                             {"preserve width", 2, "Square pixels, preserve width", CHOICE_LAST}};
const PARAM_DESC kp_texture[] = {
    {"name", "pict_name", 0x802, valid_texture_name, nullptr, nullptr, "", 0, nullptr, nullptr}, PREAL("opacity", nullptr, valid_percent_real, 100),
    PCHOICE("group", kc_shader_group, 21, 0),
    {"hgroup", "hzgroup", 0x803, nullptr, kc_texture_hgroup, nullptr, LIT(1), 0, nullptr, nullptr},
    {"vgroup", "vtgroup", 0x803, nullptr, kc_texture_vgroup, nullptr, LIT(1), 0, nullptr, nullptr},
    PREAL("tx", nullptr, valid_real_m1000_1000, 0), PREAL("ty", nullptr, valid_real_m1000_1000, 0),
    PCHOICE("nonnative_aspect", kc_texture_fit, 0, 0), PCHOICE("unknown_resolution", kc_texture_resolution, 0, 0),
    PD("scale_to_target", 0xC00, LIT(0)), PCHOICE("how_to_scale_to_target", kc_texture_fit, 0, 0),
    PD("replaceable", 0xD00, LIT(0))};
const PARAM_DESC kp_fbuf_to_texture[] = {
    {"fbuf", nullptr, 0x1104, nullptr, nullptr, nullptr, "null", 0, nullptr, nullptr}};
const PARAM_DESC kp_look[] = {{"details", nullptr, 0x1304, nullptr, nullptr, nullptr, "whiteface", 0, nullptr, nullptr}};
#undef PCOLOR
#undef PREAL
#undef PS
#undef PBLUR
#undef PPRIO
#undef PCHOICE
// The font command.
const CHOICE_DESC kc_font_spacing[] = {
    {"proportional", 0, "Characters have variable widths", 0},
    {"monospace", 1, "All characters have the same width", 0},
    {"digits", 2, "All digits have the same width. Other character widths vary.", CHOICE_LAST}};
const CHOICE_DESC kc_font_filter[] = {{"hard", 0, "Hard edges", 0},
                                      {"medium", 1, "Medium softening", 0},
                                      {"soft", 2, "Soft edges", 0},
                                      {"very_soft", 3, "Very soft edges", 0},
                                      {"custom", 4, "Custom filter kernel and scale", CHOICE_LAST}};
const CHOICE_DESC kc_font_filtertype[] = {
    {"box_wide", 1, "Wide box kernel", 0},       {"tent_wide", 2, "Wide tent kernel", 0},
    {"gauss_wide", 3, "Wide Gaussian kernel", 0}, {"nice2_wide", 4, "Wide smooth kernel", 0},
    {"box_narrow", 5, "Narrow box kernel", 0},   {"tent_narrow", 6, "Narrow tent kernel", 0},
    {"gauss_narrow", 7, "Narrow Gaussian kernel", 0},
    {"nice2_narrow", 8, "Narrow smooth kernel", CHOICE_LAST}};
const CHOICE_DESC kc_font_orientation[] = {
    {"left_to_right", 1, "Characters type left to right", 0},
    {"right_to_left", 2, "Characters type right to left", 0},
    {"top_to_bottom", 3, "Characters type top to bottom", 0},
    {"top_to_bottom_rotated", 4, "Characters type top to bottom, rotated 90 degrees", CHOICE_LAST}};
// From here on PCH has three arguments and fixed flags of 0x803, unlike the macro of that name
// undefined above. It cannot make a closing row, so orientation in kp_font is written out in full.
#define PCH(name, choices, def) {name, nullptr, 0x803, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
const PARAM_DESC kp_font[] = {
    {"typeface", nullptr, 0x802, valid_file_name, nullptr, nullptr, "Arial", 0, nullptr, nullptr},
    // No transform is the default; the body checks the class of one given.
    PD("xform", 0x1004, "null"),
    // A length: the default of 1 is a sixth of the canvas, so that text keeps its size on a canvas
    // counted in the board's lines.
    PD("size", 0x821, LIT(1)),
    PD("width", 0x801, LIT(100)),
    PD("kerning", 0x801, LIT(0)),
    PD("leading", 0x801, LIT(0)),
    PCH("spacing", kc_font_spacing, 0),
    PD("small_cap", 0x800, LIT(0)),
    PD("ligature", 0x800, LIT(0)),
    PD("capsize", 0x800, LIT(0)),
    PD("xresolution", 0x800, LIT(1)),
    PD("yresolution", 0x800, LIT(1)),
    PCH("filter", kc_font_filter, 1),
    PD("charlist", 0x802, ""),
    PD("accent", 0x800, LIT(0)),
    {"name", nullptr, 0x802, valid_file_name, nullptr, nullptr, "", 0, nullptr, nullptr},
    PCH("filtertype", kc_font_filtertype, 3),
    {"filterscale", nullptr, 0x800, valid_int_1_250, nullptr, nullptr, LIT(50), 0, nullptr, nullptr},
    PD("bold", 0x800, LIT(0)),
    PD("italic", 0x800, LIT(0)),
    PD("rotate", 0x801, LIT(0)),
    PD("skew", 0x801, LIT(0)),
    PD("keyboard", 0x802, ""),
    {"orientation", nullptr, 0x903, nullptr, kc_font_orientation, nullptr, LIT(1), 0, nullptr, nullptr}};

// The text field, letter and tab-list commands.
const CHOICE_DESC kc_field_horizontal[] = {
    {"left", 2, "Left justify", 0}, {"right", 3, "Right justify", 0}, {"center", 4, "Center", 0},
    {"full", 5, "Full justify", 0}, {"spread", 6, "Spread justify", 0}, {"off", 1, "No justification", CHOICE_LAST}};
// The numbers are shared with kc_field_horizontal: off 1, center 4 and full 5 occur in both, while
// 2, 3 and 6 are horizontal only and 7, 8 and 9 vertical only. One number thus has one meaning for
// either direction.
const CHOICE_DESC kc_field_vertical[] = {
    {"top", 7, "Top justify", 0}, {"bottom", 8, "Bottom justify", 0}, {"center", 4, "Center", 0},
    {"full", 5, "Full justify", 0}, {"baseline", 9, "Baseline justify", 0}, {"off", 1, "No justification", CHOICE_LAST}};
const CHOICE_DESC kc_field_auto_size[] = {
    {"off", 1, "No automatic size", 0}, {"scale_to_fit", 2, "Scale the text to fit the box", 0},
    {"shrink_to_fit", 3, "Shrink the text to fit the box", CHOICE_LAST}};
// The numbers do not follow the order of the entries: macro is 2 and query is 1. The default 0 is
// plain text. Entries may change places, but each has to keep its number.
const CHOICE_DESC kc_field_string_usage[] = {
    {"string", 0, "String is text to initialize the field with", 0},
    {"macro", 2, "String is macro that returns text for field", 0},
    {"query", 1, "String is automation field name. Automation server is queried when page is recalled", 0},
    {"replace", 3, "String is automation field name. Use this for template fields", 0},
    {"sql", 4, "String is an SQL request. Database is queried when page is recalled", CHOICE_LAST}};
// An object of the row's class, or the null object (the bodies take null as "the default"): the
// binding's own class test would refuse null, so the class is checked here.
template <uint32_t Tag>
int object_of_class_or_null(KVAL* value, KPARAM*) {
    // A value that is not an object counts as null here and passes; this routine tests nothing but
    // the class.
    KOBJ* object = value->type == KV_OBJ ? value->payload.object : nullptr;
    // The tags are compared for equality, so an object of a derived class with a tag of its own is
    // refused.
    if (!object || object->GetTag() == Tag)
        return 1;
    // The class name for the message is looked up from the tag at the time of the failure.
    // kparam_fail's result goes back to the caller as the refusal.
    return kparam_fail("%s required", static_cast<LPCSTR>(kclass_name(Tag)));
}
// ktag is constexpr, so its result can be a template argument, and each tag gets its own instance
// of the check. The class column stays 0 on purpose: with a tag in it the binding's test would run
// too and refuse null.
#define PCT(name, def, tag) \
    {name, nullptr, 0x1004, object_of_class_or_null<ktag(tag)>, nullptr, nullptr, def, 0, nullptr, nullptr}
#define PCHS(name, second, choices, def) {name, second, 0x803, nullptr, choices, nullptr, LIT(def), 0, nullptr, nullptr}
// An object of the row's class, named by its default.
#define POBJ(name, def, tag) {name, nullptr, 0x1004, nullptr, nullptr, nullptr, def, ktag(tag), nullptr, nullptr}
// The default of wordwrap is a text that names the preference instead of a fixed number, which is
// why its flags have 0x1000 and not the 0x800 of the switches around it.
const PARAM_DESC kp_field[] = {
    POBJ("box", "safefbox", "fbox"), POBJ("look", "look", "look"), POBJ("xform", "identity", "xfrm"),
    POBJ("font", "font", "font"),
    // A field without a baseline is the usual one: the class check would refuse the null default.
    PCT("baseline", "null", "curv"),
    POBJ("tablist", "tablist", "tab "),
    PCHS("horizontal", nullptr, kc_field_horizontal, 1), PCHS("vertical", nullptr, kc_field_vertical, 1),
    {"extra_space", "spacejustify", 0x801, nullptr, nullptr, nullptr, LIT(4), 0, nullptr, nullptr},
    PD("wordwrap", 0x1000, "preference:wordwrap"),
    PCHS("auto_size", "autosize", kc_field_auto_size, 1),
    PD("string", 0x802, ""), PCHS("string_usage", nullptr, kc_field_string_usage, 0),
    PD("frequency", 0x801, LIT(0)), PD("same_priority", 0x800, LIT(0)), PD("show", 0x800, LIT(1)),
    PD("attach", 0x800, LIT(1)), PD("add", 0x800, LIT(0)), PD("maintain_aspect", 0x800, LIT(0)),
    PD("lock", 0x900, LIT(0))};
// Font and look are made with PCT here, not with POBJ as in kp_field, so a null object is accepted
// while an object of another class is still refused.
const PARAM_DESC kp_letter[] = {
    PD("character", 0x802, ""), PCT("font", "font", "font"), PCT("look", "look", "look"),
    PD("tx", 0x801, LIT(0)), PD("ty", 0x801, LIT(0)), PD("code", 0x800, LIT(0)), PD("insert", 0x800, LIT(1)),
    PD("show", 0x800, LIT(1)), PD("attach", 0x900, LIT(1))};
// The values 10 and 9 are the ASCII codes of line feed and horizontal tab. The four tab positions
// repeat the numbers of kc_tab_type: left 11, center 1, right 2 and decimal 3.
const CHOICE_DESC kc_text_control[] = {
    {"newline", 10, "New line", 0}, {"tab", 9, "Tab", 0}, {"centerrow", 5, "Center the row", 0},
    {"left", 11, "Left tab position", 0}, {"center", 1, "Center tab position", 0},
    {"right", 2, "Right tab position", 0}, {"decimal", 3, "Decimal tab position", CHOICE_LAST}};
const PARAM_DESC kp_text_control[] = {
    {"code", nullptr, 0x003, nullptr, kc_text_control, nullptr, nullptr, 0, nullptr, nullptr},
    PCT("font", "font", "font"), PCT("look", "look", "look"), PD("tx", 0x801, LIT(0)), PD("ty", 0x801, LIT(0)),
    PD("attach", 0x900, LIT(1))};
// These are the rows of kp_text_control without its first one, code; a change to the shared rows
// belongs in both tables.
const PARAM_DESC kp_newline[] = {
    PCT("font", "font", "font"), PCT("look", "look", "look"), PD("tx", 0x801, LIT(0)), PD("ty", 0x801, LIT(0)),
    PD("attach", 0x900, LIT(1))};
const PARAM_DESC kp_type[] = {P("list", 0x305)};
const CHOICE_DESC kc_text_cursor[] = {
    {"home", 1, "", 0}, {"end", 2, "", 0}, {"left", 3, "", 0}, {"right", 4, "", 0},
    {"up", 5, "", 0}, {"down", 6, "", 0}, {"wordbegin", 7, "", 0}, {"wordend", 8, "", 0},
    {"rowbegin", 9, "", 0}, {"rowend", 10, "", 0}, {"nextword", 11, "", 0}, {"prevword", 12, "", 0},
    {"nextrow", 13, "", 0}, {"prevrow", 14, "", 0}, {"nexttab", 15, "", 0}, {"prevtab", 16, "", 0},
    {"insert_row", 17, "", 0},
    {"goto_row_column", 18, "Go to the row and column specified in x and y", 0},
    {"nearest", 19, "Set cursor to nearest character to x and y", 0},
    {"scroll", 41, "Scroll document to position x and y", 0},
    {"set_position", 42, "Set cursor position to x and y", CHOICE_LAST}};
// By their help texts, x and y serve goto_row_column, nearest, scroll and set_position. The
// default direction 1 is home.
const PARAM_DESC kp_text_cursor[] = {
    {"direction", nullptr, 0x803, nullptr, kc_text_cursor, nullptr, LIT(1), 0, nullptr, nullptr},
    PD("x", 0x801, LIT(0)), PD("y", 0x801, LIT(0)), PD("select", 0x800, LIT(0)), PD("pixel", 0x900, LIT(0))};
const PARAM_DESC kp_diddle[] = {PD("count", 0x900, LIT(500))};
// A text that may be left out arrives as the null object.
int absent_text_default(KVAL* value, KPARAM*) {
    // A null object, not an empty text, lets the body tell a call without replace from one that
    // replaces the match with nothing.
    kval_set_object(nullptr, value);
    return 1;
}
const PARAM_DESC kp_text_find[] = {
    P("find", 0x002),
    {"replace", nullptr, 0x002, nullptr, nullptr, absent_text_default, nullptr, 0, nullptr, nullptr},
    PD("match_case", 0x800, LIT(0)), PD("whole_word", 0x800, LIT(0)), PD("reverse", 0x800, LIT(0)),
    PD("all", 0x800, LIT(0)), PD("quiet", 0x900, LIT(0))};
const PARAM_DESC kp_text_replace[] = {P("replace", 0x102)};
const CHOICE_DESC kc_justify_horizontal[] = {
    {"left", 2, "", 0}, {"right", 3, "", 0}, {"center", 4, "", 0}, {"full", 5, "", 0},
    {"spread", 6, "", 0}, {"off", 1, "", 0}, {"unchanged", 10, "", CHOICE_LAST}};
const CHOICE_DESC kc_justify_vertical[] = {
    {"top", 7, "", 0}, {"bottom", 8, "", 0}, {"center", 4, "", 0}, {"full", 5, "", 0},
    {"baseline", 9, "", 0}, {"off", 1, "", 0}, {"unchanged", 10, "", CHOICE_LAST}};
// Both directions default to 10 (unchanged), so a call can set one and leave the other alone. The
// remaining numbers are those of the field's own justification lists.
const PARAM_DESC kp_justify[] = {
    {"horizontal", nullptr, 0x803, nullptr, kc_justify_horizontal, nullptr, LIT(10), 0, nullptr, nullptr},
    {"vertical", nullptr, 0x903, nullptr, kc_justify_vertical, nullptr, LIT(10), 0, nullptr, nullptr}};
const PARAM_DESC kp_tablist[] = {P("list", 0x205), PD("decimal_tab", 0x1102, "preference:decimal_tab")};
const CHOICE_DESC kc_tab_type[] = {
    {"left", 11, "Left tab", 0}, {"center", 1, "Center tab", 0}, {"right", 2, "Right tab", 0},
    {"decimal", 3, "Decimal tab", CHOICE_LAST}};
const PARAM_DESC kp_tab_set[] = {
    {"type", nullptr, 0x903, nullptr, kc_tab_type, nullptr, LIT(11), 0, nullptr, nullptr}};
const PARAM_DESC kp_tab_clear[] = {PD("all", 0x900, LIT(0))};
#undef PCT
#undef POBJ
#undef PCHS
#undef PCH

// Statements: compile-time commands whose bodies lay out the blocks.
const PARAM_DESC kp_condition[] = {P("condition", 0x2105)};
// Shared by else, loop and return. It differs from kp_condition, which if, elseif and while use,
// in the added 0x20000000 bit. ActionArg gives their bodies null when the value is no action.
const PARAM_DESC kp_optional_action[] = {P("value", 0x20002105)};
const PARAM_DESC kp_names[] = {P("names", 0x306)};
// The five rows are read by w_define as a[0] to a[4], in this order.
const PARAM_DESC kp_define[] = {P("name", 0x20000006), PD("help", 0x802, ""),
                                PD("global", 0xC00, LIT(0)), PD("hidden", 0xC00, LIT(0)),
                                PD("flag", 0x900, LIT(1))};
// Twelve rows, read by w_declare_param as a[0] to a[11]. Moving a row here means moving the index
// there.
const PARAM_DESC kp_declare_param[] = {
    P("name", 0x006), P("default", 0x20002005), PD("text", 0x802, ""), PD("choices", 0x806, ""),
    PD("type", 0x800, LIT(-1)), PD("class", 0x800, LIT(-1)), PD("kind", 0x800, LIT(0)),
    PD("list", 0xC00, LIT(0)), PD("not_saved", 0xC00, LIT(0)), P("object1", 0x20000004),
    P("object2", 0x20000004), PD("note", 0x902, "")};
const PARAM_DESC kp_declare_choice_list[] = {P("name", 0x006), P("strings", 0x202),
                                             PD("flag", 0xC00, LIT(0)), PD("help", 0xD00, LIT(0))};
const PARAM_DESC kp_forget[] = {P("names", 0x206), PD("commands", 0xC00, LIT(0)),
                                PD("variables", 0xC00, LIT(0)), PD("values", 0xC00, LIT(0)),
                                PD("sysvars", 0xC00, LIT(0)), PD("all", 0xD00, LIT(0))};
#undef P
#undef PD
#undef PC
#undef PV

// Fixed arrays, so the address of a row does not change: the registry, the KCOMMAND objects and
// command_table hand out or keep pointers into them. In return no table in KCommandTables.inc may
// have more than 70 rows; raise the bound before adding the 71st.
CMD_DESC g_tables[K_TABLE_COUNT][70];
// The number of rows in use per table, which is also the index where the next one goes. It starts
// at 0 as static storage.
int g_tableRows[K_TABLE_COUNT];
bool g_tablesMade = false;

// Fills the tables on the first call and does nothing later. The functions that read or plug rows
// call it first, so a subsystem may plug its bodies before the registry is built. A second filling
// would append the rows again and lose nothing but add duplicates.
void MakeTables() {
    if (g_tablesMade)
        return;
    g_tablesMade = true;
    auto add = [](int t, const char* name, int flags, int undo, uint32_t category,
                  const PARAM_DESC* params) {
        CMD_DESC& row = g_tables[t][g_tableRows[t]++];
        // The reset leaves wrapper, routine, direct and command null. Plug sets the first three
        // later and build_command_registry the last, so between the two a row has a name and
        // parameters but no body.
        row = CMD_DESC{};
        row.name = name;
        row.flags = static_cast<uint16_t>(flags);
        row.undoNameId = static_cast<uint32_t>(undo);
        row.category = category;
        row.parameters = params;
        // 2 is the scope whose list belongs to a program in head_cmdlist. command_scope returns
        // this field for the command of the current frame.
        row.definitionScope = 2;
    };
// Each KCMD line of the included file becomes one call of add, so the order of lines within a
// table is the order of its rows.
#define KCMD(t, name, flags, undo, category, params) add(t, name, flags, undo, category, params);
#include "lang/KCommandTables.inc"
#undef KCMD
}

// Declared ahead because the statement table takes their addresses and stands before their
// definitions.
int w_if(KVAL* a, int n);
int w_elseif(KVAL* a, int n);
int w_else(KVAL* a, int n);
int w_end();
int w_loop(KVAL* a, int n);
int w_while(KVAL* a, int n);
int w_break();
int w_continue();
int w_return(KVAL* a, int n);
int w_global(KVAL* a, int n);
int w_local(KVAL* a, int n);
int w_define(KVAL* a, int n);
int w_declare_param(KVAL* a, int n);
int w_declare_choice_list(KVAL* a, int n);
int w_forget(KVAL* a, int n);
int w_pass_action(KVAL* a, int n);

// A statement that takes arguments has a wrapper, which gets the values and their count; end,
// break and continue have the direct function in the last column instead. The routine column is
// filled in each of the 16 rows, because find_command_entry steps over rows without a routine. The
// row with the null name ends the loop in build_command_registry and has to stay last.
CMD_DESC g_statements[] = {
    {"if", nullptr, w_if, reinterpret_cast<const void*>(w_if), kp_condition, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"elseif", nullptr, w_elseif, reinterpret_cast<const void*>(w_elseif), kp_condition, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"else", nullptr, w_else, reinterpret_cast<const void*>(w_else), kp_optional_action, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"end", nullptr, nullptr, reinterpret_cast<const void*>(w_end), nullptr, 0x0315, 0, 0x00020000, 0, 2, nullptr, w_end},
    {"loop", nullptr, w_loop, reinterpret_cast<const void*>(w_loop), kp_optional_action, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"while", nullptr, w_while, reinterpret_cast<const void*>(w_while), kp_condition, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"break", nullptr, nullptr, reinterpret_cast<const void*>(w_break), nullptr, 0x0315, 0, 0x00020000, 0, 2, nullptr, w_break},
    {"continue", nullptr, nullptr, reinterpret_cast<const void*>(w_continue), nullptr, 0x0315, 0, 0x00020000, 0, 2, nullptr, w_continue},
    {"return", nullptr, w_return, reinterpret_cast<const void*>(w_return), kp_optional_action, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"global", nullptr, w_global, reinterpret_cast<const void*>(w_global), kp_names, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"local", nullptr, w_local, reinterpret_cast<const void*>(w_local), kp_names, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"define_command", nullptr, w_define, reinterpret_cast<const void*>(&define_command), kp_define, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"declare_param", nullptr, w_declare_param, reinterpret_cast<const void*>(&declare_param), kp_declare_param, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"declare_choice_list", nullptr, w_declare_choice_list, reinterpret_cast<const void*>(&declare_choice_list), kp_declare_choice_list, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"forget", nullptr, w_forget, reinterpret_cast<const void*>(&cmd_forget), kp_forget, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {"pass_action", nullptr, w_pass_action, reinterpret_cast<const void*>(&compile_pass_action), nullptr, 0x0315, 0, 0x00020000, 0, 2, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr}};

// Gives the action passed as a statement's argument, or null. Null is a normal answer, which the
// compile functions receive as it is.
ACTION* ActionArg(KVAL* value) {
    if (value->type != KV_OBJ)
        return nullptr;
    // The cast also gives null for an object of another class and for a null object, so there is
    // no separate test.
    return dynamic_cast<ACTION*>(value->payload.object);
}

// Like the other wrappers of this group it only hands the action on to the compile function. The
// result 0 is the same for each of them.
int w_if(KVAL* a, int) { compile_if(ActionArg(&a[0])); return 0; }
int w_elseif(KVAL* a, int) { compile_elseif(ActionArg(&a[0])); return 0; }
int w_else(KVAL* a, int) { compile_else(ActionArg(&a[0])); return 0; }
int w_end() { compile_end(); return 0; }
int w_loop(KVAL* a, int) { compile_loop(ActionArg(&a[0])); return 0; }
int w_while(KVAL* a, int) { compile_while(ActionArg(&a[0])); return 0; }
int w_break() { compile_break(); return 0; }
int w_continue() { compile_continue(); return 0; }
int w_return(KVAL* a, int) { compile_return(ActionArg(&a[0])); return 0; }

// Only the number of names is passed on; the values themselves are not handed to the compile
// function here.
int w_global(KVAL*, int n) { compile_declare_global(n); return 0; }
int w_local(KVAL*, int n) { compile_declare_local(n); return 0; }
int w_define(KVAL* a, int) {
    // The indexes follow the rows of kp_define: name, help, global, hidden and flag. The last
    // argument has no row and is null for this call.
    define_command(kval_chars(&a[0]), kval_chars(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                   kval_int(&a[4]), nullptr);
    return 0;
}
int w_declare_param(KVAL* a, int) {
    // The indexes follow kp_declare_param row by row. The two actions and objects are converted by
    // different helpers: ActionArg gives null for an object that is not an ACTION.
    declare_param(kval_chars(&a[0]), ActionArg(&a[1]), kval_chars(&a[2]), kval_chars(&a[3]),
                  kval_int(&a[4]), kval_int(&a[5]), kval_int(&a[6]), kval_int(&a[7]),
                  kval_int(&a[8]), k_object(&a[9]), k_object(&a[10]), kval_chars(&a[11]));
    return 0;
}
int w_declare_choice_list(KVAL* a, int n) {
    // The strings form a list in the middle, so the arguments after it move with its length n.
    // With three strings they are a[1] to a[3], flag is a[4] and help is a[5].
    declare_choice_list(kval_chars(&a[0]), n, kval_int(&a[1 + n]), kval_int(&a[2 + n]));
    return 0;
}
int w_forget(KVAL* a, int n) {
    // The names come first, so the five switches start at a[n]. With two names they are a[0] and
    // a[1], and commands, variables, values, sysvars and all are a[2] to a[6]. Without names the
    // switches start at a[0].
    cmd_forget(n, kval_int(&a[n]), kval_int(&a[1 + n]), kval_int(&a[2 + n]), kval_int(&a[3 + n]),
               kval_int(&a[4 + n]));
    return 0;
}
int w_pass_action(KVAL*, int) { compile_pass_action(); return 0; }

// Pointers to the rows of the tables and of the statements, sorted by name with Cmp. It owns
// nothing; clearing it frees no row and no command.
std::vector<CMD_DESC*> g_registry;
// Stays true once the commands are made, even after free_command_registry has emptied the vector.
// The pair of flag and vector tells a first build from a renewed one.
bool g_registryBuilt = false;

// The parent node of the built-in commands. As a local static it is made at the first call, so it
// does not depend on the order in which globals of other files are initialised.
KNODE* RegistryList() {
    static KNODE list;
    return &list;
}

// Orders names for the sort, the binary search and the per-list indexes. They have to use the same
// comparison, or a search would look on the wrong side and miss a command that is there. Null
// counts as the empty name.
int Cmp(const char* a, const char* b) { return k_strcmp(a ? a : "", b ? b : ""); }

// The commands of each list that add_command filled, by name, so that defining and finding a
// command does not walk the list. A command leaves its entry when it is detached. Made once and
// never freed: static lists are emptied after ordinary globals are gone.
struct NameLess {
    // Uses Cmp so that the map runs in the same order as the linked list, which add_command relies
    // on to find the place for a new command.
    bool operator()(const CString& a, const CString& b) const { return Cmp(a, b) < 0; }
};
using NameIndex = std::map<CString, KCOMMAND*, NameLess>;
std::unordered_map<const KNODE*, NameIndex>& ListIndexes() {
    static auto* indexes = new std::unordered_map<const KNODE*, NameIndex>;
    return *indexes;
}

NameIndex* IndexOf(const KNODE* list) {
    auto& indexes = ListIndexes();
    // Looks with find and not with the subscript operator, which would create an empty index for a
    // list that has none. find_command_in_list trusts an index that exists, so an empty one would
    // hide the commands of the list.
    auto found = indexes.find(list);
    return found == indexes.end() ? nullptr : &found->second;
}

}  // namespace

// Takes a command out of its list's index. It reads the list from GetParent, so it has to run
// while the command is still attached; with no parent or no index there is nothing to do.
void command_index_forget(KCOMMAND* command) {
    KNODE* list = command->GetParent();
    NameIndex* index = list ? IndexOf(list) : nullptr;
    if (!index)
        return;
    // The entry is looked up by the name the command has now, which is the quick way when the name
    // is still the one it was indexed under.
    auto entry = index->find(command->GetName());
    if (entry == index->end() || entry->second != command) {
        // The name may have changed since then, or the entry may belong to another command of that
        // name, as emplace keeps the first one. The scan compares pointers, so no other command's
        // entry is removed.
        for (entry = index->begin(); entry != index->end() && entry->second != command; ++entry) {
        }
    }
    if (entry != index->end())
        index->erase(entry);
    // An index left empty is dropped, so later lookups walk the list again, including any commands
    // attached without add_command. The pointer index is invalid after this erase.
    if (index->empty())
        ListIndexes().erase(list);
}

CMD_DESC* command_table(int t) {
    MakeTables();
    // A table number out of range gives null, and command_table_rows gives 0 for it. The pointer
    // leads to the first row; the row count has to come from that other function, since these
    // tables have no closing row.
    return t >= 0 && t < K_TABLE_COUNT ? g_tables[t] : nullptr;
}

int command_table_rows(int t) {
    MakeTables();
    return t >= 0 && t < K_TABLE_COUNT ? g_tableRows[t] : 0;
}

// Needs no MakeTables, as the statements are initialised in place. Its end is the row with the
// null name.
CMD_DESC* statement_table() { return g_statements; }

namespace {

// Gives the rows with that name their body and answers 1, or 0 when no table has the name.
// Statements are not searched and keep the bodies they were written with. The registry points at
// these same rows, so a body plugged after it was built takes effect too.
int Plug(const char* name, CMD_WRAPPER wrapper, const void* routine, CMD_DIRECT direct) {
    MakeTables();
    int found = 0;
    // The scan does not stop at the first match, so two rows of the same name both get the body.
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (int i = 0; i < g_tableRows[t]; i++)
            if (strcmp(g_tables[t][i].name, name) == 0) {
                // The three fields are replaced together, so plugging a name again leaves nothing
                // of the earlier body behind.
                g_tables[t][i].wrapper = wrapper;
                g_tables[t][i].routine = routine;
                g_tables[t][i].direct = direct;
                found = 1;
            }
    return found;
}

}  // namespace

int k_plug_command(const char* name, CMD_WRAPPER wrapper, const void* routine) {
    // The null clears a direct function set by an earlier call, leaving the wrapper as the way to
    // the body.
    return Plug(name, wrapper, routine, nullptr);
}

int k_plug_command(const char* name, CMD_DIRECT direct) {
    // The function is stored as the routine as well, because a row with a null routine is stepped
    // over when find_command_entry looks for a neighbour.
    return Plug(name, nullptr, reinterpret_cast<const void*>(direct), direct);
}

namespace {
// Both routines of a row plugged at start-up. Either may be null, which then reads as no routine.
struct ParamRoutines {
    PARAM_ROUTINE validator;
    PARAM_ROUTINE defaultRoutine;
};
// The parameter rows are const, so plugged routines are kept beside them, keyed by the address of
// the row. Commands that share a parameter table share the routines too: plugging one for a row of
// the table has effect for the others.
std::map<const PARAM_DESC*, ParamRoutines>& PluggedParams() {
    static std::map<const PARAM_DESC*, ParamRoutines> plugged;
    return plugged;
}
}  // namespace

// Finds the parameter by command and parameter name and returns 1, or 0 if no table row matches.
// Like Plug it does not look at the statements.
int k_plug_param_routines(const char* command, const char* parameter, PARAM_ROUTINE validator,
                          PARAM_ROUTINE defaultRoutine) {
    MakeTables();
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (int i = 0; i < g_tableRows[t]; i++) {
            const CMD_DESC& row = g_tables[t][i];
            if (strcmp(row.name, command) != 0 || !row.parameters)
                continue;
            // There is no test before the first row, so a parameter table needs at least one. The
            // walk ends after the row with PARAM_LAST has been compared, so the last parameter can
            // be found like the others.
            for (const PARAM_DESC* p = row.parameters;; p++) {
                // Only the first name of a row is compared; the second one does not lead here.
                if (strcmp(p->name, parameter) == 0) {
                    // The assignment replaces both routines. Whoever plugs only a validator with a
                    // second call passes null for the default routine and thereby drops one
                    // plugged before.
                    PluggedParams()[p] = {validator, defaultRoutine};
                    return 1;
                }
                if (p->flags & PARAM_LAST)
                    break;
            }
        }
    return 0;
}

// The validator written in the row has precedence; a plugged one counts only where the row's
// column is null. So plugging cannot replace the check of a row that has its own.
PARAM_ROUTINE param_validator(const PARAM_DESC* row) {
    if (!row)
        return nullptr;
    if (row->validator)
        return row->validator;
    // find leaves the map as it is, where a subscript would add an empty entry for each row asked
    // about.
    auto it = PluggedParams().find(row);
    return it == PluggedParams().end() ? nullptr : it->second.validator;
}

// The same precedence as param_validator: the routine in the row first, then the plugged one, then
// null. Null means that no routine supplies a default, not that the row has no literal one.
PARAM_ROUTINE param_default_routine(const PARAM_DESC* row) {
    if (!row)
        return nullptr;
    if (row->defaultRoutine)
        return row->defaultRoutine;
    auto it = PluggedParams().find(row);
    return it == PluggedParams().end() ? nullptr : it->second.defaultRoutine;
}

// Raises an error that names the command of the current action, with an empty name if there is no
// action or it has no command. The function has no return after k_error and relies on that call
// not coming back.
int k_command_not_available(KVAL*) {
    ACTION* action = kframe_current()->m_currentAction;
    CString name = action && action->GetCommand() ? action->GetCommand()->GetName() : CString();
    k_error("'%s' is not available yet", static_cast<LPCSTR>(name));
}

void build_command_registry() {
    // Both conditions are needed: the flag alone would stop the index from being made again after
    // free_command_registry has emptied it.
    if (g_registryBuilt && !g_registry.empty())
        return;
    // After free_command_registry only the sorted index is made again: the commands stay.
    const bool again = g_registryBuilt;
    MakeTables();
    g_registryBuilt = true;
    g_registry.clear();
    // Rows enter table by table and the statements after them. This order matters only for equal
    // names, since the sort below keeps it among them.
    for (int t = 0; t < K_TABLE_COUNT; t++)
        for (int i = 0; i < g_tableRows[t]; i++)
            g_registry.push_back(&g_tables[t][i]);
    for (CMD_DESC* row = g_statements; row->name; row++)
        g_registry.push_back(row);
    // A stable sort, so that of two rows with the same name the one from the earlier table stays
    // first, and the search in find_command_entry, which stops at the first match, picks it.
    std::stable_sort(g_registry.begin(), g_registry.end(),
                     [](CMD_DESC* a, CMD_DESC* b) { return Cmp(a->name, b->name) < 0; });
    // Going on would make a second KCOMMAND for each row and hang it into the list beside the
    // first, while row->command moved to the new one.
    if (again)
        return;
    const char* previous = nullptr;
    for (CMD_DESC* row : g_registry) {
        // 5 is the number under which find_command_in turns to the registry. add_command writes
        // the scope of its own list into the same field.
        row->list = 5;
        // After sorting, equal names are neighbours, so comparing with the previous row finds
        // them. A duplicate is only reported; it still gets its command.
        if (previous && Cmp(previous, row->name) == 0)
            debug_printf("duplicate command %s\n", row->name);
        previous = row->name;
        KCOMMAND* command = new KCOMMAND(row);
        RegistryList()->AddLastChild(command);
        // The row leads back to its command, which is how a search over rows can return a
        // KCOMMAND.
        row->command = command;
        // Rows whose bodies come later keep their parameters, so calls bind and print already.
        if (row->parameters) {
            // One KPARAM is made per row, in table order, up to and including the one with
            // PARAM_LAST.
            for (const PARAM_DESC* p = row->parameters;; p++) {
                command->AddLastChild(new KPARAM(p));
                if (p->flags & PARAM_LAST)
                    break;
            }
            // Comes after the loop, when the command has its complete set of parameters.
            number_params(command);
        }
    }
}

// Empties the sorted index only. The rows, the commands and their parameters remain, and the next
// find_command_entry makes the index again.
void free_command_registry() { g_registry.clear(); }

// Does not build the registry, so the answer is 0 before the first build and after
// free_command_registry.
int command_registry_count() { return static_cast<int>(g_registry.size()); }

// Looks up a built-in command by binary search. Direction 0 wants the exact name; 1 and -1 accept
// it and otherwise take the next or previous usable command; 2 and -2 skip an exact match and take
// the neighbour. With abs, box and case registered, box gives box for 1, case for 2 and abs for
// -2, while bo gives box for 1.
KCOMMAND* find_command_entry(const char* name, int direction) {
    build_command_registry();
    int n = static_cast<int>(g_registry.size());
    int pos = 0;
    bool empty = !name || !*name;
    if (!empty) {
        int lo = 0, hi = n;
        // Narrows down to the first row whose name is not less than the one sought. If there is
        // none, lo ends at n, so the position has to be checked before it is used.
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (Cmp(g_registry[mid]->name, name) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        pos = lo;
        // An exact match is returned even if the row is hidden or has no body yet; only the
        // stepping below leaves such rows out.
        if (pos < n && Cmp(g_registry[pos]->name, name) == 0 && direction >= -1 && direction <= 1)
            return g_registry[pos]->command;
    } else {
        // Without a name a step of -2 begins at the last row, and the other directions begin at
        // the first.
        pos = direction == -2 ? n - 1 : 0;
    }
    if (direction == 0)
        return nullptr;
    // Used for neighbours only: a command is offered when it has a routine and is not marked
    // hidden.
    auto usable = [](CMD_DESC* row) { return row->routine && !(row->flags & CMD_HIDDEN); };
    if (direction < 0) {
        // When the name sorts after the last row, pos equals n and the walk starts one lower. For
        // zoo among abs, box and case it starts at index 2 and gives case. Otherwise it starts at
        // pos, where the comparison rejects a row that is not less than the name.
        for (int i = empty ? pos : pos - (pos >= n ? 1 : 0); i >= 0; i--) {
            if (i >= n)
                continue;
            if (usable(g_registry[i]) && (empty || Cmp(g_registry[i]->name, name) < 0))
                return g_registry[i]->command;
        }
        return nullptr;
    }
    // The comparison is needed for the row at pos itself: with direction 2 it may equal the name
    // and has to be passed over, along with any duplicates.
    for (int i = pos; i < n; i++)
        if (usable(g_registry[i]) && (empty || Cmp(g_registry[i]->name, name) > 0))
            return g_registry[i]->command;
    return nullptr;
}

// Searches one command list with the same meaning of direction as find_command_entry, but without
// leaving out hidden commands or those without a body. A list that add_command has filled is
// searched through its index, any other by walking. A null list gives null.
KCOMMAND* find_command_in_list(KNODE* list, const char* name, int direction) {
    if (!list)
        return nullptr;
    if (NameIndex* index = IndexOf(list)) {
        CString key(name ? name : "");
        // This is the first entry not less than the name, so if the name is absent it is already
        // the next one in order.
        auto at = index->lower_bound(key);
        bool equal = at != index->end() && Cmp(at->first, key) == 0;
        if (equal && direction >= -1 && direction <= 1)
            return at->second;
        if (!equal && direction == 0)
            return nullptr;
        // Only a direction of 2 or more gets here with an equal name, and then the match itself is
        // skipped. With b and d in the list, 1 from c gives d, and 2 from b gives d as well.
        if (direction > 0) {
            if (equal)
                ++at;
            return at == index->end() ? nullptr : at->second;
        }
        // The entry before the position is the nearest smaller name, whether or not the name
        // itself was found. At the beginning there is none, and stepping back from it would be
        // undefined.
        return at == index->begin() ? nullptr : std::prev(at)->second;
    }
    if (!list->GetFirstChild())
        return nullptr;
    // The last command passed whose name is smaller than the one sought, which is the answer for
    // the backward directions.
    KCOMMAND* before = nullptr;
    // The walk relies on the list being sorted by name, since it gives up at the first greater
    // one. Children that are not commands are passed over.
    for (KNODE* n = list->GetFirstChild(); n; n = n->GetNext()) {
        auto* command = dynamic_cast<KCOMMAND*>(n);
        if (!command)
            continue;
        int c = Cmp(command->GetName(), name);
        if (c == 0) {
            if (direction >= -1 && direction <= 1)
                return command;
            if (direction < -1)
                return before;
            // The step forward has to look for the next child that is a command, as other nodes
            // may stand between.
            for (KNODE* m = n->GetNext(); m; m = m->GetNext())
                if (auto* next = dynamic_cast<KCOMMAND*>(m))
                    return next;
            return nullptr;
        }
        // The first greater name shows that the one sought is absent. This command is then the
        // next one, and the one remembered before it is the previous.
        if (c > 0) {
            if (direction == 0)
                return nullptr;
            return direction > 0 ? command : before;
        }
        before = command;
    }
    // The end was reached without an equal or greater name, so there is no next command, and the
    // last one seen is the previous.
    return direction < 0 ? before : nullptr;
}

// Gives the list node of a scope: fixed anchors for 1, 4 and 7 and the list of a program for 2.
// Scope 5 has no list here and ends in the error; callers have to send it to find_command_entry,
// as find_command_in does.
KNODE* head_cmdlist(int scope) {
    switch (scope) {
    case 1:
    case 4:
    case 7:
        return knode_anchor(scope);
    case 2: {
        // The program being compiled comes first, so that a command defined in it is found by its
        // later lines. Outside compilation the program of the current frame is used, and without
        // either the result is null.
        PGM* program = cpl_program();
        if (!program)
            program = kframe_program(kframe_current());
        if (!program)
            return nullptr;
        // The node is made on first use, even if the call only wants to search. A program that has
        // been asked for its commands therefore has a list, perhaps an empty one.
        if (!program->m_commands)
            program->m_commands = new KNODE;
        return program->m_commands;
    }
    default:
        // No value is returned after this call, so it has to leave the function by itself.
        k_runtime_error("Bad call to head_cmdlist()!!");
    }
}

KCOMMAND* find_command_in(const char* name, int scope, int direction) {
    if (scope == 5)
        return find_command_entry(name, direction);
    if (scope == 2) {
        // The program at hand is asked first, then the programs of the enclosing frames from the
        // inside out. The nearest one that gives an answer wins, so a local definition covers one
        // of the same name further out. With a step direction this is the neighbour within that
        // program, not the closest over the whole chain.
        if (KCOMMAND* c = find_command_in_list(head_cmdlist(2), name, direction))
            return c;
        for (KFRAME* f = kframe_outer_program(kframe_current()); f; f = kframe_outer_program(f)) {
            PGM* program = kframe_program(f);
            // The outer lists are read directly and not made, so a program without commands stays
            // without a list.
            if (program && program->m_commands)
                if (KCOMMAND* c = find_command_in_list(program->m_commands, name, direction))
                    return c;
        }
        return nullptr;
    }
    return find_command_in_list(head_cmdlist(scope), name, direction);
}

// Resolves a name as a call would see it: built-in commands first, then those of the programs,
// then scope 1, then scope 4. Because the registry is asked first, a defined command cannot cover
// a built-in one. Scope 7 is not searched.
KCOMMAND* find_command(const char* name) {
    if (!name || !*name)
        return nullptr;
    if (KCOMMAND* c = find_command_entry(name, 0))
        return c;
    if (KCOMMAND* c = find_command_in(name, 2, 0))
        return c;
    if (KCOMMAND* c = find_command_in(name, 1, 0))
        return c;
    return find_command_in(name, 4, 0);
}

// Without a current command, or with one that has no description, the answer is 2, the same scope
// that the table rows start with.
int command_scope() {
    KCOMMAND* command = kframe_current()->m_command;
    return command && command->GetDesc() ? command->GetDesc()->definitionScope : 2;
}

// Hangs a command into the list of its scope at its place by name and enters it in the index. The
// duplicate check looks at this one list only, so the same name may exist in another scope.
void add_command(KCOMMAND* command, int scope) {
    KNODE* list = head_cmdlist(scope);
    // Has to come before the index is fetched below. That access creates an empty index, and a
    // search through it would miss commands already in the list. The code after it relies on
    // k_runtime_error not returning.
    if (find_command_in_list(list, command->GetName(), 0))
        k_runtime_error("Adding duplicate command name!!");
    NameIndex& index = ListIndexes()[list];
    // A new index takes over the commands already in the list; otherwise they would not be found
    // any more, since searches go to the index once it exists.
    if (index.empty() && list->GetFirstChild()) {
        // Commands attached before the list was indexed.
        for (KNODE* n = list->GetFirstChild(); n; n = n->GetNext())
            if (auto* c = dynamic_cast<KCOMMAND*>(n))
                index.emplace(c->GetName(), c);
    }
    // The first entry with a greater name marks the place: adding b to a and d finds d, and b goes
    // in front of it. With none greater the command goes to the end. Thus the list stays in the
    // order that the walk in find_command_in_list needs.
    auto after = index.upper_bound(command->GetName());
    if (after == index.end())
        list->Attach(command, 'e');
    else
        after->second->Attach(command, 'l');
    index.emplace(command->GetName(), command);
    // Records the scope in the description, where the built-in rows have 5.
    if (command->GetDesc())
        command->GetDesc()->list = static_cast<uint8_t>(scope);
    // A command of the same name waiting in the list of scope 7 is taken out once scope 1 has one,
    // so the name does not stay in both.
    if (scope == 1)
        if (KCOMMAND* aside = find_command_in_list(head_cmdlist(7), command->GetName(), 0))
            aside->Detach();
}

// Only built-in commands are looked up; another name gives an empty text. The string resource is
// preferred, and the command's own name stands in when the row has no id or the string turns out
// empty.
CString command_undo_text(const char* name) {
    KCOMMAND* command = find_command_entry(name, 0);
    if (!command)
        return CString();
    CString text;
    if (command->GetDesc()->undoNameId)
        load_string(text, command->GetDesc()->undoNameId);
    if (text.IsEmpty())
        text = command->GetName();
    return text;
}

// Asks the registry, the programs and scope 1 for their neighbour of the name and keeps the
// closest. Stepping forward from case, copy from the registry and clear from a program give clear,
// the smaller one; backward the greater one wins.
CMD_DESC* next_command_row(const char* name, int direction) {
    KCOMMAND* best = find_command_entry(name, direction);
    for (int scope : {2, 1}) {
        KCOMMAND* c = find_command_in(name, scope, direction);
        if (!c)
            continue;
        // The comparison is strict, so with equal names the earlier source stays: the registry
        // before the programs, and those before scope 1.
        if (!best || (direction > 0 ? Cmp(c->GetName(), best->GetName()) < 0
                                    : Cmp(c->GetName(), best->GetName()) > 0))
            best = c;
    }
    return best ? best->GetDesc() : nullptr;
}

CString next_command_name(const char* text, int direction) {
    CString name;
    // Takes only the leading characters that can belong to a name, so a line such as box(1, 2) is
    // searched as box. A null text counts as empty, and an empty name lets a forward step begin at
    // the first usable command.
    for (const char* p = text ? text : ""; *p && is_name_char(*p); p++)
        name += *p;
    CMD_DESC* row = next_command_row(name, direction);
    // An empty text tells the caller that there is no further command in that direction.
    return row && row->name ? CString(row->name) : CString();
}

void run_command_line(const char* text) {
    // Remembers the last line given for as long as the application runs. A null or empty text
    // repeats it, and as long as nothing has been given the call does nothing.
    static CString last;
    if (text && *text)
        last = text;
    if (last.IsEmpty())
        return;
    // Recorded before it is compiled, and a repeated line is recorded again.
    RecordCommandText(last, TRUE, TRUE);
    // The player runs it (one action per tick).
    compile_command_text(last, 1);
}

// Answers 1 if the object has a variable name, and the text is then that name. Otherwise the
// answer is 0 and the text is the class name, so a caller can tell the two apart. A null object
// without a name gives an empty text.
int kobj_name_text(KOBJ* object, CString& text) {
    CString name = kobj_var_name(object, TRUE);
    if (!name.IsEmpty()) {
        text = name;
        return 1;
    }
    text = object ? object->GetClassName() : CString();
    return 0;
}

// Makes the action text of the object, leaves it as the result of the current frame and also
// returns it, so script code and a C++ caller get the same text.
CString kobj_text_result(KOBJ* object) {
    CString text = kobj_action_text_simple(object);
    kval_set_string(text, &kframe_current()->m_result);
    return text;
}
