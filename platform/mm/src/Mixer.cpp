// The mixer API over the bench's sound card: one mixer device when a card is present. Handles are
// checked against the ones this layer handed out; every record's size and count is checked before
// anything is written through the caller's pointers.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "mmsystem.h"
#include "plat/SoundCard.h"

namespace {

// Answers the Windows mixer and auxiliary calls from the lines and controls of one sound card. A
// typical mixer call checks the caller's record, has Resolve turn the object and its flags into
// the card, finds a line or control there and copies it into the record; CheckDetails bundles
// these steps for reading and writing control values. The set of open handles, guarded by g_lock,
// is the state kept between calls. A MixerHandle serves by its address, which the set looks up.
// The card is fetched afresh by the calls that need it, so one that has gone is noticed at the
// next call.
struct MixerHandle {
    UINT device = 0;
};

std::mutex g_lock;
// Callers hold g_lock. The set is never destroyed, so calls made while the process shuts down
// still find it.
std::set<MixerHandle*>& Handles() {
    static auto* h = new std::set<MixerHandle*>;
    return *h;
}

// Null stands both for no card and for one that is not present, so callers test one thing.
std::shared_ptr<plat::SoundCard> Card() {
    auto card = plat::CurrentSoundCard();
    return card && card->Present() ? card : nullptr;
}

// Clears the whole field and copies at most capacity - 1 bytes, so the text ends in a zero: a
// 20-character name in a field of 16 keeps 15. A capacity of 0 would wrap and must not be passed.
void CopyName(char* out, size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity);
    std::memcpy(out, text.data(), std::min(text.size(), capacity - 1));
}

// The card of a mixer object named by handle or by device id.
MMRESULT Resolve(HMIXEROBJ obj, DWORD flags, std::shared_ptr<plat::SoundCard>* card) {
    // The top four bits say what kind of object obj is; the lower ones carry the calling
    // function's own query and are ignored here.
    const DWORD kind = flags & 0xF0000000u;
    if (kind == MIXER_OBJECTF_HMIXER) {
        std::lock_guard guard(g_lock);
        // The pointer is compared and not followed, so a stale or invented handle does no harm
        // here.
        if (!Handles().count(reinterpret_cast<MixerHandle*>(obj)))
            return MMSYSERR_INVALHANDLE;
    } else if (kind == MIXER_OBJECTF_MIXER || kind == MIXER_OBJECTF_WAVEOUT || kind == MIXER_OBJECTF_AUX) {
        // For these kinds obj is a device number, and the single device is number 0.
        if (reinterpret_cast<UINT_PTR>(obj) != 0)
            return MMSYSERR_BADDEVICEID;
    } else if (kind != MIXER_OBJECTF_HWAVEOUT) {
        return MMSYSERR_INVALFLAG;
    }
    *card = Card();
    // Callers may use *card only after NOERROR; it can be null otherwise.
    return *card ? MMSYSERR_NOERROR : MMSYSERR_NODRIVER;
}

// Writes a card's line into the caller's record. The record is cleared first, fields of the
// question included, so a caller has to finish its lookup before this runs.
void FillLine(plat::SoundCard& card, const plat::SoundCard::Line& l, MIXERLINEA* out) {
    // The caller's size is saved across the clearing and handed back unchanged.
    const DWORD size = out->cbStruct;
    std::memset(out, 0, sizeof *out);
    out->cbStruct = size;
    out->dwDestination = l.destination;
    // A destination has no source number and reports 0; fdwLine carries the line's flags.
    out->dwSource = l.isSource ? l.source : 0;
    out->dwLineID = l.id;
    out->fdwLine = l.flags;
    out->dwComponentType = l.componentType;
    out->cChannels = l.channels;
    out->cConnections = l.connections;
    out->cControls = DWORD(l.controls.size());
    CopyName(out->szShortName, sizeof out->szShortName, l.shortName);
    CopyName(out->szName, sizeof out->szName, l.name);
    plat::SoundCard::Caps caps = card.GetCaps();
    out->Target.dwType = l.targetType;
    out->Target.dwDeviceID = 0;
    out->Target.wMid = caps.mid;
    out->Target.wPid = caps.pid;
    out->Target.vDriverVersion = caps.driverVersion;
    // A line with an undefined target keeps the empty name left by the clearing.
    if (l.targetType != MIXERLINE_TARGETTYPE_UNDEFINED)
        CopyName(out->Target.szPname, sizeof out->Target.szPname, caps.product);
}

// Writes a full MIXERCONTROLA and sets cbStruct itself, so the slot need not be initialised but
// must be at least that large; mixerGetLineControlsA checks this through cbmxctrl.
void FillControl(const plat::SoundCard::Control& c, MIXERCONTROLA* out) {
    std::memset(out, 0, sizeof *out);
    out->cbStruct = sizeof *out;
    out->dwControlID = c.id;
    out->dwControlType = c.type;
    out->fdwControl = c.flags;
    out->cMultipleItems = c.items;
    CopyName(out->szShortName, sizeof out->szShortName, c.shortName);
    CopyName(out->szName, sizeof out->szName, c.name);
    out->Bounds.lMinimum = c.minimum;
    out->Bounds.lMaximum = c.maximum;
    out->Metrics.cSteps = c.steps;
}

// Every line of the card, destinations each followed by their sources, until visit says stop.
// NOERROR when visit stopped, notFound when it never did, or the card's own failure.
template <class F>
MMRESULT ForEachLine(plat::SoundCard& card, MMRESULT notFound, F&& visit) {
    for (DWORD d = 0; d < card.DestinationCount(); ++d) {
        plat::SoundCard::Line dest;
        // A source index of -1 asks for the destination line itself.
        if (MMRESULT rc = card.GetLine(d, -1, &dest))
            return rc;
        if (visit(dest))
            return MMSYSERR_NOERROR;
        // A destination's connections are the number of its sources, taken here as indexes 0 to
        // connections - 1.
        for (DWORD s = 0; s < dest.connections; ++s) {
            plat::SoundCard::Line src;
            if (MMRESULT rc = card.GetLine(d, int32_t(s), &src))
                return rc;
            if (visit(src))
                return MMSYSERR_NOERROR;
        }
    }
    return notFound;
}

// The control of an id, with the line it is on.
MMRESULT FindControl(plat::SoundCard& card, DWORD id, plat::SoundCard::Control* control, plat::SoundCard::Line* line) {
    // Control and line are copied out because the walk's line lives only for one step. The first
    // control with the id ends the search.
    return ForEachLine(card, MIXERR_INVALCONTROL, [&](const plat::SoundCard::Line& l) {
        for (const auto& c : l.controls)
            if (c.id == id) {
                *control = c;
                *line = l;
                return true;
            }
        return false;
    });
}

}  // namespace

UINT WINAPI mixerGetNumDevs(void) { return Card() ? 1 : 0; }

// Takes device number 0 or the value of an open handle, and copies as much of the capabilities as
// the caller has room for.
MMRESULT WINAPI mixerGetDevCapsA(UINT_PTR uMxId, LPMIXERCAPSA pmxcaps, UINT cbmxcaps) {
    if (!pmxcaps || cbmxcaps == 0)
        return MMSYSERR_INVALPARAM;
    if (uMxId != 0) {
        // A handle names its device too.
        std::lock_guard guard(g_lock);
        // The lock is held for the lookup alone; it is released before the card is asked.
        if (!Handles().count(reinterpret_cast<MixerHandle*>(uMxId)))
            return MMSYSERR_BADDEVICEID;
    }
    auto card = Card();
    if (!card)
        return MMSYSERR_BADDEVICEID;
    plat::SoundCard::Caps caps = card->GetCaps();
    MIXERCAPSA full{};
    full.wMid = caps.mid;
    full.wPid = caps.pid;
    full.vDriverVersion = caps.driverVersion;
    CopyName(full.szPname, sizeof full.szPname, caps.product);
    full.cDestinations = card->DestinationCount();
    // Built in full and then cut to the caller's size: with cbmxcaps 4 just wMid and wPid arrive,
    // and nothing is written beyond.
    std::memcpy(pmxcaps, &full, std::min<size_t>(cbmxcaps, sizeof full));
    return MMSYSERR_NOERROR;
}

// Hands out a new handle on every success, so several can be open at once. The caller's handle is
// nulled up front, so a failed open leaves no old value behind.
MMRESULT WINAPI mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR, DWORD fdwOpen) {
    if (phmx)
        *phmx = nullptr;
    // The card announces no line or control changes, so there is nothing to call back.
    if ((fdwOpen & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    std::shared_ptr<plat::SoundCard> card;
    // With no object flag set the kind is MIXER_OBJECTF_MIXER, so uMxId is read as a device
    // number.
    MMRESULT rc = Resolve(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(uMxId)), fdwOpen & 0xF0000000u, &card);
    // To someone opening by number, a missing card means that the number names no device.
    if (rc == MMSYSERR_NODRIVER)
        rc = MMSYSERR_BADDEVICEID;
    if (rc != MMSYSERR_NOERROR)
        return rc;
    if (!phmx)
        return MMSYSERR_INVALPARAM;
    auto* h = new MixerHandle;
    std::lock_guard guard(g_lock);
    // Registered under the lock before the caller sees it, so its first use already passes the
    // lookup in Resolve.
    Handles().insert(h);
    *phmx = reinterpret_cast<HMIXER>(h);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mixerClose(HMIXER hmx) {
    std::lock_guard guard(g_lock);
    auto* h = reinterpret_cast<MixerHandle*>(hmx);
    // Erasing decides ownership: of two threads closing the same handle one gets it out of the set
    // and deletes it, the other gets INVALHANDLE.
    if (!Handles().erase(h))
        return MMSYSERR_INVALHANDLE;
    delete h;
    return MMSYSERR_NOERROR;
}

// Whatever kind of object is named, the answer is 0, the single device. The object is checked
// before the output pointer, so a bad handle is reported first.
MMRESULT WINAPI mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId) {
    std::shared_ptr<plat::SoundCard> card;
    MMRESULT rc = Resolve(hmxobj, fdwId, &card);
    if (rc != MMSYSERR_NOERROR)
        return rc;
    if (!puMxId)
        return MMSYSERR_INVALPARAM;
    *puMxId = 0;
    return MMSYSERR_NOERROR;
}

// The record is question and answer in one: the query flag picks the fields read from it, and the
// line found then replaces its contents. On failure it stays as the caller filled it.
MMRESULT WINAPI mixerGetLineInfoA(HMIXEROBJ hmxobj, LPMIXERLINEA pmxl, DWORD fdwInfo) {
    if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<plat::SoundCard> card;
    MMRESULT rc = Resolve(hmxobj, fdwInfo, &card);
    if (rc != MMSYSERR_NOERROR)
        return rc;
    plat::SoundCard::Line line;
    switch (fdwInfo & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        rc = card->GetLine(pmxl->dwDestination, -1, &line);
        break;
    case MIXER_GETLINEINFOF_SOURCE:
        // Larger values would turn negative as int32_t, and 0xFFFFFFFF would become the -1 that
        // asks for the destination.
        if (pmxl->dwSource > 0x7FFFFFFF)
            return MIXERR_INVALLINE;
        rc = card->GetLine(pmxl->dwDestination, int32_t(pmxl->dwSource), &line);
        break;
    case MIXER_GETLINEINFOF_LINEID:
        rc = card->FindLine(pmxl->dwLineID, &line);
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE: {
        const DWORD type = pmxl->dwComponentType;
        // The first match in walk order wins: destination 0, its sources, then destination 1 and
        // so on.
        rc = ForEachLine(*card, MIXERR_INVALLINE, [&](const plat::SoundCard::Line& l) {
            if (l.componentType != type)
                return false;
            line = l;
            return true;
        });
        break;
    }
    case MIXER_GETLINEINFOF_TARGETTYPE: {
        const DWORD type = pmxl->Target.dwType;
        rc = ForEachLine(*card, MIXERR_INVALLINE, [&](const plat::SoundCard::Line& l) {
            // UNDEFINED marks the lack of a target, so asking for it matches no line and ends in
            // INVALLINE.
            if (l.targetType != type || type == MIXERLINE_TARGETTYPE_UNDEFINED)
                return false;
            line = l;
            return true;
        });
        break;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
    if (rc != MMSYSERR_NOERROR)
        return rc;
    FillLine(*card, line, pmxl);
    return MMSYSERR_NOERROR;
}

// Fills one slot or a whole array of controls, depending on the query. Slots lie cbmxctrl bytes
// apart, the caller's own spacing, which may exceed the record written.
MMRESULT WINAPI mixerGetLineControlsA(HMIXEROBJ hmxobj, LPMIXERLINECONTROLSA pmxlc, DWORD fdwControls) {
    if (!pmxlc || pmxlc->cbStruct < sizeof(MIXERLINECONTROLSA) || pmxlc->cbmxctrl < sizeof(MIXERCONTROLA) ||
        !pmxlc->pamxctrl)
        return MMSYSERR_INVALPARAM;
    std::shared_ptr<plat::SoundCard> card;
    MMRESULT rc = Resolve(hmxobj, fdwControls, &card);
    if (rc != MMSYSERR_NOERROR)
        return rc;
    auto* out = reinterpret_cast<BYTE*>(pmxlc->pamxctrl);
    switch (fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
        plat::SoundCard::Line line;
        if ((rc = card->FindLine(pmxlc->dwLineID, &line)) != MMSYSERR_NOERROR)
            return rc;
        // The whole list or nothing: a smaller array is refused, never half filled.
        if (line.controls.empty() || pmxlc->cControls != line.controls.size())
            return MMSYSERR_INVALPARAM;
        // Stepping by the caller's size keeps its layout: with cbmxctrl 200, control 2 starts at
        // byte 400.
        for (size_t i = 0; i < line.controls.size(); ++i)
            FillControl(line.controls[i], reinterpret_cast<MIXERCONTROLA*>(out + i * pmxlc->cbmxctrl));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
        plat::SoundCard::Control control;
        plat::SoundCard::Line line;
        // The id is searched across the whole card; dwLineID is not read but receives the line
        // found.
        if ((rc = FindControl(*card, pmxlc->dwControlID, &control, &line)) != MMSYSERR_NOERROR)
            return rc;
        pmxlc->dwLineID = line.id;
        FillControl(control, reinterpret_cast<MIXERCONTROLA*>(out));
        return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
        plat::SoundCard::Line line;
        if ((rc = card->FindLine(pmxlc->dwLineID, &line)) != MMSYSERR_NOERROR)
            return rc;
        // Looks on the named line alone and takes its first control of the type.
        for (const auto& c : line.controls)
            if (c.type == pmxlc->dwControlType) {
                FillControl(c, reinterpret_cast<MIXERCONTROLA*>(out));
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALCONTROL;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
}

namespace {

// The checks shared by get and set: the control, its channel and item counts, the detail size.
MMRESULT CheckDetails(HMIXEROBJ obj, LPMIXERCONTROLDETAILS d, DWORD flags, DWORD detailSize,
                      std::shared_ptr<plat::SoundCard>* card, plat::SoundCard::Control* control, DWORD* items) {
    // cbDetails is the spacing of the caller's slots; requiring it to hold one detail keeps later
    // copies from running into the next slot.
    if (!d || d->cbStruct < sizeof(MIXERCONTROLDETAILS) || !d->paDetails || d->cbDetails < detailSize ||
        d->cChannels == 0)
        return MMSYSERR_INVALPARAM;
    MMRESULT rc = Resolve(obj, flags, card);
    if (rc != MMSYSERR_NOERROR)
        return rc;
    plat::SoundCard::Line line;
    if ((rc = FindControl(**card, d->dwControlID, control, &line)) != MMSYSERR_NOERROR)
        return rc;
    // A uniform control has one value for the whole line, so it counts as a single channel.
    const DWORD channels = (control->flags & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line.channels;
    // One channel is accepted for any control: a stereo one takes 1 or 2 and refuses 3.
    if (d->cChannels != 1 && d->cChannels != channels)
        return MMSYSERR_INVALPARAM;
    *items = 1;
    // A multiple control needs its exact item count, a plain one needs 0. For the plain one items
    // stays 1, so channels times items still gives the number of slots.
    if (control->flags & MIXERCONTROL_CONTROLF_MULTIPLE) {
        if (d->cMultipleItems != control->items)
            return MMSYSERR_INVALPARAM;
        *items = control->items;
    } else if (d->cMultipleItems != 0) {
        return MMSYSERR_INVALPARAM;
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

// Reads a control's current values or the texts of its items into the caller's slots. The query is
// settled first because it sets the smallest slot CheckDetails may accept.
MMRESULT WINAPI mixerGetControlDetailsA(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
    const DWORD query = fdwDetails & MIXER_GETCONTROLDETAILSF_QUERYMASK;
    if (query != MIXER_GETCONTROLDETAILSF_VALUE && query != MIXER_GETCONTROLDETAILSF_LISTTEXT)
        return MMSYSERR_INVALFLAG;
    const DWORD detailSize =
        query == MIXER_GETCONTROLDETAILSF_VALUE ? sizeof(LONG) : sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    std::shared_ptr<plat::SoundCard> card;
    plat::SoundCard::Control control;
    DWORD items = 1;
    MMRESULT rc = CheckDetails(hmxobj, pmxcd, fdwDetails, detailSize, &card, &control, &items);
    if (rc != MMSYSERR_NOERROR)
        return rc;
    auto* out = static_cast<BYTE*>(pmxcd->paDetails);
    if (query == MIXER_GETCONTROLDETAILSF_LISTTEXT) {
        // Only a control with several items has texts to list.
        if (!(control.flags & MIXERCONTROL_CONTROLF_MULTIPLE))
            return MMSYSERR_INVALPARAM;
        std::vector<plat::SoundCard::ListItem> list;
        if ((rc = card->GetListItems(control.id, &list)) != MMSYSERR_NOERROR)
            return rc;
        for (DWORD ch = 0; ch < pmxcd->cChannels; ++ch)
            for (DWORD i = 0; i < items; ++i) {
                // Slots run channel by channel: with 2 channels of 4 items, item 2 of channel 1 is
                // slot 1 * 4 + 2 = 6.
                auto* t = reinterpret_cast<MIXERCONTROLDETAILS_LISTTEXTA*>(out + (ch * items + i) * pmxcd->cbDetails);
                std::memset(t, 0, sizeof *t);
                // If the card lists fewer texts than the control has items, the remaining slots
                // stay cleared.
                if (i < list.size()) {
                    t->dwParam1 = list[i].param1;
                    t->dwParam2 = list[i].param2;
                    CopyName(t->szName, sizeof t->szName, list[i].name);
                }
            }
        return MMSYSERR_NOERROR;
    }
    std::vector<int32_t> values;
    if ((rc = card->GetValues(control.id, pmxcd->cChannels, &values)) != MMSYSERR_NOERROR)
        return rc;
    // Bounded by the caller's slots and by the values received, so neither side is overrun; slots
    // without a value are left untouched. The byte copy also suits a spacing that leaves slots
    // unaligned.
    for (size_t i = 0; i < size_t(pmxcd->cChannels) * items && i < values.size(); ++i)
        std::memcpy(out + i * pmxcd->cbDetails, &values[i], sizeof(LONG));
    return MMSYSERR_NOERROR;
}

// Gathers the caller's spaced slots into one packed list and passes it to the card, whose result
// is the result of the call.
MMRESULT WINAPI mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
    if ((fdwDetails & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_NOTSUPPORTED;
    std::shared_ptr<plat::SoundCard> card;
    plat::SoundCard::Control control;
    DWORD items = 1;
    MMRESULT rc = CheckDetails(hmxobj, pmxcd, fdwDetails, sizeof(LONG), &card, &control, &items);
    if (rc != MMSYSERR_NOERROR)
        return rc;
    // Channels times items, in the slot order used for reading: 2 channels of 4 items make 8
    // values.
    std::vector<int32_t> values(size_t(pmxcd->cChannels) * items);
    const auto* in = static_cast<const BYTE*>(pmxcd->paDetails);
    for (size_t i = 0; i < values.size(); ++i)
        std::memcpy(&values[i], in + i * pmxcd->cbDetails, sizeof(LONG));
    return card->SetValues(control.id, pmxcd->cChannels, values);
}

// ---------------------------------------------------------------------------------------------
// Auxiliary devices

UINT WINAPI auxGetNumDevs(void) {
    auto card = Card();
    return card ? UINT(card->AuxDevices().size()) : 0;
}

// Describes one auxiliary device. Its number is an index into the card's list; maker, product and
// version come from the card, while name, technology and support are the device's own.
MMRESULT WINAPI auxGetDevCapsA(UINT_PTR uDeviceID, LPAUXCAPSA pac, UINT cbac) {
    if (!pac || cbac == 0)
        return MMSYSERR_INVALPARAM;
    auto card = Card();
    if (!card)
        return MMSYSERR_BADDEVICEID;
    std::vector<plat::SoundCard::AuxDevice> list = card->AuxDevices();
    // The list is fetched once and kept, so the index checked here is valid for the reads below.
    if (uDeviceID >= list.size())
        return MMSYSERR_BADDEVICEID;
    plat::SoundCard::Caps caps = card->GetCaps();
    AUXCAPSA full{};
    full.wMid = caps.mid;
    full.wPid = caps.pid;
    full.vDriverVersion = caps.driverVersion;
    CopyName(full.szPname, sizeof full.szPname, list[uDeviceID].name);
    full.wTechnology = list[uDeviceID].technology;
    full.dwSupport = list[uDeviceID].support;
    // A short buffer gets the leading part of the record, as in mixerGetDevCapsA.
    std::memcpy(pac, &full, std::min<size_t>(cbac, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI auxSetVolume(UINT uDeviceID, DWORD dwVolume) {
    auto card = Card();
    // The device number goes to the card unchecked here, and the card's result is returned as it
    // is.
    return card ? card->SetAuxVolume(uDeviceID, dwVolume) : MMSYSERR_BADDEVICEID;
}

MMRESULT WINAPI auxGetVolume(UINT uDeviceID, LPDWORD pdwVolume) {
    if (!pdwVolume)
        return MMSYSERR_INVALPARAM;
    auto card = Card();
    // Read into a local, so the caller's value changes only when the card reports success.
    uint32_t v = 0;
    MMRESULT rc = card ? card->GetAuxVolume(uDeviceID, &v) : MMSYSERR_BADDEVICEID;
    if (rc == MMSYSERR_NOERROR)
        *pdwVolume = v;
    return rc;
}
