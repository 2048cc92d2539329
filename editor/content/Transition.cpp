#include "content/Transition.h"

#include "model/Clip.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

IMPLEMENT_SERIAL(Transition, Asset, VERSIONABLE_SCHEMA | 1)

namespace {
BOOL TapeConstraints() {
    Settings* settings = GetSettings();
    return settings && settings->GetMakeTapeConstraints();
}
}  // namespace

Transition::Transition() : m_nType(typeNoTransition), m_nNameId(0) {}

Transition::Transition(const Transition& other)
    : Asset(other), m_nType(other.m_nType), m_nNameId(other.m_nNameId), m_cachedAspect(other.m_cachedAspect) {}

Transition* Transition::TransitionOfType(int type, int nameId) {
    Transition* transition = new Transition;
    transition->m_nType = type;
    transition->m_nNameId = nameId;
    return transition;
}

Transition* Transition::Clone() const { return new Transition(*this); }

void Transition::Serialize(CArchive& ar) {
    Asset::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_nType) << static_cast<LONG>(m_nNameId);
    } else {
        LONG type = 0, nameId = 0;
        ar >> type >> nameId;
        m_nType = type;
        m_nNameId = nameId;
    }
}

BOOL Transition::CreatePicon(Dib& picon, Clip*, Timecode) {
    if (m_nNameId <= 0)
        return FALSE;
    if (picon.LoadResource(static_cast<UINT>(m_nNameId)))
        return TRUE;
    LogMessage("Transition::CreatePicon: could not load bitmap resource %d\n", m_nNameId);
    return FALSE;
}

CString Transition::GetTypeName(Clip* clip) {
    return LoadResString(clip && clip->GetTrack() != 0 ? 50467 : 50460);
}

CString Transition::GetDisplayName(Clip* clip) {
    CString name = m_nNameId > 0 ? LoadResString(static_cast<UINT>(m_nNameId)) : CString();
    return name.IsEmpty() ? GetTypeName(clip) : name;
}

int Transition::GetReverseType() const {
    static const int reverse[20] = {0, 1, 2, 3, 6, 7, 4, 5, 11, 10, 9, 8, 14, 15, 12, 13, 18, 19, 16, 17};
    return m_nType >= 0 && m_nType < 20 ? reverse[m_nType] : m_nType;
}

int Transition::GetWipeType() const {
    static const int edge[4] = {2, 0, 3, 1};
    if (m_nType == typePatternWipe)
        return wipeAlpha;
    if (m_nType >= 16 && m_nType <= 19)
        return edge[m_nType - 16];
    if (m_nType >= 20 && m_nType <= 33)
        return m_nType - 16;
    return wipeNone;
}

int Transition::GetSlideType() const {
    static const int slide[8] = {2, 0, 3, 1, 4, 5, 6, 7};
    return m_nType >= 4 && m_nType <= 11 ? slide[m_nType - 4] : 8;
}

int Transition::GetFadeType() const {
    if (m_nType == typeDissolve)
        return 2;
    return IsFade() ? 5 : 6;
}

BOOL Transition::IsAllowedOnTape() const {
    if (!TapeConstraints())
        return TRUE;
    return !IsAlphaWipe() && m_nType != typeDissolve;
}

Timecode Transition::GetMaxDuration(Clip* clip) const {
    BOOL constraints = TapeConstraints();
    if (constraints && clip) {
        Clip* before = clip->IsFreeStanding() ? NULL : clip->GetPrev();
        Clip* after = clip->GetNext();
        if (after && after->GetStart() > clip->GetEnd())
            after = NULL;
        if ((before || after) && clip->GetTrack() == 1 && !(IsFade() && before && after))
            return Timecode(2, 0);
    }
    return DefaultDuration();
}

RefPtr<Dib> Transition::GetCachedPicture(int width, int height, double aspect) {
    std::lock_guard<std::mutex> lock(m_pictureLock);
    Dib* cached = m_cachedPicture;
    if (!cached || cached->Width() != width || cached->Height() != height ||
        m_cachedAspect != aspect) {
        m_cachedPicture = GetPicture(width, height, aspect);
        m_cachedAspect = aspect;
    }
    return m_cachedPicture;
}

Timecode Transition::DefaultDuration() { return TapeConstraints() ? Timecode(4, 0) : Timecode(10, 0); }

BOOL Transition::CheckFits(Clip* target, Timecode position, CString* message) const {
    if (!target)
        return FALSE;
    if (target->GetTrack() == 1 && !IsAllowedOnTape()) {
        if (message)
            *message = LoadResString(m_nType == typeDissolve ? 50662 : 50653);
        return FALSE;
    }
    if (position < target->GetStart() || position > target->GetEnd()) {
        if (message)
            *message = LoadResString(50644);
        return FALSE;
    }
    if (!TapeConstraints() || IsFade() || target->GetTrack() != 0)
        return TRUE;
    Clip* neighbour = NULL;
    if (position == target->GetStart()) {
        Clip* c = target->GetPrev();
        while (c && c->GetAssetType() == typeTransition)
            c = c->GetPrev();
        if (c && !(c->GetEnd() < target->GetStart()))
            neighbour = c;
    } else {
        Clip* c = target->GetNext();
        while (c && c->GetAssetType() == typeTransition)
            c = c->GetNext();
        if (c && !(target->GetEnd() < c->GetStart()))
            neighbour = c;
    }
    if (neighbour && target->GetAssetType() == typeGraphic && neighbour->GetAssetType() == typeGraphic) {
        if (message)
            *message = LoadResString(50652);
        return FALSE;
    }
    return TRUE;
}

// ---- software drawing ------------------------------------------------------------------------

void Transition::Scaled(Dib* destination, Dib* picture, double level) {
    if (!picture) {
        destination->Set(0);
        return;
    }
    if (picture != destination)
        destination->Copy(*picture);
    destination->ScaleBrightness(level);
}

void Transition::Dissolve(Dib* destination, Dib* first, Dib* second, double progress) {
    if (!first && !second) {
        destination->Set(0);
    } else if (!second) {
        Scaled(destination, first, 1.0 - progress);
    } else if (!first) {
        Scaled(destination, second, progress);
    } else if (destination == first) {
        destination->Dissolve(*second, progress);
    } else {
        if (destination != second)
            destination->Copy(*second);
        destination->Dissolve(*first, 1.0 - progress);
    }
}

void Transition::Fade(Clip* clip, Dib* destination, Dib* pictureA, Dib* pictureB, double progress) {
    if (clip->GetFlag18()) {  // nothing before: fade in from black
        Scaled(destination, pictureB, progress);
    } else if (clip->GetFlag19()) {  // nothing after: fade out to black
        Scaled(destination, pictureA, 1.0 - progress);
    } else if ((progress <= 0.5 && !pictureA) || (progress >= 0.5 && !pictureB)) {
        destination->Set(0);
    } else if (progress > 0.5) {
        Scaled(destination, pictureB, (progress - 0.5) * 2);
    } else {
        Scaled(destination, pictureA, 1.0 - 2 * progress);
    }
}

void Transition::Mix(Clip* clip, Dib* destination, Dib* pictureA, Dib* pictureB, double progress) {
    if (!clip || !destination)
        return;
    if (m_nType == typeFade) {
        Fade(clip, destination, pictureA, pictureB, progress);
        return;
    }
    Dib* first = pictureA;
    Dib* second = pictureB;
    int effect = m_nType;
    if (clip->GetFlag16()) {
        first = pictureB;
        second = pictureA;
        progress = 1.0 - progress;
        effect = GetReverseType();
    }
    switch (effect) {
    case typeNoTransition:
        break;
    case typeDissolve:
        Dissolve(destination, first, second, progress);
        break;
    default:
        LogMessage("Transition::Mix:: unknown effect\n");
        break;
    }
}
