// Volume envelopes and volume command records as movies and undo steps hold them: the input's
// first byte chooses an envelope body or a command's undo step (the command object, its own undo
// data and the saved state). Whatever was read is then put through every envelope edit, the
// track-wide conversions over a few clips, and the volume filter's search for its next alarm,
// which must end.
#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "audio/AddVolumeSettingCommand.h"
#include "audio/FadeVolumeCommand.h"
#include "audio/RemoveVolumeSettingsCommand.h"
#include "audio/SlideVolumeCommand.h"
#include "audio/VolumeFilter.h"
#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "command_record.h"
#include "fuzz_kit.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/RefObject.h"
#include "plat/Trace.h"
#include "shell/ZandorApp.h"

namespace {

VolumeFilter* TheFilter() {
    static VolumeFilter* filter = [] {
        HRESULT hr = S_OK;
        auto* f = new VolumeFilter(nullptr, &hr);
        f->AddRef();
        return f;
    }();
    return filter;
}

// Every edit of an envelope, with the times and levels the record carried.
void Exercise(VolumeList& read, const VolumeSetting& setting, Timecode a, Timecode b) {
    const Timecode times[] = {Timecode(-5), Timecode(0), a, b, setting.GetTime(), read.GetDuration(),
                              read.GetDuration() - 1, read.GetDuration() + 7};
    for (Timecode t : times) {
        read.GetLevelAt(t);
        read.FindIndex(t);
        read.FindNearest(t);
    }
    read.GetAt(0);
    read.GetAt(read.GetCount());
    TheFilter()->SetVolumeList(&read);
    TheFilter()->FindNextAlarm(0);
    TheFilter()->FindNextAlarm(a);
    TheFilter()->SetVolumeList(nullptr);

    RefPtr<VolumeList> copy(read.Clone());
    copy->SlideVolume(setting, a);
    copy->FadeVolume(a, b, true);
    copy->FadeVolume(b, a, false);
    copy->RemoveVolumeSettings(a, b);
    copy->AddVolumeSetting(setting);
    copy->ChangeVolumeSetting(0, setting);
    copy->DeleteVolumeSetting(copy->GetCount() - 1);
    copy->Append(read);
    copy->SetDuration(a, true);
    copy->SetDuration(b, false);

    // Into the clips of a track and back.
    RefPtr<ClipList> clips(new ClipList);
    RefPtr<Asset> sound(new WaveAsset("C:\\s.wav", 0, 600));
    for (int start : {0, 150, 300}) {
        RefPtr<Clip> clip(new Clip(sound, start, 3));
        clip->SetDuration(100);
        clip->SetFreeStanding(TRUE);
        clips->AddTail(clip);
    }
    read.DistributeToClips(clips, 3);
    VolumeList rebuilt(0);
    rebuilt.BuildFromClips(clips, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        new ZandorApp;
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const bool undoStep = data[0] & 1;
    CMemFile file(const_cast<BYTE*>(data + 1), static_cast<UINT>(size - 1));
    try {
        CArchive ar(&file, CArchive::load);
        if (!undoStep) {
            VolumeList read(0);
            read.Serialize(ar);
            Exercise(read, VolumeSetting(700, read.GetDuration() / 2), read.GetDuration() / 3, read.GetDuration() / 4);
        } else {
            std::unique_ptr<Command> command = fuzz_kit::ReadCommandRecord(ar);
            if (!command)
                return 0;
            if (auto* volume = dynamic_cast<VolumeCommand*>(command.get())) {
                Timecode a = 0, b = 0;
                if (auto* slide = dynamic_cast<SlideVolumeCommand*>(volume))
                    a = slide->m_rampStart;
                if (auto* fade = dynamic_cast<FadeVolumeCommand*>(volume))
                    a = fade->m_start, b = fade->m_length;
                if (auto* remove = dynamic_cast<RemoveVolumeSettingsCommand*>(volume))
                    a = remove->m_start, b = remove->m_length;
                // The undo of a step with no movie open reads its data and its saved state.
                volume->Undo(ar);
                VolumeList read(600);
                read.AddVolumeSetting(VolumeSetting(500, 0));
                Exercise(read, volume->m_setting, a, b);
            }
        }
    } catch (CException* e) {
        e->Delete();
    }
    RefObject::DeleteOrphans();
    return 0;
}
