#include "render/LOOK.h"

#include <algorithm>

#include "app/TarsoSerializeSchema.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KValues.h"
#include "lang/KVAL.h"
#include "render/CLIP_SHDR.h"
#include "render/GLYPH.h"
#include "render/KCOLOR.h"
#include "render/VIDEO_SHDR.h"
#include "scene/DETAIL.h"
#include "scene/FRAME.h"
#include "scene/UNDERLINE.h"

IMPLEMENT_SERIAL(LOOK, KOBJ, 1)
IMPLEMENT_KCLASS(LOOK, "look")

namespace {
// The colour a look's colour is seen against in the edit view.
RGBA WindowColour() { return rgba_white; }

// The command that makes a default detail of a kind.
const char* KindCommand(uint32_t tag) {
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

LOOK::~LOOK() = default;

int LOOK::GetDetailCount(const LOOK* look) {
    return look ? static_cast<int>(look->m_details.size()) : 0;
}

DETAIL* LOOK::GetDetail(int index) const {
    if (index < 0 || index >= static_cast<int>(m_details.size()))
        return nullptr;
    return m_details[static_cast<size_t>(index)];
}

void LOOK::AddDetail(DETAIL* detail) {
    m_details.emplace_back(detail);
    KOBJ::AssignId(this);
}

int LOOK::IndexOfDetail(const DETAIL* detail) const {
    for (size_t i = 0; i < m_details.size(); i++)
        if (m_details[i].Get() == detail)
            return static_cast<int>(i);
    return -1;
}

DETAIL* LOOK::FindDetail(uint32_t tag) const {
    for (const KPTR<DETAIL>& d : m_details)
        if (d && d->GetTag() == tag)
            return d;
    return nullptr;
}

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

void LOOK::NormalizePriorities() {
    double x = -1;
    for (KPTR<DETAIL>& d : m_details) {
        if (!d)
            continue;
        if (d->m_priority < x) {
            KOBJ::MakeUnique(d.Slot());
            d->m_priority = x;
        }
        x = d->m_priority + 1;
    }
    KOBJ::AssignId(this);
}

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
    KVAL* result = eval_command_text(command);
    KPTR<DETAIL> made = result ? dynamic_cast<DETAIL*>(result->Object()) : nullptr;
    if (!made)
        return nullptr;
    const int index = IndexForKind(tag);
    InsertDetail(made, index);
    return GetDetail(index);
}

void LOOK::RemoveDetailAt(int index) {
    if (index < 0 || index >= static_cast<int>(m_details.size()))
        return;
    m_details.erase(m_details.begin() + index);
    KOBJ::AssignId(this);
    AnalyzeDetails(FALSE);
}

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
    if (own && own->IsEqual(shader) && !detail->m_hide)
        return detail;
    // Details are values: the look takes its own copy before changing it.
    KPTR<DETAIL>& slot = m_details[static_cast<size_t>(IndexOfDetail(detail))];
    KOBJ::MakeUnique(slot.Slot());
    if (!own || !own->IsEqual(shader))
        slot->SetShader(static_cast<SHADER*>(KOBJ::CallDup(shader)));
    slot->m_hide = 0;
    KOBJ::AssignId(slot);
    KOBJ::AssignId(this);
    AnalyzeDetails(FALSE);
    return slot;
}

void LOOK::AnalyzeDetails(BOOL makePrivate) {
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
                            SHADER::IsKind(shader, SHADER_TAG_TEXTURE)))
            KOBJ::MakeUnique(d.Slot());
        DETAIL* detail = d;
        BYTE mark = 0;
        if (auto* u = dynamic_cast<UNDERLINE*>(detail)) {
            mark = 1;
            underline = true;
            m_flags |= LOOK_HAS_UNDERLINE | (u->m_spaces ? LOOK_UNDERLINE_SPACES : 0);
        } else if (auto* f = dynamic_cast<FRAME*>(detail)) {
            mark = 1;
            frame = true;
            m_flags |= LOOK_HAS_FRAME | (f->m_spaces ? LOOK_FRAME_SPACES : 0);
        } else if (detail->GetTag() == ktag("edg ") || detail->GetTag() == ktag("shad")) {
            if (detail->m_import == DETAIL_IMPORT_PREVIOUS)
                mark = running;
            else if (detail->m_import == DETAIL_IMPORT_UNDERLINE)
                mark = underline ? 1 : 0;
            else if (detail->m_import == DETAIL_IMPORT_FRAME)
                mark = frame ? 1 : 0;
        }
        detail->m_usesLineShape = mark;
        if (detail->m_export == DETAIL_EXPORT_THIS)
            running = mark;
        else if (detail->m_export == DETAIL_EXPORT_MERGED)
            running |= mark;

        if (SHADER::IsKind(shader, SHADER_TAG_TEXTURE))
            m_flags |= LOOK_HAS_TEXTURE;
        if (SHADER::IsKind(shader, SHADER_TAG_RAMP))
            m_flags |= LOOK_HAS_RAMP;
        if (coloured || detail->m_hide || !shader)
            continue;
        if (auto* colour = dynamic_cast<KCOLOR*>(shader)) {
            RGBA c = colour->GetRgba();
            // The packed colour is already shaped.
            if (c.alpha > 0) {
                c.Over(WindowColour());
                m_colour = c;
                coloured = true;
            }
        } else if (SHADER::IsKind(shader, SHADER_TAG_TEXTURE)) {
            m_colour = rgba_white;
            coloured = true;
        } else if (SHADER::IsKind(shader, SHADER_TAG_CLIP) || SHADER::IsKind(shader, SHADER_TAG_VIDEO) ||
                   SHADER::IsKind(shader, ktag("khol"))) {
            m_colour = WindowColour();
            coloured = true;
        }
    }
    if (!coloured)
        m_colour = rgba_white;
    m_analyzed = next_kobj_id();
}

uint32_t LOOK::GetFlags() {
    AnalyzeDetails(FALSE);
    return m_flags;
}

RGBA LOOK::GetSummaryColor() {
    AnalyzeDetails(FALSE);
    return m_colour;
}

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

void LOOK::Serialize(CArchive& ar) {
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
    // Read into a fresh list, one at a time: a short archive ends the load before a large count
    // allocates anything.
    std::vector<KPTR<DETAIL>> details;
    for (uint32_t i = 0; i < count; i++) {
        KPTR<DETAIL> detail;
        detail.Serialize(ar);
        details.push_back(std::move(detail));
    }
    m_details = std::move(details);
    KOBJ::AssignId(this);
}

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
    const auto* o = other && other->GetClassRecord() == GetClassRecord() ? static_cast<const LOOK*>(other)
                                                                        : dynamic_cast<const LOOK*>(other);
    if (!o || o->m_details.size() != m_details.size())
        return FALSE;
    for (size_t i = 0; i < m_details.size(); i++) {
        const DETAIL* a = m_details[i];
        const DETAIL* b = o->m_details[i];
        if (a != b && (!a || !a->Equals(b)))
            return FALSE;
    }
    return TRUE;
}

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

void register_render_kclasses() {
    register_kclass(KCLASS_RECORD(KCOLOR));
    register_kclass(KCLASS_RECORD(LOOK));
    register_kclass(KCLASS_RECORD(CLIP_SHDR));
    register_kclass(KCLASS_RECORD(VIDEO_SHDR));
    register_kclass(KCLASS_RECORD(GRAPHIC));
}
