/*
 * Swaps the whole option record into the settings and keeps the former values for Undo. A table of
 * getters and setters, indexed by record position, drives both reading and writing. Do lets Apply
 * write the old values to the archive while it sets the new ones; Undo reads them back in the same
 * index order and applies them without recording. Apply also refreshes the parts of the program
 * that depend on the changed options.
 */
#include "model/OptionsCommand.h"

#include "capture/Capturer.h"
#include "capture/HardwareManager.h"
#include "content/GraphicAlbum.h"
#include "content/Library.h"
#include "content/TransitionAlbum.h"
#include "model/Movie.h"
#include "output/FileConformer.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"

IMPLEMENT_SERIAL(OptionsCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

// Each value's getter and setter, in record order. The getters apply the settings' corrections.
struct Field {
    // Plain function pointers suffice because the lambdas made by FIELD capture nothing.
    DWORD (*get)(Settings&);
    void (*set)(Settings&, DWORD);
};

#define FIELD(getter, setter, type) \
    { [](Settings& s) -> DWORD { return static_cast<DWORD>(s.getter()); }, \
      [](Settings& s, DWORD v) { s.setter(static_cast<type>(v)); } }

// The position in this table is the index into Record::values and the place in the archive, so
// inserting or moving a row changes the stored layout and the constants below. The two NULL rows
// hold the places of the compressor names; callers must test IsText before using a row.
const Field kFields[OptionsCommand::kValueCount] = {
    FIELD(GetVideoBrightness, SetVideoBrightness, int),
    FIELD(IsHalfFrameRate, SetHalfFrameRate, BOOL),
    FIELD(IsCamcorderAudioIn, SetCamcorderAudioIn, BOOL),
    FIELD(GetCaptureAudioRate, SetCaptureAudioRate, int),
    FIELD(GetCaptureAudioBits, SetCaptureAudioBits, int),
    FIELD(GetCaptureAudioChannels, SetCaptureAudioChannels, int),
    FIELD(GetCaptureAudioVolume, SetCaptureAudioVolume, int),
    FIELD(GetTransitionDuration, SetTransitionDuration, int),
    FIELD(GetGraphicDuration, SetGraphicDuration, int),
    FIELD(GetVolumeFadeDuration, SetVolumeFadeDuration, int),
    FIELD(GetAutoTrimAmount, SetAutoTrimAmount, int),
    FIELD(GetDisplayAutoTrim, SetDisplayAutoTrim, BOOL),
    FIELD(GetLargeThumbnails, SetLargeThumbnails, BOOL),
    FIELD(GetVoiceoverRate, SetVoiceoverRate, int),
    FIELD(GetVoiceoverBits, SetVoiceoverBits, int),
    FIELD(GetVoiceoverChannels, SetVoiceoverChannels, int),
    FIELD(GetUseQuorvin, SetUseQuorvin, BOOL),
    FIELD(GetVideoStabilizationFilter, SetVideoStabilizationFilter, BOOL),
    FIELD(GetStartFromCurrentPos, SetStartFromCurrentPos, int),
    FIELD(GetUseHighSpeedSeek, SetUseHighSpeedSeek, BOOL),
    FIELD(GetRecordDelay, SetRecordDelay, int),
    FIELD(GetPauseDelay, SetPauseDelay, int),
    FIELD(GetRecPauseTimeout, SetRecPauseTimeout, int),
    FIELD(GetRecHold, SetRecHold, int),
    FIELD(GetInfraredBursts, SetInfraredBursts, int),
    FIELD(GetSendInitialRecPause, SetSendInitialRecPause, BOOL),
    FIELD(GetSendFinalStop, SetSendFinalStop, BOOL),
    FIELD(GetMasterVolume, SetMasterVolume, int),
    FIELD(GetIrRecordSound, SetIrRecordSound, BOOL),
    FIELD(GetCdRecordLevel, SetCdRecordLevel, int),
    FIELD(GetRenderCdAudio, SetRenderCdAudio, BOOL),
    FIELD(GetCdAudioRate, SetCdAudioRate, int),
    FIELD(GetCdAudioBits, SetCdAudioBits, int),
    FIELD(GetCdAudioChannels, SetCdAudioChannels, int),
    {NULL, NULL},  // video compressor
    FIELD(GetVideoRate, SetVideoRate, int),
    FIELD(GetVideoScale, SetVideoScale, int),
    FIELD(GetMakeMovieVideoWidth, SetMakeMovieVideoWidth, int),
    FIELD(GetMakeMovieVideoHeight, SetMakeMovieVideoHeight, int),
    FIELD(GetVideoQuality, SetVideoQuality, int),
    {NULL, NULL},  // audio compressor
    FIELD(GetMakeMovieAudioRate, SetMakeMovieAudioRate, int),
    FIELD(GetMakeMovieAudioBits, SetMakeMovieAudioBits, int),
    FIELD(GetMakeMovieAudioChannels, SetMakeMovieAudioChannels, int),
};
#undef FIELD

// Rows of kFields that Apply treats specially. They must follow the table: kTransitionDuration is
// 7 because seven rows come before it.
enum {
    kTransitionDuration = 7,
    kGraphicDuration = 8,
    kAutoTrimAmount = 10,
    kDisplayAutoTrim = 11,
    kLargeThumbnails = 12,
    kCdRecordLevel = 29
};

// Values that are written only when they change (the auto-trim pair is handled as one).
bool SetOnlyWhenChanged(int index) {
    return index == kTransitionDuration || index == kGraphicDuration || index == kLargeThumbnails ||
           index == kCdRecordLevel;
}

}  // namespace

// Only the array that holds the value at each index is compared; values[34] and values[40] are
// unused and play no part.
bool OptionsCommand::Record::operator==(const Record& other) const {
    for (int i = 0; i < kValueCount; i++) {
        if (IsText(i) ? texts[i] != other.texts[i] : values[i] != other.values[i])
            return false;
    }
    return true;
}

OptionsCommand::Record OptionsCommand::Current() {
    Record record;
    Settings* settings = GetSettings();
    // Without settings the result is a record of zeros and empty strings.
    if (!settings)
        return record;
    for (int i = 0; i < kValueCount; i++) {
        if (Record::IsText(i))
            record.texts[i] = i == kVideoCompressor ? settings->GetVideoCompressor() : settings->GetAudioCompressor();
        else
            record.values[i] = kFields[i].get(*settings);
    }
    return record;
}

// One index loop serves both directions, with texts and numbers interleaved. Apply writes the
// former values in this same layout, so the two loops must change together.
void OptionsCommand::SerializeRecord(Record& record, CArchive& ar) {
    for (int i = 0; i < kValueCount; i++) {
        if (Record::IsText(i)) {
            if (ar.IsStoring())
                ar << record.texts[i];
            else
                ar >> record.texts[i];
        } else if (ar.IsStoring()) {
            ar << record.values[i];
        } else {
            ar >> record.values[i];
        }
    }
}

void OptionsCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    SerializeRecord(m_record, ar);
}

// Requires existing settings; both callers test GetSettings first.
BOOL OptionsCommand::Apply(const Record& record, CArchive* former) {
    Settings& settings = *GetSettings();
    // Taken before the first setter runs, so the recorded values and the comparisons below rest on
    // the old state even when a setter affects another option.
    Record before = Current();
    BOOL cdLevelChanged = FALSE;
    for (int i = 0; i < kValueCount; i++) {
        if (Record::IsText(i)) {
            if (former)
                *former << before.texts[i];
            if (i == kVideoCompressor)
                settings.SetVideoCompressor(record.texts[i]);
            else
                settings.SetAudioCompressor(record.texts[i]);
            continue;
        }
        // Recorded before the skips below, so that unchanged values and the auto-trim amount also
        // get their place in the archive. Leaving one out would shift every later value when Undo
        // reads them.
        if (former)
            *former << before.values[i];
        DWORD value = record.values[i];
        if (i == kAutoTrimAmount)
            continue;  // set together with the display flag
        if (i == kDisplayAutoTrim) {
            // The pair is applied if either half differs. With the amount going from 3 to 5 and
            // the flag staying 1, index 10 is only recorded; at index 11 the flags match but 5
            // differs from 3, so both are set and the clips are updated once.
            if (value != before.values[i] || record.values[kAutoTrimAmount] != before.values[kAutoTrimAmount]) {
                kFields[kAutoTrimAmount].set(settings, record.values[kAutoTrimAmount]);
                kFields[i].set(settings, value);
                // Comes after both setters, so the clip list and its subscribers never see a new
                // amount with an old flag.
                if (ClipList* clips = Movie::GetCurrentClipList()) {
                    clips->FixTimes(NULL, 1, 0, 0);
                    clips->Notify();
                }
                if (MovieWnd* wnd = GetMovieWnd())
                    wnd->UpdateView(1);
            }
            continue;
        }
        // These options have costly or visible follow-up work, which an unchanged value skips.
        if (SetOnlyWhenChanged(i)) {
            if (value == before.values[i])
                continue;
            kFields[i].set(settings, value);
            // The album's entries last as long as the transition duration.
            if (i == kTransitionDuration)
                TransitionAlbum::RefreshExisting();
            // The title album's clips take the new duration; an album not made yet reads it when made.
            if (i == kGraphicDuration)
                if (Library* library = GetLibrary(0))
                    if (GraphicAlbum* album = library->GetTitleAlbum(FALSE)) {
                        album->ApplyGraphicDuration();
                        album->SelectCurrent();
                    }
            // Only view type 1 of the movie window is updated here; for other types the new
            // setting is just stored.
            if (i == kLargeThumbnails) {
                MovieWnd* wnd = GetMovieWnd();
                if (wnd && wnd->GetViewType() == 1)
                    if (MovieView* view = GetMovieView())
                        view->UpdateAll();
            }
            if (i == kCdRecordLevel)
                cdLevelChanged = TRUE;
            continue;
        }
        // All remaining options are written even when equal to the old value.
        kFields[i].set(settings, value);
    }
    // Runs after the loop, when every option has its new value. Each of the three is left alone if
    // its object is not there.
    if (Capturer* capturer = Capturer::GetExisting())
        capturer->ApplyOptions();
    if (HardwareManager* manager = GetHardwareManager())
        manager->ApplyIrRecordSettings();
    if (FileConformer* conformer = GetFileConformer(0))
        conformer->ResetFormat();
    return cdLevelChanged;
}

void OptionsCommand::Do(CArchive& ar) {
    if (!GetSettings())
        return;
    // The stored record is the new state, and ar receives the old one. The movie's media file
    // names are dropped only when the CD record level really changed.
    if (Apply(m_record, &ar)) {
        if (Movie* movie = Movie::GetCurrent())
            movie->DropMediaFileNames();
    }
}

void OptionsCommand::Undo(CArchive& ar) {
    Record former;
    // Reads what Apply wrote during Do, in the same order.
    SerializeRecord(former, ar);
    // NULL means that nothing is recorded: the former values are already in the archive.
    if (GetSettings())
        Apply(former, NULL);
}
