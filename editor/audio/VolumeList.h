// A volume envelope: points ordered by time over a known duration, the level changing linearly
// between them and staying flat before the first and after the last. A clip owns one for its own
// sound; each audio track keeps one built from its clips', which the volume commands edit.
#pragma once
#include <afx.h>

#include <vector>

#include "audio/VolumeSetting.h"
#include "model/RefObject.h"
#include "model/Timecode.h"

class ClipList;

// Levels as pixels above the bottom of a track of the given height, and back.
int LevelToPixel(int level, int height);
int PixelToLevel(int pixels, int height);
// A value looked up in a five-point table, linear between the points and flat beyond the ends.
int InterpolateLevelTable(int value, const int from[5], const int to[5]);
// Levels and the attenuation of the platform's audio volume in hundredths of a decibel: 500 plays
// at -6 dB, 0 at -100 dB.
int AttenuationFromLevel(int level);
int LevelFromAttenuation(int attenuation);

class VolumeList : public RefObject {
    DECLARE_SERIAL(VolumeList)
public:
    explicit VolumeList(Timecode duration = 0);
    VolumeList(const VolumeList& other);
    VolumeList& operator=(const VolumeList& other);
    ~VolumeList() override;

    VolumeList* Clone() const override;
    // Duration, a has-settings word, then the counted points as level and time. A stored list
    // without points leaves none; loaded points are put in time order.
    void Serialize(CArchive& ar) override;

    Timecode GetDuration() const { return m_duration; }
    // Stretches or cuts the points to the new length, at the start (atStart) or at the end. A
    // length of 0 leaves no points.
    void SetDuration(Timecode duration, bool atStart);
    int GetCount() const { return m_bHasSettings ? static_cast<int>(m_settings.size()) : 0; }
    // The stored point; past the end a default point (at 0 for index 0, else at duration - 1).
    VolumeSetting GetAt(int index) const;
    int GetLevelAt(Timecode time) const;
    // The segment that holds the time: 0 with fewer than two points; otherwise i - 1 for the
    // first point i >= 1 at or after the time, or the last index when there is none.
    int FindIndex(Timecode time) const;
    // Its index, or -1 when the time lies outside the envelope.
    int AddVolumeSetting(VolumeSetting setting);
    // The removed point; an index outside the points changes nothing and gives (500, 0).
    VolumeSetting DeleteVolumeSetting(int index);
    // Removes the point and adds the new one at its ordered place; the removed point.
    VolumeSetting ChangeVolumeSetting(int index, VolumeSetting setting);
    // The point closest in time, the lower index on a tie; 0 without points.
    int FindNearest(Timecode time) const;
    // A ramp from the level at rampStart (at most target's time) to the target's level at its
    // time, held up to the next point.
    void SlideVolume(const VolumeSetting& target, Timecode rampStart);
    // A fade in from silence at start, or a fade out ending at start, over length frames.
    void FadeVolume(Timecode start, Timecode length, bool fadeIn);
    // Drops the points from start to start + length, both included.
    void RemoveVolumeSettings(Timecode start, Timecode length);
    void Clear();
    // The track-wide envelope of a clip list's track, built from the clips' own envelopes.
    void BuildFromClips(ClipList* list, int track);
    // Writes the track-wide envelope back into the clip envelopes of the track; points that fall
    // into gaps between clips are lost.
    void DistributeToClips(ClipList* list, int track);
    // Appends the other envelope's points behind this one's.
    void Append(const VolumeList& other);
    BOOL HasSettings() const { return m_bHasSettings; }
    void Dump() const;

private:
    void DropSettings();

    Timecode m_duration;
    BOOL m_bHasSettings;
    std::vector<VolumeSetting> m_settings;
};
