// The mixer API and the auxiliary devices over the bench's simulated sound card: the card's lines
// and controls as the mixer records give them, values that round-trip with the bounds, the list
// controls, the card's variants and the refusals of bad requests.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/SoundCard.h"
#include "kavlo/TempRoot.h"
#include "mmsystem.h"

namespace {

// Each test asks the mixer or auxiliary calls for something and checks both the result code and
// the data that comes back. A line record gives a line id, ControlOfType turns that into a control
// record, and its control id goes to Set and Get. These helpers send hmx_ with every request, so
// Open has to run before them. Bench text has to be written before the first call that uses the
// card. Card() goes behind the API to the simulated card itself, to plant readings and faults,
// unplug it or read its access log.
class Mixer : public ::testing::Test {
protected:
    // Adds keys to the bench's [Sound card] before the card is first used.
    void Bench(const std::string& lines) {
        // Append mode keeps what bench.ini already holds, and the leading newline puts the section
        // header on a line of its own. The temporary stream closes at the end of this statement,
        // so the text is in the file before the next call.
        std::ofstream(root_.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\n" << lines;
    }
    // The cast gives null when the current card is of another type or there is none. Callers use
    // the result at once, so this is for tests whose bench has a simulated card.
    std::shared_ptr<devices::SoundCard> Card() {
        return std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
    }
    // A refused query is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value. The test then goes on with whatever the record holds.
    MIXERLINEA Destination(DWORD index) {
        MIXERLINEA l{};
        l.cbStruct = sizeof l;
        l.dwDestination = index;
        EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &l, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
                  MMSYSERR_NOERROR);
        return l;
    }
    // The source index counts within its destination, so the microphone is source 4 of destination
    // 0 but source 2 of destination 1.
    MIXERLINEA Source(DWORD dest, DWORD index) {
        MIXERLINEA l{};
        l.cbStruct = sizeof l;
        l.dwDestination = dest;
        l.dwSource = index;
        EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &l, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
                  MMSYSERR_NOERROR);
        return l;
    }
    // The result is handed back unchecked, so a test can also expect MIXERR_INVALCONTROL for a
    // type that the line lacks. One record is asked for, and c must point to room for it.
    MMRESULT ControlOfType(DWORD lineId, DWORD type, MIXERCONTROLA* c) {
        MIXERLINECONTROLSA lc{};
        lc.cbStruct = sizeof lc;
        lc.dwLineID = lineId;
        lc.dwControlType = type;
        lc.cControls = 1;
        lc.cbmxctrl = sizeof *c;
        lc.pamxctrl = c;
        return mixerGetLineControlsA(HMIXEROBJ(hmx_), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    }
    // The vector is taken by value because paDetails needs writable memory. It must hold channels
    // times items values, or one per channel when items is 0; nothing here checks that. The
    // multiplexer, for example, takes {0, 0, 1, 0} with one channel and four items.
    MMRESULT Set(DWORD id, std::vector<LONG> values, DWORD channels, DWORD items = 0) {
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = id;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(LONG);
        d.paDetails = values.data();
        return mixerSetControlDetails(HMIXEROBJ(hmx_), &d, MIXER_OBJECTF_HMIXER);
    }
    std::vector<LONG> Get(DWORD id, DWORD channels, DWORD items = 0, MMRESULT* rc = nullptr) {
        // An items count of 0 still needs one value per channel: two channels give 2 cells, one
        // channel with four items gives 4. The filler -7 lies outside the volume range and is no
        // on/off value, so a cell the call left unwritten shows up in the comparison.
        std::vector<LONG> values(channels * std::max<DWORD>(items, 1), -7);
        MIXERCONTROLDETAILS d{};
        d.cbStruct = sizeof d;
        d.dwControlID = id;
        d.cChannels = channels;
        d.cMultipleItems = items;
        d.cbDetails = sizeof(LONG);
        d.paDetails = values.data();
        MMRESULT r = mixerGetControlDetailsA(HMIXEROBJ(hmx_), &d, MIXER_OBJECTF_HMIXER);
        // A caller that passes rc judges the result itself, as the refusal tests do. Without rc
        // any error fails the test here.
        if (rc)
            *rc = r;
        else
            EXPECT_EQ(r, MMSYSERR_NOERROR);
        return values;
    }
    // Device 0 is opened with no callback. A failed ASSERT leaves this helper, not the test that
    // called it.
    void Open() { ASSERT_EQ(mixerOpen(&hmx_, 0, 0, 0, 0), MMSYSERR_NOERROR); }
    void TearDown() override {
        // The handle is still null in tests that open nothing or whose open was refused, so there
        // is nothing to close then.
        if (hmx_)
            mixerClose(hmx_);
    }

    // Built anew for each test before its body runs, and destroyed after TearDown has closed the
    // mixer.
    kavlo::test::TempRoot root_;
    HMIXER hmx_ = nullptr;
};

TEST_F(Mixer, TheCardListsItsDestinationsSourcesAndControls) {
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Kavlo Sound Mixer");
    EXPECT_EQ(caps.cDestinations, 2u);
    Open();

    MIXERLINEA play = Destination(0), rec = Destination(1);
    EXPECT_NE(std::string(play.szName).find("Vol"), std::string::npos);
    EXPECT_NE(std::string(rec.szName).find("Rec"), std::string::npos);
    EXPECT_EQ(play.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS));
    EXPECT_EQ(rec.dwComponentType, DWORD(MIXERLINE_COMPONENTTYPE_DST_WAVEIN));
    // These counts set the range of source indexes: 0 to 4 for playback and 0 to 3 for recording.
    EXPECT_EQ(play.cConnections, 5u);
    EXPECT_EQ(rec.cConnections, 4u);

    // Source names that the editor's line table finds by name.
    std::vector<std::string> names;
    // The order matters as much as the names, since the other tests pick playback lines by number:
    // 2 for the CD, 3 for the line input, 4 for the microphone.
    for (DWORD s = 0; s < play.cConnections; ++s) {
        MIXERLINEA l = Source(0, s);
        EXPECT_TRUE(l.fdwLine & MIXERLINE_LINEF_SOURCE);
        names.push_back(l.szName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Wave", "MIDI Synth", "CD Audio", "Line In", "Microphone"}));

    // The same line by id and by component type.
    MIXERLINEA mic = Source(0, 4);
    // A fresh record holding just its size and the line id, so the name checked below must come
    // from the call.
    MIXERLINEA byId{};
    byId.cbStruct = sizeof byId;
    byId.dwLineID = mic.dwLineID;
    ASSERT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &byId, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(byId.szName, "Microphone");
    EXPECT_EQ(byId.cChannels, 1u);
    MIXERLINEA byType{};
    byType.cbStruct = sizeof byType;
    byType.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    ASSERT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &byType, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(byType.szName, "CD Audio");

    // All controls of the microphone: volume, mute, meter and the two found by name.
    std::vector<MIXERCONTROLA> controls(mic.cControls);
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = mic.dwLineID;
    lc.cControls = mic.cControls;
    lc.cbmxctrl = sizeof(MIXERCONTROLA);
    lc.pamxctrl = controls.data();
    ASSERT_EQ(mixerGetLineControlsA(HMIXEROBJ(hmx_), &lc, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    // The vector was sized from the line's own control count, so this checks that count and guards
    // the indexes up to 4 below.
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(controls[0].dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_VOLUME));
    EXPECT_EQ(controls[0].Bounds.dwMinimum, 0u);
    EXPECT_EQ(controls[0].Bounds.dwMaximum, 65535u);
    EXPECT_EQ(controls[1].dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_MUTE));
    EXPECT_EQ(controls[2].dwControlType, DWORD(MIXERCONTROL_CONTROLTYPE_PEAKMETER));
    // Bounds is a union: the fader's limits are read through its unsigned members and the meter's
    // through its signed ones.
    EXPECT_EQ(controls[2].Bounds.lMinimum, -32768);
    EXPECT_EQ(controls[2].Bounds.lMaximum, 32767);
    EXPECT_NE(std::string(controls[3].szName).find("Boost"), std::string::npos);
    EXPECT_NE(std::string(controls[4].szName).find("Monitor"), std::string::npos);

    // One control by id answers its line too; a request for fewer controls than the line has is refused.
    MIXERCONTROLA one{};
    lc.dwControlID = controls[4].dwControlID;
    // Cleared so that the line id checked after the call can only be the one the call filled in.
    lc.dwLineID = 0;
    lc.cControls = 1;
    lc.pamxctrl = &one;
    ASSERT_EQ(mixerGetLineControlsA(HMIXEROBJ(hmx_), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID),
              MMSYSERR_NOERROR);
    EXPECT_EQ(lc.dwLineID, mic.dwLineID);
    EXPECT_STREQ(one.szName, "Monitor");
    lc.dwLineID = mic.dwLineID;
    // One short of the microphone's five controls.
    lc.cControls = 4;
    lc.pamxctrl = controls.data();
    EXPECT_EQ(mixerGetLineControlsA(HMIXEROBJ(hmx_), &lc, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
}

TEST_F(Mixer, ValuesRoundTripOnOneOrBothChannels) {
    Open();
    MIXERLINEA cd = Source(0, 2);
    MIXERCONTROLA volume{}, mute{};
    ASSERT_EQ(ControlOfType(cd.dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume), MMSYSERR_NOERROR);
    ASSERT_EQ(ControlOfType(cd.dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, &mute), MMSYSERR_NOERROR);
    MIXERCONTROLA absent{};
    // The multiplexer sits on the recording destination, so a playback source answers that it has
    // no such control.
    EXPECT_EQ(ControlOfType(cd.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, &absent), MMRESULT(MIXERR_INVALCONTROL));

    // One channel applies to both; two channels set left and right apart.
    ASSERT_EQ(Set(volume.dwControlID, {32767}, 1), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(volume.dwControlID, 2), (std::vector<LONG>{32767, 32767}));
    ASSERT_EQ(Set(volume.dwControlID, {49151, 0}, 2), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(volume.dwControlID, 2), (std::vector<LONG>{49151, 0}));
    // A one-channel read of unequal sides gives the left value 49151, not an average near 24575.
    EXPECT_EQ(Get(volume.dwControlID, 1), (std::vector<LONG>{49151}));
    // The bounds hold: values outside them are refused and change nothing.
    EXPECT_EQ(Set(volume.dwControlID, {65536}, 1), MMRESULT(MIXERR_INVALVALUE));
    EXPECT_EQ(Set(volume.dwControlID, {-1}, 1), MMRESULT(MIXERR_INVALVALUE));
    EXPECT_EQ(Get(volume.dwControlID, 2), (std::vector<LONG>{49151, 0}));

    ASSERT_EQ(Set(mute.dwControlID, {1}, 1), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(mute.dwControlID, 1), (std::vector<LONG>{1}));

    // Peak meters read the card's signed readings and cannot be set.
    auto card = Card();
    MIXERCONTROLA peak{};
    ASSERT_EQ(ControlOfType(cd.dwLineID, MIXERCONTROL_CONTROLTYPE_PEAKMETER, &peak), MMSYSERR_NOERROR);
    // A negative reading shows that the sign survives: taken as unsigned 16 bits, -16384 would
    // come back as 49152.
    card->SetReading(peak.dwControlID, -16384);
    EXPECT_EQ(Get(peak.dwControlID, 1), (std::vector<LONG>{-16384}));
    // Zero is within the meter's bounds, so the refusal is about the control and not the value.
    EXPECT_EQ(Set(peak.dwControlID, {0}, 1), MMRESULT(MMSYSERR_NOTSUPPORTED));

    // Every access reaches the card with its channel count.
    auto accesses = card->Accesses();
    ASSERT_FALSE(accesses.empty());
    // Entry 0 is the one-channel set of 32767 and entry 1 the two-channel read after it. The line
    // and control lookups made earlier leave no entries.
    EXPECT_TRUE(accesses[0].set);
    EXPECT_EQ(accesses[0].channels, 1u);
    EXPECT_EQ(accesses[1].channels, 2u);
}

TEST_F(Mixer, TheRecordingMultiplexerSelectsExactlyOneSource) {
    Open();
    MIXERLINEA rec = Destination(1);
    MIXERCONTROLA mux{};
    ASSERT_EQ(ControlOfType(rec.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, &mux), MMSYSERR_NOERROR);
    // The four-element arrays and lists below depend on this count, so the test stops here if it
    // differs.
    ASSERT_EQ(mux.cMultipleItems, 4u);
    EXPECT_EQ(mux.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE, DWORD(MIXERCONTROL_CONTROLF_MULTIPLE));

    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(4);
    // Two 4-byte parameters and a 64-character name make 72 bytes. The size is passed in
    // cbDetails, so the layout must match it.
    static_assert(sizeof(MIXERCONTROLDETAILS_LISTTEXTA) == 72);
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = mux.dwControlID;
    d.cChannels = 1;
    d.cMultipleItems = 4;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    d.paDetails = texts.data();
    ASSERT_EQ(mixerGetControlDetailsA(HMIXEROBJ(hmx_), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(texts[0].szName, "CD Audio");
    EXPECT_STREQ(texts[2].szName, "Microphone");
    // Each list item is tied to a source line by its id, so item 2 of the list is source 2 of the
    // recording destination.
    EXPECT_EQ(texts[2].dwParam1, Source(1, 2).dwLineID);
    EXPECT_EQ(texts[2].dwParam2, DWORD(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE));

    // Item 1 is the selection the card starts with. Choosing item 2 below must also switch item 1
    // off.
    EXPECT_EQ(Get(mux.dwControlID, 1, 4), (std::vector<LONG>{0, 1, 0, 0}));
    ASSERT_EQ(Set(mux.dwControlID, {0, 0, 1, 0}, 1, 4), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(mux.dwControlID, 1, 4), (std::vector<LONG>{0, 0, 1, 0}));
    // No item selected, then two at once: both are refused, and item 2 stays selected.
    EXPECT_EQ(Set(mux.dwControlID, {0, 0, 0, 0}, 1, 4), MMRESULT(MIXERR_INVALVALUE));
    EXPECT_EQ(Set(mux.dwControlID, {1, 0, 1, 0}, 1, 4), MMRESULT(MIXERR_INVALVALUE));
    EXPECT_EQ(Get(mux.dwControlID, 1, 4), (std::vector<LONG>{0, 0, 1, 0}));
    // The item count must be the control's.
    MMRESULT rc = 0;
    // Get sizes its buffer for eight values, so the mismatch with the control's four items is what
    // gets refused.
    Get(mux.dwControlID, 1, 8, &rc);
    EXPECT_EQ(rc, MMRESULT(MMSYSERR_INVALPARAM));
}

TEST_F(Mixer, VariantsOfTheBench) {
    // Four settings in one bench: a multi-select recording list, names by kind, a line input with
    // one shared volume, and extra controls on the wave line. They are written before Open, ahead
    // of the first use of the card.
    Bench("Recording=mixer\nNames=types\nLinkedInput=1\nWaveExtras=1\n");
    Open();
    MIXERLINEA play = Destination(0), rec = Destination(1);
    // Named only by kind: neither "Vol" nor "Rec", and no "CD" or "Mic" in the source names.
    EXPECT_EQ(std::string(play.szName).find("Vol"), std::string::npos);
    EXPECT_EQ(std::string(rec.szName).find("Rec"), std::string::npos);
    EXPECT_STREQ(Source(0, 2).szName, "Compact Disc");
    EXPECT_STREQ(Source(0, 4).szName, "Mike");

    // A multi-select list leaves other items as they are.
    MIXERCONTROLA list{};
    ASSERT_EQ(ControlOfType(rec.dwLineID, MIXERCONTROL_CONTROLTYPE_MIXER, &list), MMSYSERR_NOERROR);
    ASSERT_EQ(Set(list.dwControlID, {1, 1, 0, 0}, 1, 4), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(list.dwControlID, 1, 4), (std::vector<LONG>{1, 1, 0, 0}));
    // The multiplexer refuses these same four zeros; here switching everything off is a valid
    // state.
    ASSERT_EQ(Set(list.dwControlID, {0, 0, 0, 0}, 1, 4), MMSYSERR_NOERROR);

    // Linked input: the line input's record volume is its playback volume.
    MIXERCONTROLA recVolume{}, playVolume{};
    ASSERT_EQ(ControlOfType(Source(1, 1).dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &recVolume), MMSYSERR_NOERROR);
    ASSERT_EQ(ControlOfType(Source(0, 3).dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &playVolume), MMSYSERR_NOERROR);
    // Playback is set to 0 first, so the 65535 read back later can only have come through the
    // record volume.
    ASSERT_EQ(Set(playVolume.dwControlID, {0}, 1), MMSYSERR_NOERROR);
    ASSERT_EQ(Set(recVolume.dwControlID, {65535}, 1), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(playVolume.dwControlID, 1), (std::vector<LONG>{65535}));

    // The wave line has nine controls: eight are refused, nine are given.
    MIXERLINEA wave = Source(0, 0);
    ASSERT_EQ(wave.cControls, 9u);
    std::vector<MIXERCONTROLA> controls(9);
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = wave.dwLineID;
    lc.cControls = 8;
    lc.cbmxctrl = sizeof(MIXERCONTROLA);
    lc.pamxctrl = controls.data();
    EXPECT_EQ(mixerGetLineControlsA(HMIXEROBJ(hmx_), &lc, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
    // Nothing but the count changes between the two requests, so the count alone decides the
    // outcome.
    lc.cControls = 9;
    EXPECT_EQ(mixerGetLineControlsA(HMIXEROBJ(hmx_), &lc, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
}

TEST_F(Mixer, RecordingByMutesHasNoList) {
    Bench("Recording=mute\n");
    Open();
    MIXERCONTROLA c{};
    // Neither kind of list exists here; each recording source is switched by its own mute instead,
    // where 0 means that it records.
    EXPECT_EQ(ControlOfType(Destination(1).dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, &c), MMRESULT(MIXERR_INVALCONTROL));
    EXPECT_EQ(ControlOfType(Destination(1).dwLineID, MIXERCONTROL_CONTROLTYPE_MIXER, &c), MMRESULT(MIXERR_INVALCONTROL));
    ASSERT_EQ(ControlOfType(Source(1, 1).dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, &c), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(c.dwControlID, 1), (std::vector<LONG>{0}));  // the line input records
}

TEST_F(Mixer, BadRequestsAreRefused) {
    HMIXER bogus = reinterpret_cast<HMIXER>(0x1234);
    EXPECT_EQ(mixerClose(bogus), MMRESULT(MMSYSERR_INVALHANDLE));
    // The single card is device 0, so 1 is already out of range.
    EXPECT_EQ(mixerOpen(&hmx_, 1, 0, 0, 0), MMRESULT(MMSYSERR_BADDEVICEID));
    EXPECT_EQ(mixerOpen(&hmx_, 0, 1, 0, CALLBACK_WINDOW), MMRESULT(MMSYSERR_INVALFLAG));
    // The refused opens must leave the handle null, or TearDown would try to close a mixer that
    // was not opened.
    EXPECT_EQ(hmx_, nullptr);
    MIXERCAPSA caps{};
    EXPECT_EQ(mixerGetDevCapsA(3, &caps, sizeof caps), MMRESULT(MMSYSERR_BADDEVICEID));
    Open();

    MIXERLINEA l{};
    l.cbStruct = sizeof l - 4;
    // With no query flag the lookup goes by destination, as that flag's value is 0. The record is
    // 4 bytes short here.
    EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &l, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));
    l.cbStruct = sizeof l;
    l.dwDestination = 2;
    EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &l, MIXER_OBJECTF_HMIXER), MMRESULT(MIXERR_INVALLINE));
    l.dwDestination = 0;
    // One past the last playback source, which is number 4.
    l.dwSource = 5;
    EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(hmx_), &l, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
              MMRESULT(MIXERR_INVALLINE));
    // Destination 0 in the record is valid, so the handle is the one thing wrong.
    EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(bogus), &l, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALHANDLE));
    // By device id, without a handle.
    l.dwDestination = 1;
    EXPECT_EQ(mixerGetLineInfoA(HMIXEROBJ(0), &l, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);

    MIXERCONTROLA volume{};
    ASSERT_EQ(ControlOfType(Source(0, 2).dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume), MMSYSERR_NOERROR);
    MMRESULT rc = 0;
    Get(volume.dwControlID, 3, 0, &rc);  // the line has two channels
    EXPECT_EQ(rc, MMRESULT(MMSYSERR_INVALPARAM));
    Get(9999, 1, 0, &rc);
    EXPECT_EQ(rc, MMRESULT(MIXERR_INVALCONTROL));
    LONG v = 0;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = volume.dwControlID;
    d.cChannels = 1;
    d.cbDetails = 2;  // too small for a value
    d.paDetails = &v;
    EXPECT_EQ(mixerGetControlDetailsA(HMIXEROBJ(hmx_), &d, MIXER_OBJECTF_HMIXER), MMRESULT(MMSYSERR_INVALPARAM));

    // A fault of the card comes back as its result.
    Card()->FailNextCall(MMSYSERR_ERROR);
    // The fault is armed directly before this read, with no other call between, so it falls on
    // this one.
    Get(volume.dwControlID, 1, 0, &rc);
    EXPECT_EQ(rc, MMRESULT(MMSYSERR_ERROR));
}

TEST_F(Mixer, AnUnpluggedOrMissingCardHasNoDevices) {
    Card()->SetPresent(false);
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    EXPECT_EQ(auxGetNumDevs(), 0u);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(mixerOpen(&hmx_, 0, 0, 0, 0), MMRESULT(MMSYSERR_BADDEVICEID));
    // The same card object comes back into view, and the device count recovers without a restart.
    Card()->SetPresent(true);
    EXPECT_EQ(mixerGetNumDevs(), 1u);
}

TEST_F(Mixer, NoCardOnTheBench) {
    // The absence comes from the bench text here, so it is written before the first device count.
    Bench("Card=none\n");
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(auxGetNumDevs(), 0u);
}

TEST_F(Mixer, AuxiliaryDevicesListTheirCapabilitiesAndDriveTheLines) {
    ASSERT_EQ(auxGetNumDevs(), 2u);
    AUXCAPSA caps{};
    ASSERT_EQ(auxGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, AUXCAPS_CDAUDIO);
    EXPECT_EQ(caps.dwSupport, DWORD(AUXCAPS_VOLUME | AUXCAPS_LRVOLUME));
    EXPECT_STREQ(caps.szPname, "CD Audio");
    ASSERT_EQ(auxGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, AUXCAPS_AUXIN);
    EXPECT_EQ(auxGetDevCapsA(2, &caps, sizeof caps), MMRESULT(MMSYSERR_BADDEVICEID));

    // The CD's aux volume is the CD line's fader on the playback destination.
    ASSERT_EQ(auxSetVolume(0, 0x4000FFFF), MMSYSERR_NOERROR);
    DWORD v = 0;
    ASSERT_EQ(auxGetVolume(0, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x4000FFFFu);
    Open();
    MIXERCONTROLA volume{};
    ASSERT_EQ(ControlOfType(Source(0, 2).dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(Get(volume.dwControlID, 2), (std::vector<LONG>{0xFFFF, 0x4000}));
}

TEST_F(Mixer, ACdAuxDeviceWithoutVolume) {
    // The device stays listed as a CD input, but reports no volume support and refuses to have one
    // set.
    Bench("CdAuxVolume=0\n");
    AUXCAPSA caps{};
    ASSERT_EQ(auxGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.wTechnology, AUXCAPS_CDAUDIO);
    EXPECT_EQ(caps.dwSupport, 0u);
    EXPECT_EQ(auxSetVolume(0, 0xFFFF), MMRESULT(MMSYSERR_NOTSUPPORTED));
}

}  // namespace
