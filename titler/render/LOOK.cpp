/*
 * Keeps an ordered list of details (faces, edges, shadows, underlines, frames), each with an
 * optional shader, and derives from it the flags and one summary colour. Edits stamp the look with
 * a new serial; AnalyzeDetails compares serials with its own last stamp and recomputes only what
 * is stale. Details may be shared between looks, so code that changes one in place first makes its
 * slot unique. Looks come from the look command, from Dup or from an archive, and the first and
 * last of these also pass through MakeLegal, which swaps shaders the preferences forbid for plain
 * colours. The end of the code registers the render commands and classes.
 */
#include "render/LOOK.h"
#include "render/KGEN_RENDERER.h"

#include <algorithm>

#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "lang/KBindings.h"
#include "render/HARDWARE.h"
#include "render/TV_BOARD.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KRegistry.h"
#include "lang/KValues.h"
#include "lang/KVAL.h"
#include "render/CLIP_SHDR.h"
#include "render/GLYPH.h"
#include "render/KCOLOR.h"
#include "render/KEYHOLE.h"
#include "render/KGEN_DOC.h"
#include "render/LTR_GLYPH_DESC.h"
#include "render/RAMP.h"
#include "render/RAMP_GLYPH_DESC.h"
#include "render/SHAPE_GLYPH_DESC.h"
#include "render/TEXTURE.h"
#include "render/TXTR_GLYPH_DESC.h"
#include "render/VIDEO_SHDR.h"
#include "scene/MISSING_OBJECTS.h"
#include "render/KGEN_DATA_CHECKPOINT_ITEM.h"
#include "scene/DETAIL.h"
#include "scene/FRAME.h"
#include "scene/UNDERLINE.h"

IMPLEMENT_SERIAL(LOOK, KOBJ, 1)
IMPLEMENT_KCLASS(LOOK, "look")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

namespace {
// The colour a look's colour is seen against in the edit view.
RGBA WindowColour() { return RGBA::FromValue(GetPreference()->GetWindowColor()); }

// The command that makes a default detail of a kind.
const char* KindCommand(uint32_t tag) {
    // Tags have four characters, so the short ones carry a trailing space. For another tag the
    // null result makes InsertDetailOfKind give up and IndexForKind use priority 0.
    if (tag == ktag("face"))
        return "face";
    if (tag == ktag("ulin"))
        return "underline";
    if (tag == ktag("frm "))
        return "frame";
    if (tag == ktag("edg "))
        return "edge";
    if (tag == ktag("shad"))
        return "shadow";
    return nullptr;
}
}  // namespace

LOOK::LOOK() : KOBJ(KCLASS_RECORD(LOOK)) {}

// The slots start out null until SetDetailAt fills them, which is why the loops over m_details
// test for null. A negative count gives an empty look.
LOOK::LOOK(int count) : KOBJ(KCLASS_RECORD(LOOK)) { m_details.resize(static_cast<size_t>(std::max(count, 0))); }

LOOK::~LOOK() = default;

// Static so that a null look can be asked; it counts as having no details. Null slots are included
// in the count.
int LOOK::GetDetailCount(const LOOK* look) {
    return look ? static_cast<int>(look->m_details.size()) : 0;
}

DETAIL* LOOK::GetDetail(int index) const {
    if (index < 0 || index >= static_cast<int>(m_details.size()))
        return nullptr;
    return m_details[static_cast<size_t>(index)];
}

// The detail is stored as given, neither cloned nor ordered by priority. cmd_look clones before
// the call and normalizes after it.
void LOOK::AddDetail(DETAIL* detail) {
    m_details.emplace_back(detail);
    KOBJ::AssignId(this);
}

// Compares addresses, not contents: an equal detail held elsewhere gives -1.
int LOOK::IndexOfDetail(const DETAIL* detail) const {
    for (size_t i = 0; i < m_details.size(); i++)
        if (m_details[i].Get() == detail)
            return static_cast<int>(i);
    return -1;
}

int LOOK::CountDetails(uint32_t tag) const {
    int n = 0;
    for (const KPTR<DETAIL>& d : m_details)
        if (d && d->GetTag() == tag)
            n++;
    return n;
}

// An index out of range is ignored, so this cannot lengthen the list. Priorities are not adjusted;
// the new stamp makes the next AnalyzeDetails recompute.
void LOOK::SetDetailAt(int index, DETAIL* detail) {
    if (index < 0 || index >= static_cast<int>(m_details.size()))
        return;
    m_details[static_cast<size_t>(index)] = detail;
    KOBJ::AssignId(this);
}

DETAIL* LOOK::FindDetail(uint32_t tag) const {
    for (const KPTR<DETAIL>& d : m_details)
        if (d && d->GetTag() == tag)
            return d;
    return nullptr;
}

// Finds where a new detail of a kind belongs, by the default of its command's priority parameter.
// The place is before the first detail with the same or a higher priority: among 0, 10 and 20, a
// default of 10 gives index 1 and a default of 25 gives 3, the end.
int LOOK::IndexForKind(uint32_t tag) const {
    const char* command = KindCommand(tag);
    KVAL value;
    double priority = 0;
    if (command) {
        if (KCOMMAND* c = find_command(command))
            if (KPARAM* p = find_param(c, "priority")) {
                kparam_default_value(p, &value);
                priority = kval_double(&value);
            }
    }
    for (size_t i = 0; i < m_details.size(); i++)
        if (m_details[i] && m_details[i]->m_priority >= priority)
            return static_cast<int>(i);
    return static_cast<int>(m_details.size());
}

// Makes priorities rise along the list by at least one per detail. Position wins: values are only
// raised, and the order stays. For example 5, 3, 3, 10 becomes 5, 6, 7, 10.
void LOOK::NormalizePriorities() {
    double x = -1;
    for (KPTR<DETAIL>& d : m_details) {
        if (!d)
            continue;
        if (d->m_priority < x) {
            // The detail may also belong to another look, whose priority must not change. The slot
            // then holds the private copy, and d refers to the slot.
            KOBJ::MakeUnique(d.Slot());
            d->m_priority = x;
        }
        x = d->m_priority + 1;
    }
    KOBJ::AssignId(this);
}

// Inserts a clone, so the caller's detail stays its own. An index below zero means the front and
// one past the end means the back. Later details are raised if the new one's priority reaches
// theirs.
void LOOK::InsertDetail(const DETAIL* detail, int index) {
    index = std::clamp(index, 0, static_cast<int>(m_details.size()));
    m_details.insert(m_details.begin() + index, KPTR<DETAIL>(DETAIL::Clone(detail)));
    NormalizePriorities();
    AnalyzeDetails(FALSE);
}

DETAIL* LOOK::InsertDetailOfKind(uint32_t tag) {
    const char* command = KindCommand(tag);
    if (!command)
        return nullptr;
    // The default detail is made by running the kind's command without arguments, so its defaults
    // are those of the command.
    KVAL* result = eval_command_text(command);
    KPTR<DETAIL> made = result ? dynamic_cast<DETAIL*>(result->Object()) : nullptr;
    if (!made)
        return nullptr;
    const int index = IndexForKind(tag);
    InsertDetail(made, index);
    // InsertDetail stored a clone, so the look's own detail is returned and not the one the
    // command made.
    return GetDetail(index);
}

// Removal cannot break the rising order of priorities, so they are left as they are.
void LOOK::RemoveDetailAt(int index) {
    if (index < 0 || index >= static_cast<int>(m_details.size()))
        return;
    m_details.erase(m_details.begin() + index);
    KOBJ::AssignId(this);
    AnalyzeDetails(FALSE);
}

// Sets the shader of the first detail with the tag, making the detail if there is none. A null
// shader removes that detail and returns null. The result is the detail now in the look, which may
// differ from one fetched earlier.
DETAIL* LOOK::SetDetailShader(uint32_t tag, SHADER* shader) {
    DETAIL* detail = FindDetail(tag);
    if (!shader) {
        if (detail)
            RemoveDetailAt(IndexOfDetail(detail));
        return nullptr;
    }
    if (!detail)
        detail = InsertDetailOfKind(tag);
    if (!detail)
        return nullptr;
    const SHADER* own = detail->GetShader();
    // An equal shader on a visible detail changes nothing, and the look keeps its serial, so it
    // does not appear newer to those who compare stamps.
    if (own && own->IsEqual(shader) && !detail->m_hide)
        return detail;
    // Details are values: the look takes its own copy before changing it.
    KPTR<DETAIL>& slot = m_details[static_cast<size_t>(IndexOfDetail(detail))];
    KOBJ::MakeUnique(slot.Slot());
    // The look takes a duplicate, so later changes to the caller's shader do not reach it. If only
    // the hidden state differed, the present shader stays.
    if (!own || !own->IsEqual(shader))
        slot->SetShader(static_cast<SHADER*>(KOBJ::CallDup(shader)));
    // Giving a detail a shader also shows it again.
    slot->m_hide = 0;
    KOBJ::AssignId(slot);
    KOBJ::AssignId(this);
    AnalyzeDetails(FALSE);
    return slot;
}

// Recomputes the flags, the summary colour and each detail's m_usesLineShape in one walk from
// first to last. With makePrivate the walk is done even when the results are current, because
// ramps and textures must still be made unique.
void LOOK::AnalyzeDetails(BOOL makePrivate) {
    // Zero means never analyzed. The serials of details and shaders are checked as well as the
    // look's, since either can be changed without stamping the look.
    bool current = m_analyzed != 0 && m_analyzed >= GetSerial();
    for (const KPTR<DETAIL>& d : m_details) {
        if (!current)
            break;
        if (d && (d->GetSerial() > m_analyzed ||
                  (d->GetShader() && d->GetShader()->GetSerial() > m_analyzed)))
            current = false;
    }
    if (current && !makePrivate)
        return;
    m_flags = 0;
    m_colour = rgba_clear;
    bool coloured = false;
    BYTE running = 0;
    bool underline = false, frame = false;
    for (KPTR<DETAIL>& d : m_details) {
        if (!d)
            continue;
        SHADER* shader = d->GetShader();
        if (makePrivate && (SHADER::IsKind(shader, SHADER_TAG_RAMP) ||
                            SHADER::IsKind(shader, SHADER_TAG_TEXTURE))) {
            // Ramps and textures keep the geometry of their one use.
            KOBJ::MakeUnique(d.Slot());
            // The detail must be unique before its shader is. Otherwise the private shader would
            // be placed in a detail that other looks still share.
            KOBJ::MakeUnique(d->m_shader.Slot());
            // MakeUnique may have put another object in the slot, so the pointer is fetched again.
            shader = d->GetShader();
        }
        DETAIL* detail = d;
        BYTE mark = 0;
        // Underlines and frames are line shapes themselves and are marked whatever their import
        // setting says.
        if (auto* u = dynamic_cast<UNDERLINE*>(detail)) {
            mark = 1;
            underline = true;
            m_flags |= LOOK_HAS_UNDERLINE | (u->m_spaces ? LOOK_UNDERLINE_SPACES : 0);
        } else if (auto* f = dynamic_cast<FRAME*>(detail)) {
            mark = 1;
            frame = true;
            m_flags |= LOOK_HAS_FRAME | (f->m_spaces ? LOOK_FRAME_SPACES : 0);
        } else if (detail->GetTag() == ktag("edg ") || detail->GetTag() == ktag("shad")) {
            // An edge or shadow follows the line shape by its import setting: what earlier details
            // passed on, or whether an underline or frame came before it. One that comes later in
            // the list does not count.
            if (detail->m_import == DETAIL_IMPORT_PREVIOUS)
                mark = running;
            else if (detail->m_import == DETAIL_IMPORT_UNDERLINE)
                mark = underline ? 1 : 0;
            else if (detail->m_import == DETAIL_IMPORT_FRAME)
                mark = frame ? 1 : 0;
        }
        detail->m_usesLineShape = mark;
        // What is passed on: THIS replaces the running mark, MERGED adds to it, another setting
        // leaves it. After an underline exporting THIS, a face exporting MERGED keeps the mark at
        // 1 for a shadow importing PREVIOUS; a face exporting THIS sets it to 0.
        if (detail->m_export == DETAIL_EXPORT_THIS)
            running = mark;
        else if (detail->m_export == DETAIL_EXPORT_MERGED)
            running |= mark;

        // The texture and ramp flags are set before the hidden test, so hidden details count for
        // them but not for the colour.
        if (SHADER::IsKind(shader, SHADER_TAG_TEXTURE))
            m_flags |= LOOK_HAS_TEXTURE;
        if (SHADER::IsKind(shader, SHADER_TAG_RAMP))
            m_flags |= LOOK_HAS_RAMP;
        // The first visible detail that yields a colour decides; later ones are still walked for
        // their flags and marks.
        if (coloured || detail->m_hide || !shader)
            continue;
        if (auto* colour = dynamic_cast<KCOLOR*>(shader)) {
            RGBA c = colour->GetRgba();
            // The packed colour is already shaped.
            if (c.alpha > 0) {
                // A partly transparent colour is laid over the window colour. A fully transparent
                // one is passed over, and the next detail is tried.
                c.Over(WindowColour());
                m_colour = c;
                coloured = true;
            }
        } else if (SHADER::IsKind(shader, SHADER_TAG_TEXTURE)) {
            m_colour = rgba_white;
            coloured = true;
        } else if (auto* ramp = dynamic_cast<RAMP*>(shader)) {
            // The mean of the four corners, alpha included.
            uint32_t sum[4] = {0, 0, 0, 0};
            // The sums need more than a byte, as four corners can reach 1020. Division drops the
            // fraction: 255, 255, 0, 0 gives 127. Unlike a plain colour, a ramp settles the
            // summary even when all its corners are transparent.
            for (int i = 0; i < 4; i++) {
                const RGBA c = RGBA::FromValue(ramp->GetCornerPacked(i));
                sum[0] += c.blue, sum[1] += c.green, sum[2] += c.red, sum[3] += c.alpha;
            }
            RGBA mean{static_cast<uint8_t>(sum[0] / 4), static_cast<uint8_t>(sum[1] / 4),
                      static_cast<uint8_t>(sum[2] / 4), static_cast<uint8_t>(sum[3] / 4)};
            mean.Over(WindowColour());
            m_colour = mean;
            coloured = true;
        } else if (SHADER::IsKind(shader, SHADER_TAG_CLIP) || SHADER::IsKind(shader, SHADER_TAG_VIDEO) ||
                   SHADER::IsKind(shader, SHADER_TAG_KEYHOLE)) {
            // Clips, videos and keyholes have no single colour to take, so the window colour
            // stands for them.
            m_colour = WindowColour();
            coloured = true;
        }
    }
    if (!coloured)
        m_colour = rgba_white;
    // The stamp is taken last, so that it is newer than any serial given out by MakeUnique during
    // the walk.
    m_analyzed = next_kobj_id();
}

// Not const, because reading the flags may first bring the analysis up to date. The same holds for
// GetSummaryColor.
uint32_t LOOK::GetFlags() {
    AnalyzeDetails(FALSE);
    return m_flags;
}

RGBA LOOK::GetSummaryColor() {
    AnalyzeDetails(FALSE);
    return m_colour;
}

// Returns the first match, from a hidden detail too.
SHADER* LOOK::FindClipShader() const {
    for (const KPTR<DETAIL>& d : m_details)
        if (d && SHADER::IsKind(d->GetShader(), SHADER_TAG_CLIP))
            return d->GetShader();
    return nullptr;
}

SHADER* LOOK::FindVideoShader() const {
    for (const KPTR<DETAIL>& d : m_details)
        if (d && SHADER::IsKind(d->GetShader(), SHADER_TAG_VIDEO))
            return d->GetShader();
    return nullptr;
}

// Gives each detail with this kind of shader a plain colour of its own, leaving its hidden state
// alone. The look is stamped even when nothing matched, so MakeLegal counts first and calls this
// only when there is something to replace.
void LOOK::ReplaceShaders(uint32_t tag, const RGBA& colour) {
    for (KPTR<DETAIL>& d : m_details) {
        if (!d || !SHADER::IsKind(d->GetShader(), tag))
            continue;
        KOBJ::MakeUnique(d.Slot());
        d->SetShader(new KCOLOR(colour));
        KOBJ::AssignId(d);
    }
    KOBJ::AssignId(this);
}

void LOOK::ResetClipShaders() { ReplaceShaders(SHADER_TAG_CLIP, rgba_black); }

void LOOK::ResetVideoShaders() { ReplaceShaders(SHADER_TAG_VIDEO, rgba_black); }

// Replaces shaders the preferences do not allow, clips by white and videos by black, and returns
// how many were replaced. A report, if given, has the counts added to its counters 1 and 2, so one
// report can gather several looks.
int LOOK::MakeLegal(LOOK* look, MISSING_OBJECTS* report) {
    if (!look)
        return 0;
    int clips = 0, videos = 0;
    CString reason;
    if (!PREFERENCE::AllowClipShaders(reason)) {
        clips = look->CountShaders(SHADER_TAG_CLIP);
        if (clips)
            look->ReplaceShaders(SHADER_TAG_CLIP, rgba_white);
    }
    if (!PREFERENCE::AllowVideoShaders(reason)) {
        videos = look->CountShaders(SHADER_TAG_VIDEO);
        if (videos)
            look->ReplaceShaders(SHADER_TAG_VIDEO, rgba_black);
    }
    if (report) {
        report->m_counters[1] += clips;
        report->m_counters[2] += videos;
    }
    return clips + videos;
}

// Repairs instead of testing: the look may be changed by the call, and the answer is TRUE in
// either case.
BOOL LOOK::IsLegal() {
    MakeLegal(this, nullptr);
    return TRUE;
}

int LOOK::CountShaders(uint32_t tag) const {
    int n = 0;
    for (const KPTR<DETAIL>& d : m_details)
        if (d && SHADER::IsKind(d->GetShader(), tag))
            n++;
    return n;
}

void LOOK::Dump() const {
    CString text = "LOOK:  ";
    for (const KPTR<DETAIL>& d : m_details) {
        if (!d)
            continue;
        const uint32_t tag = d->GetTag();
        text += tag == ktag("face")   ? "face "
                : tag == ktag("edg ") ? "edge "
                : tag == ktag("shad") ? "shadow "
                : tag == ktag("frm ") ? "frame "
                : tag == ktag("ulin") ? "uline"
                                      : "";
    }
    debug_printf("%s", static_cast<const char*>(text));
}

// Records the look as a call of cmd_look with its details as the arguments, in list order.
ACTION* LOOK::MakeAction() {
    std::vector<KVAL> values(m_details.size());
    for (size_t i = 0; i < m_details.size(); i++)
        kval_set_object(m_details[i], &values[i]);
    return make_action(ROUTINE(cmd_look), values.data(), static_cast<int>(values.size()));
}

// Works on the replacement, not on this look: one with a different number of details gets its
// priorities put in order. Null or an object that is not a LOOK is ignored.
void LOOK::Apply(KOBJ* replacement) {
    auto* other = dynamic_cast<LOOK*>(replacement);
    if (other && other->m_details.size() != m_details.size())
        other->NormalizePriorities();
}

BOOL LOOK::IsShareable(TARSO_DOC* document) const {
    // One empty slot or one detail that cannot be shared is enough to refuse. A look without
    // details can be shared.
    for (const KPTR<DETAIL>& d : m_details)
        if (!d || !d->IsShareable(document))
            return FALSE;
    return TRUE;
}

void LOOK::Serialize(CArchive& ar) {
    // The schema comes first both ways, then the count, then the details in list order. Storing
    // and loading must keep the same sequence.
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(m_details.size());
        for (KPTR<DETAIL>& detail : m_details)
            detail.Serialize(ar);
        return;
    }
    uint32_t count = 0;
    ar >> count;
    if (count > 1000000)
        ReportBadInput(this);
    // Every detail takes its tag word at least: a count the archive cannot hold is refused before
    // anything is allocated for it.
    ar.EnsureRemaining(static_cast<ULONGLONG>(count) * 2);
    // Details are read into a local list, so an exception part way through leaves the look's
    // present details untouched.
    std::vector<KPTR<DETAIL>> details;
    details.reserve(count);
    for (uint32_t i = 0; i < count; i++) {
        KPTR<DETAIL> detail;
        detail.Serialize(ar);
        details.push_back(std::move(detail));
    }
    m_details = std::move(details);
    KOBJ::AssignId(this);
    AnalyzeDetails(FALSE);
    // Runs once the details are in place. What it replaces is reported to the document being
    // loaded, and the new stamp makes the next reader analyze again.
    MakeLegal(this, TARSO_DOC::GetMissingObjects(ARCHIVE::GetTarsoDoc(ar)));
}

// The source must be a LOOK, as the cast is not checked. The lists are swapped, so the source ends
// up with the old details, while the cached results are copied to match the list they were derived
// from.
void LOOK::TakeContents(KOBJ* source) {
    auto* o = static_cast<LOOK*>(source);
    m_details.swap(o->m_details);
    m_flags = o->m_flags;
    m_colour = o->m_colour;
    m_analyzed = o->m_analyzed;  // the look takes the made one's serial as well
}

// The details are cloned one by one, and the analysis with TRUE gives the copy ramps and textures
// of its own, so their geometry is not shared with this look.
KOBJ* LOOK::Dup() const {
    auto* copy = new LOOK;
    for (const KPTR<DETAIL>& d : m_details)
        copy->m_details.emplace_back(DETAIL::Clone(d));
    copy->AnalyzeDetails(TRUE);
    return copy;
}

BOOL LOOK::Equals(const KOBJ* other) const {
    if (other == this)
        return TRUE;
    // Equal class records allow the cheap cast. Null and other classes go through dynamic_cast,
    // which gives null for anything that is not a LOOK.
    const auto* o = other && other->GetClassRecord() == GetClassRecord() ? static_cast<const LOOK*>(other)
                                                                        : dynamic_cast<const LOOK*>(other);
    if (!o || o->m_details.size() != m_details.size())
        return FALSE;
    for (size_t i = 0; i < m_details.size(); i++) {
        const DETAIL* a = m_details[i];
        const DETAIL* b = o->m_details[i];
        // Details are compared slot by slot, so the same details in another order are not equal.
        // Shared details pass at once by address, and two empty slots match.
        if (a != b && (!a || !a->Equals(b)))
            return FALSE;
    }
    return TRUE;
}

// The other object must already be known to be a LOOK. Beyond what Equals does, the base class
// data must match, and details are compared with IsEqual.
BOOL LOOK::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const LOOK&>(other);
    if (!KOBJ::IsEqualData(other) || m_details.size() != o.m_details.size())
        return FALSE;
    for (size_t i = 0; i < m_details.size(); i++) {
        const DETAIL* a = m_details[i];
        const DETAIL* b = o.m_details[i];
        if (a != b && (!a || !a->IsEqual(b)))
            return FALSE;
    }
    return TRUE;
}

// ---- the command ----------------------------------------------------------------------------------

LOOK* cmd_look(int listCount) {
    // The arguments are checked and held here before a LOOK is made.
    std::vector<KPTR<DETAIL>> given;
    list_restart();
    for (int i = 0; i < listCount; i++) {
        KVAL* value = list_next_value();
        auto* detail = value && value->type == KV_OBJ ? dynamic_cast<DETAIL*>(value->Object()) : nullptr;
        if (!detail)
            k_param_error(ROUTINE(cmd_look), 0, "Not a detail");
        given.emplace_back(detail);
    }
    if (given.empty())
        k_param_error(ROUTINE(cmd_look), 0, "no details");
    auto* look = new LOOK;
    // Clones keep the look apart from the caller's details, whose priorities would otherwise be
    // changed below.
    for (const KPTR<DETAIL>& d : given)
        look->AddDetail(DETAIL::Clone(d));
    // While an action is being made, the priorities stay exactly as given.
    if (!(kframe_current()->m_flags & KF_MAKING_ACTION))
        look->NormalizePriorities();
    look->AnalyzeDetails(TRUE);
    LOOK::MakeLegal(look, nullptr);
    return look;
}

namespace {
int cmd_look_wrapper(KVAL* a, int n) {
    // The result goes into the first argument slot, which is safe to overwrite because cmd_look
    // has finished reading the list by then.
    kval_set_object(cmd_look(n), &a[0]);
    return 0;
}
// The entry of null pointers ends the table.
const K_BINDING kLookBindings[] = {{"look", cmd_look_wrapper, ROUTINE(cmd_look), nullptr},
                                   {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

// Plugs in the look command from the table above and lets the ramp, texture, hardware, board and
// title document code add their own, so one call brings in the whole set.
void register_shader_commands() {
    k_plug_commands(kLookBindings);
    register_ramp_commands();
    register_texture_commands();
    register_hardware_commands();
    register_board_commands();
    register_title_doc_commands();
}

void register_render_kclasses() {
    register_kclass(KCLASS_RECORD(KCOLOR));
    register_kclass(KCLASS_RECORD(LOOK));
    register_kclass(KCLASS_RECORD(CLIP_SHDR));
    register_kclass(KCLASS_RECORD(VIDEO_SHDR));
    register_kclass(KCLASS_RECORD(KEYHOLE));
    register_kclass(KCLASS_RECORD(RAMP));
    register_kclass(KCLASS_RECORD(TEXTURE));
    register_kclass(KCLASS_RECORD(RAMP_GLYPH_DESC));
    register_kclass(KCLASS_RECORD(TXTR_GLYPH_DESC));
    register_kclass(KCLASS_RECORD(LTR_GLYPH_DESC));
    register_kclass(KCLASS_RECORD(SHAPE_GLYPH_DESC));
    register_kclass(KCLASS_RECORD(GRAPHIC));
    register_kclass(KCLASS_RECORD(KGEN_DATA_CHECKPOINT_ITEM));
    register_kclass(KCLASS_RECORD(HARDWARE));
    register_kclass(KCLASS_RECORD(TV_FBUF));
    register_kclass(KCLASS_RECORD(KGEN_RENDERER));
}
