// CD audio from every outside source: the first byte chooses what the rest is.
//   0  a CD asset as a movie file holds it, then placed in a clip list the CD source filter walks;
//   1  a CD command's undo step (the command object), whose fields make an asset likewise;
//   2  the CD player's file and a disc's catalogue values (title, track count, track lengths);
//   3  the drive's answers: a disc identity of any text, any number of tracks of any length and
//      type, as a faulty drive could give them.
#include <afx.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/CdFilter.h"
#include "audio/EditCdCommand.h"
#include "audio/NewCdCommand.h"
#include "command_record.h"
#include "fuzz_kit.h"
#include "kavlo/CdDriveFixture.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/RefObject.h"
#include "plat/CdDrive.h"
#include "plat/Trace.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// A drive that answers what the input says.
using InputDrive = kavlo::test::ScriptedCdDrive;

struct World {
    std::shared_ptr<InputDrive> drive = std::make_shared<InputDrive>();
    CdDevice* device = nullptr;
    CdFilter* filter = nullptr;
    Settings* settings = nullptr;
};

World& TheWorld() {
    static World* world = [] {
        auto* w = new World;
        fuzz_kit::MakeRoot();
        plat::SetTraceSink([](std::string_view) {});
        ZandorApp* app = new ZandorApp;
        w->settings = new Settings;
        app->m_pSettings = w->settings;
        plat::AttachCdDrive(w->drive);
        w->device = new CdDevice;
        HRESULT hr = S_OK;
        w->filter = new CdFilter(nullptr, &hr);
        w->filter->AddRef();
        return w;
    }();
    return *world;
}

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A disc of the input's identity and tracks in the drive: the sample disc's unless the input
// gives its own.
void DefaultDisc(World& w) {
    w.drive->disc = {};
    w.drive->disc.present = true;
    w.drive->disc.identity = "1246576928";
    for (uint32_t i = 0; i < 3; i++)
        w.drive->disc.tracks.push_back({true, 2000 + 30000 * i, 30000});
}

// The asset in a clip list the filter searches and positions the drive in.
void Place(World& w, CdAsset* asset) {
    asset->GetTitle();
    RefPtr<Asset> clone(asset->Clone());
    RefPtr<ClipList> list(new ClipList);
    for (int start : {0, 90, 400}) {
        RefPtr<Clip> clip(new Clip(RefPtr<Asset>(asset), start, 4));
        clip->SetDuration(60);
        clip->SetTrimStart(asset->GetDuration() / 2);
        clip->SetStreamTimes(0, 0);
        list->AddTail(clip);
    }
    w.filter->SetClipList(list);
    for (LONGLONG t : {0LL, 40000000LL, -1LL, 0x7FFFFFFFFFFFLL}) {
        Clip* clip = w.filter->FindClipAt(t);
        w.filter->SeekTo(clip, t);
        Clip* next = w.filter->FindNextClip(clip);
        if (next)
            w.filter->SeekTo(next, next->GetStreamStart());
    }
    w.filter->SetClipList(nullptr);
}

void Catalogue(World& w, const uint8_t* data, size_t size) {
    // The CD player's file is the input; the catalogue's values come from its first bytes.
    fuzz_kit::WriteInput("C:\\WINDOWS\\cdplayer.ini", data, size);
    const char* id = "4a4d4120";
    const CString key = w.settings->GetCdTitlesKey(id);
    w.settings->SetRegInt(HKEY_LOCAL_MACHINE, key, "Num tracks", size >= 4 ? int(Word(data)) : 3);
    for (int i = 0; i < 6 && size >= size_t(8 + 4 * i); i++)
        w.settings->SetRegInt(HKEY_LOCAL_MACHINE, key, Settings::GetTrackValueName(i), int(Word(data + 4 + 4 * i)));
    w.settings->SetRegString(HKEY_LOCAL_MACHINE, key, "Title", size > 1 && data[1] & 1 ? "" : "Songs");
    w.settings->GetCdTitle(id);
    CArray<int, int> lengths;
    w.settings->GetCdTrackLengths(id, lengths);
    CStringArray titles;
    w.settings->GetCdPlayerTrackTitles(id, titles);
    w.settings->EnumerateCdTitles(titles);
    w.settings->FindCdByTitle("Songs");
}

void Drive(World& w, const uint8_t* data, size_t size) {
    w.drive->disc = {};
    w.drive->disc.present = size > 0 && data[0] != 0xFF;
    const size_t textLength = size > 1 ? std::min<size_t>(data[1], size - 2) : 0;
    w.drive->disc.identity.assign(reinterpret_cast<const char*>(data + 2), textLength);
    for (size_t at = 2 + textLength; at + 12 <= size && w.drive->disc.tracks.size() < 4000; at += 12)
        w.drive->disc.tracks.push_back({(data[at] & 1) != 0, Word(data + at + 4), Word(data + at + 8), data[at + 1] == 7 ? Word(data + at) : 0});
    CdDevice& device = *w.device;
    device.GetDiscId();
    device.MediaPresent();
    const int count = device.GetTrackCount();
    CArray<int, int> lengths;
    device.GetTrackLengths(lengths);
    for (int track : {-2, -1, 0, 1, count - 1, count, 98, 99, 100000})
        device.GetTrackStart(track);
    RefPtr<CdAsset> asset(new CdAsset("Songs", 900, device.GetDiscId(), count > 0 ? count - 1 : 0, "Track"));
    Place(w, asset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    if (size < 1)
        return 0;
    const int what = data[0] & 3;
    if (what == 2) {
        DefaultDisc(w);
        Catalogue(w, data + 1, size - 1);
        return 0;
    }
    if (what == 3) {
        Drive(w, data + 1, size - 1);
        return 0;
    }
    DefaultDisc(w);
    CMemFile file(const_cast<BYTE*>(data + 1), static_cast<UINT>(size - 1));
    try {
        CArchive ar(&file, CArchive::load);
        if (what == 0) {
            RefPtr<CdAsset> asset(new CdAsset);
            asset->Serialize(ar);
            Place(w, asset);
        } else {
            std::unique_ptr<Command> command = fuzz_kit::ReadCommandRecord(ar);
            if (!command)
                return 0;
            RefPtr<CdAsset> asset;
            if (auto* add = dynamic_cast<NewCdCommand*>(command.get()))
                asset = new CdAsset(add->m_discTitle, add->m_assetDuration, add->m_discId, add->m_nTrack, add->m_trackTitle);
            else if (auto* edit = dynamic_cast<EditCdCommand*>(command.get()))
                asset = new CdAsset(edit->m_discTitle, edit->m_assetDuration, edit->m_discId, edit->m_nTrack, edit->m_trackTitle);
            if (asset)
                Place(w, asset);
        }
    } catch (CException* e) {
        e->Delete();
    }
    RefObject::DeleteOrphans();
    return 0;
}
