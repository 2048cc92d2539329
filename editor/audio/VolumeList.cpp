/*
 * Holds a volume envelope as points of level and time, kept in time order, and interpolates, edits
 * and stores it. Levels run from 0 to 1000 and are turned into attenuations through a table of
 * five nodes. BuildFromClips joins the clips' envelopes into one for the track, and
 * DistributeToClips cuts a track envelope up again, shifting times by each clip's start. The edits
 * in between rely on the time order; two points at the same or neighbouring times form a step.
 */
#include "audio/VolumeList.h"

#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "model/RefPtr.h"

#include "shell/MessageLog.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(VolumeList, RefObject, VERSIONABLE_SCHEMA | 1)

int LevelToPixel(int level, int height) {
    // Wide, so that a level far out of range read from a file cannot overflow.
    return static_cast<int>(static_cast<long long>(level) * (height - 2) / 1000 + 1);
}

// Goes back from LevelToPixel: in a height of 102, level 500 lies at pixel 51, and pixel 51 gives
// 500 again. Pixels outside are clamped, so the result stays within 0 to 1000, and a height of 2
// or less would divide by zero or less.
int PixelToLevel(int pixels, int height) {
    if (height <= 2)
        return 0;
    const int p = std::clamp(pixels - 1, 0, height - 2);
    return p * 1000 / (height - 2);
}

// The nodes in from have to rise strictly, since neighbours are subtracted for the divisor. Values
// outside the table take its end values. Level 600 lies between 500 and 750, so its attenuation is
// -600 + 100 * 360 / 250 = -456.
int InterpolateLevelTable(int value, const int from[5], const int to[5]) {
    if (value <= from[0])
        return to[0];
    if (value >= from[4])
        return to[4];
    int i = 1;
    while (i < 4 && from[i] < value)
        i++;
    return to[i - 1] + (value - from[i - 1]) * (to[i] - to[i - 1]) / (from[i] - from[i - 1]);
}

namespace {
// Both tables rise and pair up by index, which lets either one serve as the source of the
// conversion.
const int kAttenuations[5] = {-10000, -1200, -600, -240, 0};
const int kLevels[5] = {0, 250, 500, 750, 1000};
}  // namespace

int AttenuationFromLevel(int level) { return InterpolateLevelTable(level, kLevels, kAttenuations); }

int LevelFromAttenuation(int attenuation) { return InterpolateLevelTable(attenuation, kAttenuations, kLevels); }

VolumeList::VolumeList(Timecode duration) : m_duration(duration), m_bHasSettings(FALSE) {}

// The base is constructed afresh instead of copied, so a clone does not take over the base state
// of its source. Assignment leaves the base alone for the same effect.
VolumeList::VolumeList(const VolumeList& other)
    : RefObject(),
      m_duration(other.m_duration),
      m_bHasSettings(other.m_bHasSettings),
      m_settings(other.m_settings) {}

VolumeList& VolumeList::operator=(const VolumeList& other) {
    m_duration = other.m_duration;
    m_bHasSettings = other.m_bHasSettings;
    m_settings = other.m_settings;
    return *this;
}

VolumeList::~VolumeList() = default;

VolumeList* VolumeList::Clone() const { return new VolumeList(*this); }

// The archive holds the duration and a flag, and only with the flag set a count and the points,
// level before time. Both branches have to keep this order.
void VolumeList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_duration.GetValue()) << static_cast<DWORD>(m_bHasSettings ? 1 : 0);
        if (m_bHasSettings) {
            ar.WriteCount(static_cast<DWORD>(m_settings.size()));
            for (const VolumeSetting& s : m_settings)
                ar << static_cast<LONG>(s.GetLevel()) << static_cast<LONG>(s.GetTime().GetValue());
        }
        return;
    }
    DWORD duration = 0, has = 0;
    ar >> duration >> has;
    m_duration = Timecode(static_cast<int>(duration));
    if (!has) {
        // A list stored without points has none, whatever this object held before.
        DropSettings();
        return;
    }
    DWORD count = ar.ReadCount();
    ULONGLONG remaining = ar.GetBytesRemaining();
    // A point takes 8 bytes, so a count of 1000 needs 8000 still to come. The test precedes the
    // reserve, which would otherwise allocate for whatever count a damaged file names. A remaining
    // size of -1 skips it.
    if (remaining != static_cast<ULONGLONG>(-1) && static_cast<ULONGLONG>(count) * 8 > remaining)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    // Read into a local vector, so an exception halfway leaves the former points in place.
    std::vector<VolumeSetting> settings;
    settings.reserve(count);
    for (DWORD i = 0; i < count; i++) {
        LONG level = 0, time = 0;
        ar >> level >> time;
        VolumeSetting s;
        s.SetLevel(level);
        s.SetTime(Timecode(time));
        settings.push_back(s);
    }
    // Everything that walks the points relies on their order.
    std::stable_sort(settings.begin(), settings.end(),
                     [](const VolumeSetting& a, const VolumeSetting& b) { return a.GetTime() < b.GetTime(); });
    // The sort before this is stable, so points at the same time keep their stored order and a
    // step keeps its direction.
    m_settings.swap(settings);
    m_bHasSettings = TRUE;
}

void VolumeList::DropSettings() {
    m_settings.clear();
    m_bHasSettings = FALSE;
}

// With atStart the front edge of the envelope moves and the points shift to stay with their sound;
// otherwise the end moves and points are touched only when it shrinks.
void VolumeList::SetDuration(Timecode d, bool atStart) {
    if (d == m_duration)
        return;
    if (d == 0) {
        // Nothing is left of the envelope's points; its length stays, and a clip that grows again
        // gives it the new one.
        DropSettings();
        return;
    }
    if (GetCount() == 0) {
        m_duration = d;
        return;
    }
    if (atStart && d > m_duration) {
        // Growing from 100 to 150 at the start moves a point at 10 to 60.
        int move = d - m_duration;
        for (VolumeSetting& s : m_settings)
            s.SetTime(s.GetTime() + move);
    } else if (atStart) {
        int move = m_duration - d;
        std::vector<VolumeSetting> kept;
        for (size_t i = 0; i < m_settings.size(); i++) {
            VolumeSetting s = m_settings[i];
            s.SetTime(s.GetTime() - move);
            if (s.GetTime() < 0)
                continue;
            // The first point that survives behind the cut gets its predecessor's level at time 0.
            // Cutting 30 frames from 200 at 0 and 800 at 50 leaves 200 at 0 and 800 at 20.
            if (kept.empty() && s.GetTime() > 0 && i > 0) {
                VolumeSetting before = m_settings[i - 1];
                before.SetTime(0);
                kept.push_back(before);
            }
            kept.push_back(s);
        }
        m_settings.swap(kept);
        if (m_settings.empty())
            DropSettings();
    } else if (d < m_duration) {
        size_t i = 0;
        while (i < m_settings.size() && m_settings[i].GetTime() < d)
            i++;
        if (i < m_settings.size()) {
            // The first point beyond the new end is pulled onto the last frame with its level
            // unchanged: with d = 60, points at 10 and 90 become 10 and 59. If a point already
            // stands on that frame, the later ones are just cut off.
            if (i > 0 && m_settings[i - 1].GetTime() >= d - 1) {
                m_settings.resize(i);
            } else {
                m_settings[i].SetTime(d - 1);
                m_settings.resize(i + 1);
            }
        }
        if (m_settings.empty())
            DropSettings();
    }
    m_duration = d;
}

// Out of range, index 0 gives the default level at time 0 and other indices give it on the last
// frame, so an empty envelope reads as a flat line.
VolumeSetting VolumeList::GetAt(int index) const {
    if (index >= 0 && index < GetCount())
        return m_settings[index];
    return VolumeSetting(VolumeSetting::defaultLevel, index == 0 ? Timecode(0) : m_duration - 1);
}

int VolumeList::GetLevelAt(Timecode t) const {
    int count = GetCount();
    if (count == 0)
        return VolumeSetting::defaultLevel;
    if (t <= 0)
        return m_settings[0].GetLevel();
    if (t >= m_duration)
        return m_settings[count - 1].GetLevel();
    int i = 0;
    // Stops at the first point not before t, so exactly on a step the earlier of the two points
    // decides.
    while (i < count && m_settings[i].GetTime() < t)
        i++;
    const VolumeSetting& prev = m_settings[i > 0 ? i - 1 : 0];
    const VolumeSetting& next = m_settings[i < count ? i : count - 1];
    // Wide, so that times and levels far out of range read from a file cannot overflow.
    const long long from = prev.GetTime().GetValue(), to = next.GetTime().GetValue(), at = t.GetValue();
    const long long span = to - from;
    // Before the first point, after the last one and at equal times there is nothing to
    // interpolate and no span to divide by.
    if (span <= 0)
        return prev.GetLevel();
    // Between 200 at 10 and 800 at 40, t = 20 gives (200 * 20 + 800 * 10) / 30 = 400.
    const long long weighted = prev.GetLevel() * (to - at) + next.GetLevel() * (at - from);
    return static_cast<int>(weighted / span);
}

void VolumeList::BuildFromClips(ClipList* list, int track) {
    std::vector<VolumeSetting> settings;
    m_duration = 0;
    if (list) {
        ClipIterator clips(*list, track);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            Timecode start = clip->GetStart();
            // Each clip overwrites the duration, so the end of the last clip visited remains.
            // Clips without an envelope count towards it too.
            m_duration = start + clip->GetDuration();
            VolumeList* own = clip->GetVolumeList();
            if (!own)
                continue;
            for (int i = 0; i < own->GetCount(); i++) {
                VolumeSetting setting = own->GetAt(i);
                // Clip times become track times: a point at 20 in a clip that starts at 100 goes
                // to 120.
                setting.SetTime(setting.GetTime() + start);
                // If the first point does not lie at 0, a default point is put ahead of it, so the
                // envelope does not begin with that point.
                if (settings.empty() && setting.GetTime() != 0)
                    settings.push_back(VolumeSetting());
                settings.push_back(setting);
            }
        }
    }
    if (settings.empty())
        settings.push_back(VolumeSetting());
    m_settings.swap(settings);
    m_bHasSettings = TRUE;
}

// Gives the last point strictly before t. With points at 0, 50 and 100, t = 50 gives 0, t = 51
// gives 1 and t = 200 gives 2. With fewer than two points the result is 0, even for an empty list.
int VolumeList::FindIndex(Timecode t) const {
    int count = GetCount();
    if (count < 2)
        return 0;
    for (int i = 1; i < count; i++)
        if (m_settings[i].GetTime() >= t)
            return i - 1;
    return count - 1;
}

int VolumeList::AddVolumeSetting(VolumeSetting s) {
    m_bHasSettings = TRUE;
    if (s.GetTime() < 0) {
        LogMessage("VolumeList::AddVolumeSetting: negative timecode\n");
        return -1;
    }
    if (s.GetTime() > m_duration) {
        LogMessage("VolumeList::AddVolumeSetting: timecode > _duration\n");
        return -1;
    }
    size_t i = 0;
    // A new point goes behind those at the same time, so adding two points at one time makes a
    // step from the first to the second.
    while (i < m_settings.size() && m_settings[i].GetTime() <= s.GetTime())
        i++;
    m_settings.insert(m_settings.begin() + static_cast<long>(i), s);
    return static_cast<int>(i);
}

VolumeSetting VolumeList::DeleteVolumeSetting(int index) {
    if (index < 0 || index >= GetCount())
        return VolumeSetting();
    VolumeSetting removed = m_settings[index];
    m_settings.erase(m_settings.begin() + index);
    if (m_settings.empty())
        DropSettings();
    return removed;
}

// The point is taken out and inserted anew, because a changed time can give it another index.
VolumeSetting VolumeList::ChangeVolumeSetting(int index, VolumeSetting setting) {
    VolumeSetting removed = DeleteVolumeSetting(index);
    AddVolumeSetting(setting);
    return removed;
}

// Of two points equally far away the earlier wins. An empty list gives 0, so callers have to check
// the count before they use the index.
int VolumeList::FindNearest(Timecode t) const {
    // Wide: times read from a file may lie anywhere.
    auto distance = [&](int i) { return std::llabs(static_cast<long long>(m_settings[i].GetTime().GetValue()) - t.GetValue()); };
    int best = 0;
    for (int i = 1; i < GetCount(); i++)
        if (distance(i) < distance(best))
            best = i;
    return best;
}

void VolumeList::DistributeToClips(ClipList* list, int track) {
    if (!list)
        return;
    ClipIterator clips(*list, track);
    // All clips are cleared first, so a clip that gets no points below does not keep an outdated
    // envelope.
    for (Clip* clip = clips.First(); clip; clip = clips.Next())
        clip->SetVolumeList(NULL);
    const int count = GetCount();
    int cursor = 0;
    for (Clip* clip = clips.First(); clip && cursor < count; clip = clips.Next()) {
        const int type = clip->GetAssetType();
        if (type == Asset::typeTransition || type == Asset::typeGraphic)
            continue;
        const Timecode start = clip->GetStart(), end = clip->GetEnd();
        // The next point lies at or behind this clip's end and waits for a later clip. For a clip
        // from 100 to 200, a point at 130 becomes 30, and one at 200 is left for its successor.
        if (end <= m_settings[cursor].GetTime())
            continue;
        RefPtr<VolumeList> own(new VolumeList(clip->GetDuration()));
        bool received = false;
        while (cursor < count && m_settings[cursor].GetTime() < end) {
            VolumeSetting s = m_settings[cursor++];
            const long long offset = static_cast<long long>(s.GetTime().GetValue()) - start.GetValue();
            // A point in a gap before the clip has a negative offset; it is used up without being
            // stored.
            if (offset >= 0) {
                s.SetTime(Timecode(static_cast<int>(offset)));
                own->AddVolumeSetting(s);
                received = true;
            }
        }
        // Once the points run out the clip keeps its new envelope, even an empty one.
        if (received || cursor >= count)
            clip->SetVolumeList(own);
    }
}

// Replaces what lies between rampStart and the target by a straight ramp, then holds the target's
// level up to the next old point. In a flat 500 with points at 0 and 100, a ramp from 20 to 800 at
// 40 gives 500 at 0 and 20, 800 at 40 and 99, and 500 at 100.
void VolumeList::SlideVolume(const VolumeSetting& target, Timecode rampStart) {
    m_bHasSettings = TRUE;
    if (target.GetTime() >= m_duration)
        return;
    // A ramp needs some length, so it begins at least one frame earlier. For a target at 0 this is
    // clamped back to 0, and the target then stands without a starting point.
    if (rampStart == target.GetTime())
        rampStart = target.GetTime() - 1;
    if (rampStart < 0)
        rampStart = 0;
    // Sampled before any point is dropped, so the ramp starts from the level the old envelope had
    // there.
    const VolumeSetting from(GetLevelAt(rampStart), rampStart);
    std::vector<VolumeSetting> out;
    size_t i = 0;
    for (; i < m_settings.size() && m_settings[i].GetTime() < rampStart; i++)
        out.push_back(m_settings[i]);
    while (i < m_settings.size() && m_settings[i].GetTime() <= target.GetTime())
        i++;
    if (target.GetTime() > 0)
        out.push_back(from);
    out.push_back(target);
    if (i < m_settings.size()) {
        VolumeSetting next = m_settings[i];
        if (i + 1 < m_settings.size() && m_settings[i + 1].GetTime() == next.GetTime() + 1) {
            // A step after the ramp starts from the new level.
            next.SetLevel(target.GetLevel());
            out.push_back(next);
            i++;
        } else if (next.GetTime() > target.GetTime() + 1) {
            out.push_back(VolumeSetting(target.GetLevel(), next.GetTime() - 1));
        }
    }
    out.insert(out.end(), m_settings.begin() + static_cast<long>(i), m_settings.end());
    m_settings.swap(out);
}

void VolumeList::FadeVolume(Timecode start, Timecode length, bool fadeIn) {
    m_bHasSettings = TRUE;
    if (!fadeIn) {
        // A fade out is given by its end.
        start = start - length.GetValue();
        // A fade out of 30 frames that ends at 10 would start at -20; it becomes one of 10 frames
        // from 0 and keeps its end.
        if (start < 0) {
            length = length + start.GetValue();
            start = 0;
        }
    }
    if (start >= m_duration - 1)
        return;
    // A fade ends on the last frame at the latest: a point at the very end belongs to no clip and
    // would be lost when the envelope goes back into the clips.
    Timecode end = start + length.GetValue();
    if (end > m_duration - 1)
        end = m_duration - 1;
    VolumeSetting a(GetLevelAt(start), start), b(GetLevelAt(end), end);
    Timecode pre = fadeIn ? start - 1 : start;
    if (pre < 0)
        pre = 0;
    const VolumeSetting p(GetLevelAt(pre), pre);
    if (fadeIn) {
        a.SetLevel(0);
        // Where the envelope is already silent a fade would have nowhere to go, so its loud end
        // takes the default level.
        if (b.GetLevel() == 0)
            b.SetLevel(VolumeSetting::defaultLevel);
    } else {
        if (a.GetLevel() == 0)
            a.SetLevel(VolumeSetting::defaultLevel);
        b.SetLevel(0);
    }
    std::vector<VolumeSetting> out;
    size_t i = 0;
    for (; i < m_settings.size() && m_settings[i].GetTime() < p.GetTime(); i++)
        out.push_back(m_settings[i]);
    // The level before a fade in holds up to the frame before it.
    if (fadeIn && p.GetLevel() != a.GetLevel() && p.GetTime() < a.GetTime())
        out.push_back(p);
    out.push_back(a);
    out.push_back(b);
    while (i < m_settings.size() && m_settings[i].GetTime() <= b.GetTime())
        i++;
    if (i < m_settings.size()) {
        const VolumeSetting& next = m_settings[i];
        // The level at the fade's end is held until just before the next old point. After a fade
        // out that ends at 50, a point of 500 at 100 gets a 0 at 99 ahead of it; without that the
        // sound would creep back from 50 on.
        if (next.GetTime() > b.GetTime() + 1 && next.GetLevel() != b.GetLevel())
            out.push_back(VolumeSetting(b.GetLevel(), next.GetTime() - 1));
    }
    out.insert(out.end(), m_settings.begin() + static_cast<long>(i), m_settings.end());
    m_settings.swap(out);
}

void VolumeList::RemoveVolumeSettings(Timecode start, Timecode length) {
    if (start >= m_duration - 1)
        return;
    Timecode end = start + length.GetValue();
    if (end > m_duration)
        end = m_duration;
    std::vector<VolumeSetting> kept;
    // Both borders count as inside, so points exactly at start and at end go as well.
    for (const VolumeSetting& s : m_settings)
        if (s.GetTime() < start || s.GetTime() > end)
            kept.push_back(s);
    m_settings.swap(kept);
    if (m_settings.empty())
        DropSettings();
}

// Unlike DropSettings this leaves the flag set, so the list is stored as one with a count of 0.
void VolumeList::Clear() {
    m_settings.clear();
    m_bHasSettings = TRUE;
}

void VolumeList::Append(const VolumeList& other) {
    for (int i = 0; i < other.GetCount(); i++) {
        VolumeSetting s = other.GetAt(i);
        // The other envelope's times start behind this one: with a duration of 100, its point at
        // 20 goes to 120. The duration is therefore raised only after the loop.
        s.SetTime(s.GetTime() + m_duration);
        m_settings.push_back(s);
        m_bHasSettings = TRUE;
    }
    m_duration = m_duration + other.m_duration;
}

void VolumeList::Dump() const {
    CString text;
    text.Format("vl %d", GetCount());
    for (int i = 0; i < GetCount(); i++) {
        CString point;
        // Prints time before level, so two points read like "vl 2 (0, 500) (50, 800)".
        point.Format(" (%d, %d)", m_settings[i].GetTime().GetValue(), m_settings[i].GetLevel());
        text += point;
    }
    LogMessage("%s\n", static_cast<LPCTSTR>(text));
}
