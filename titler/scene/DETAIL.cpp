/*
 * Holds what the five kinds of detail share: storing, comparing and copying the common values,
 * with hooks (SerializeFields, EqualFields, TakeFields) through which each kind adds its own. The
 * second half ties the kinds to the command language: wrappers unpack an argument array into a
 * typed call, a check guards the shader parameter, and two system variables hand out shaders.
 * Registration of the classes and of the commands is split into two functions.
 */
#include "scene/DETAIL.h"

#include "app/STYLE_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/KBindings.h"
#include "lang/KStrings.h"
#include "lang/KCOMMAND.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/KCOLOR.h"
#include "render/LOOK.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FRAME.h"
#include "scene/SHADOW.h"
#include "scene/UNDERLINE.h"

IMPLEMENT_DYNAMIC(DETAIL, KOBJ)
IMPLEMENT_KCLASS(DETAIL, "detl")

DETAIL::DETAIL(const KCLASS_REC* record, SHADER* shader, double priority, BYTE exportCode)
    : KOBJ(record), m_shader(shader), m_priority(priority), m_export(exportCode) {}

DETAIL::~DETAIL() = default;

void DETAIL::Serialize(CArchive& ar) {
    // The kind's schema, then the common part with its own schema.
    TarsoSerializeSchema(ar, this, 1);
    TarsoSerializeSchema(ar, this, 1);
    // Reading must take the values in exactly the order in which they were stored, the shader
    // first and the kind's own fields last.
    m_shader.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_priority << m_blur << m_import << m_export << m_hide << m_usesLineShape;
    } else {
        ar >> m_priority >> m_blur >> m_import >> m_export >> m_hide >> m_usesLineShape;
        // The import and export codes are bytes from the archive; a value above 3 is reported as
        // bad input before the kind's own fields are read.
        if (m_import > 3 || m_export > 3)
            ReportBadInput(this);
    }
    SerializeFields(ar);
}

BOOL DETAIL::IsShareable(TARSO_DOC* document) const {
    return m_shader ? m_shader->IsShareable(document) : FALSE;
}

// Compares the values without the shader and the hide mark; IsEqual adds those two on top of this
// test.
BOOL DETAIL::Equals(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    // The same class record is the same detail kind.
    if (!other || other->GetClassRecord() != GetClassRecord())
        return FALSE;
    // The cast needs no check because equal class records were established just above. EqualFields
    // relies on the same fact.
    const auto* o = static_cast<const DETAIL*>(other);
    return m_priority == o->m_priority && m_blur == o->m_blur && m_export == o->m_export &&
           m_import == o->m_import && EqualFields(*o);
}

BOOL DETAIL::IsEqual(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    if (!Equals(other))
        return FALSE;
    const auto* o = static_cast<const DETAIL*>(other);
    if (m_hide != o->m_hide)
        return FALSE;
    const SHADER* a = m_shader;
    const SHADER* b = o->m_shader;
    // Two null shaders are equal by the pointer test; a null shader here against a real one there
    // is unequal, and the null is not called.
    return a == b || (a && a->IsEqual(b));
}

BOOL DETAIL::IsEqualData(const KOBJ& other) const { return IsEqual(&other); }

void DETAIL::BoundingRect(NODE_BOUNDS&) { debug_printf("DETAIL::BoundingRect missing function"); }

// The source must be a detail of the same kind, as the cast is unchecked. The shader is shared
// with the source here, whereas CopyCommonTo duplicates it.
void DETAIL::TakeContents(KOBJ* source) {
    const auto& o = *static_cast<DETAIL*>(source);
    m_shader = o.m_shader;
    m_priority = o.m_priority;
    m_blur = o.m_blur;
    m_import = o.m_import;
    m_export = o.m_export;
    m_hide = o.m_hide;
    m_usesLineShape = o.m_usesLineShape;
    TakeFields(o);
}

// Fills only the common values; the kind's own fields are left to the caller. The duplicated
// shader lets the copy's shader be changed without touching this detail.
void DETAIL::CopyCommonTo(DETAIL* copy) const {
    copy->m_shader = static_cast<SHADER*>(KOBJ::CallDup(m_shader));
    copy->m_priority = m_priority;
    copy->m_blur = m_blur;
    copy->m_import = m_import;
    copy->m_export = m_export;
    copy->m_hide = m_hide;
    copy->m_usesLineShape = m_usesLineShape;
}

CString GetKClassNameLower(const KCLASS_REC* record) {
    CString name = record && record->runtimeClass ? record->runtimeClass->m_lpszClassName : "";
    name.MakeLower();
    return name;
}

// Goes from the class to the command of the same name in lower case, then to that command's
// "priority" parameter and its default. UNDERLINE, for example, looks up "underline". A missing
// record, command or parameter ends the search with 0.
double GetDetailDefaultPriority(const KCLASS_REC* record) {
    if (!record || !record->runtimeClass)
        return 0;
    KCOMMAND* command = find_command(GetKClassNameLower(record));
    KPARAM* parameter = command ? find_param(command, "priority") : nullptr;
    if (!parameter)
        return 0;
    KVAL value;
    kparam_default_value(parameter, &value);
    return kval_double(&value);
}

// A value that holds no object fails as well, since the cast of a null pointer gives null.
int valid_detail_shader(KVAL* value, KPARAM*) {
    return dynamic_cast<SHADER*>(k_object(value)) != nullptr;
}

// ---- the commands -----------------------------------------------------------------------------------

namespace {

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

// An argument of another class becomes a null shader here, not a wrongly cast pointer.
SHADER* ShaderArg(const KVAL* value) { return dynamic_cast<SHADER*>(k_object(value)); }

// The pattern of the wrappers below: the arguments are read in the command's parameter order, and
// the result then replaces a[0]. Overwriting the shader argument is harmless to the call, because
// the command has returned before kval_set_object runs.
int cmd_face_wrapper(KVAL* a, int) {
    kval_set_object(cmd_face(ShaderArg(&a[0]), kval_double(&a[1]), kval_int(&a[2]),
                             kval_double(&a[3]), kval_int(&a[4])),
                    &a[0]);
    return 0;
}
int cmd_underline_wrapper(KVAL* a, int) {
    kval_set_object(cmd_underline(ShaderArg(&a[0]), kval_double(&a[1]), kval_int(&a[2]),
                                  kval_double(&a[3]), kval_double(&a[4]), kval_double(&a[5]),
                                  kval_int(&a[6]), kval_int(&a[7]), kval_double(&a[8]),
                                  kval_int(&a[9])),
                    &a[0]);
    return 0;
}
int cmd_frame_wrapper(KVAL* a, int) {
    kval_set_object(cmd_frame(ShaderArg(&a[0]), kval_double(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                              kval_double(&a[4]), kval_double(&a[5]), kval_double(&a[6]),
                              kval_double(&a[7]), kval_int(&a[8]), kval_int(&a[9]),
                              kval_double(&a[10]), kval_int(&a[11])),
                    &a[0]);
    return 0;
}
int cmd_edge_wrapper(KVAL* a, int) {
    kval_set_object(cmd_edge(ShaderArg(&a[0]), kval_double(&a[1]), kval_int(&a[2]), kval_int(&a[3]),
                             kval_double(&a[4]), kval_int(&a[5]), kval_double(&a[6]),
                             kval_int(&a[7]), kval_int(&a[8])),
                    &a[0]);
    return 0;
}
int cmd_shadow_wrapper(KVAL* a, int) {
    kval_set_object(cmd_shadow(ShaderArg(&a[0]), kval_double(&a[1]), kval_int(&a[2]),
                               kval_double(&a[3]), kval_double(&a[4]), kval_int(&a[5]),
                               kval_double(&a[6]), kval_int(&a[7]), kval_int(&a[8])),
                    &a[0]);
    return 0;
}

// A row gives the keyword, the wrapper that takes the argument array and the address of the typed
// function; the row of nulls closes the table.
const K_BINDING kDetailBindings[] = {
    {"face", cmd_face_wrapper, ROUTINE(cmd_face), nullptr},
    {"underline", cmd_underline_wrapper, ROUTINE(cmd_underline), nullptr},
    {"frame", cmd_frame_wrapper, ROUTINE(cmd_frame), nullptr},
    {"edge", cmd_edge_wrapper, ROUTINE(cmd_edge), nullptr},
    {"shadow", cmd_shadow_wrapper, ROUTINE(cmd_shadow), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

// A new face of white on every read.
int sysvar_whiteface_get(KVAL* value, SYSVAR_DESC*) {
    kval_copy(eval_command_text("face @white"), value);
    return 1;
}

// A copy of the first shader of the current style's look; opaque white without one.
int sysvar_underline_shader_get(KVAL* value, SYSVAR_DESC*) {
    STYLE_DOC* style = GetStyleDoc(0);
    LOOK* look = style ? style->GetLook() : nullptr;
    DETAIL* first = LOOK::GetDetailCount(look) > 0 ? look->GetDetail(0) : nullptr;
    // The style's shader is duplicated so that a change to the variable's value does not reach
    // into the style's look. A missing style, look, detail or shader leads to the white colour.
    SHADER* shader = first && first->GetShader()
                         ? static_cast<SHADER*>(KOBJ::CallDup(first->GetShader()))
                         : new KCOLOR(RGBA{255, 255, 255, 255});
    kval_set_object(shader, value);
    return 1;
}

}  // namespace

void register_detail_kclasses() {
    register_kclass(KCLASS_RECORD(DETAIL));
    register_kclass(KCLASS_RECORD(FACE));
    register_kclass(KCLASS_RECORD(UNDERLINE));
    register_kclass(KCLASS_RECORD(FRAME));
    register_kclass(KCLASS_RECORD(EDGE));
    register_kclass(KCLASS_RECORD(SHADOW));
}

void register_detail_commands() {
    // The wrappers above turn an argument that is no shader into null, so the check plugged in
    // below is what refuses it by name.
    k_plug_commands(kDetailBindings);
    for (const char* command : {"face", "underline", "frame", "edge", "shadow"})
        k_plug_param_routines(command, "shader", valid_detail_shader, nullptr);
    k_plug_sysvar("whiteface", sysvar_whiteface_get, nullptr, nullptr);
    k_plug_sysvar("underline_shader", sysvar_underline_shader_get, nullptr, nullptr);
}

// ---- shared helpers of the kinds --------------------------------------------------------------------

// The named colour of a system variable (@white, @blue, @black).
SHADER* detail_named_colour(const char* name) { return dynamic_cast<SHADER*>(find_sysvar(name)); }

// The first shader of the current style's look when a style document is open.
SHADER* detail_style_shader() {
    // Gives the look's own shader, not a copy as sysvar_underline_shader_get does, so changing it
    // changes the style. The answer is null when there is no style, look, detail or shader.
    STYLE_DOC* style = GetStyleDoc(0);
    LOOK* look = style ? style->GetLook() : nullptr;
    DETAIL* first = LOOK::GetDetailCount(look) > 0 ? look->GetDetail(0) : nullptr;
    return first ? first->GetShader() : nullptr;
}
