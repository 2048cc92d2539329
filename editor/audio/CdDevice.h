// The editor's CD-audio device: the MCI device of the CD drive (opened by its type, without a file)
// and what the editor asks of a disc: its identity, whether it is an audio disc, its tracks. Also
// the search for CD-ROM drives and their volume information.
#pragma once
#include <afxtempl.h>

#include "content/MciDevice.h"

class CdDevice : public MciDevice {
public:
    enum { kDeviceType = 516 };

    // The first device made becomes the editor's one (GetCdDevice) until it is destroyed.
    CdDevice();
    // Stops playback without notification, then closes.
    ~CdDevice() override;

    // The disc's identity: the MCI media identity, a decimal number, as lower-case hexadecimal
    // text; empty when the device cannot be opened or the disc tells no number.
    CString GetDiscId();
    // 1 when a disc is in the drive and its first track is an audio track.
    BOOL MediaPresent();
    // At most the tracks a disc can have; 0 when the device cannot be opened.
    int GetTrackCount();
    // One length (ms) per track, track 1 first.
    void GetTrackLengths(CArray<int, int>& lengths);
    // Start of the track (index from 0) in milliseconds from the disc's start; 0 when unknown.
    int GetTrackStart(int track);
    // The auxiliary audio device of CD audio, -2 when there is none. Searched on every call.
    int GetAuxId();
    int GetAuxIdMember() const { return m_nAuxId; }

    // The letter of the index-th CD-ROM drive (from 0), the index advanced; after the last one an
    // empty text and the index -1.
    static CString FindCdDrive(int& index);

    // Tracks a CD can hold.
    enum { kMaxTracks = 99 };

private:
    int m_nAuxId = -1;
};

// The editor's one CD device (made by the main view); null while there is none.
CdDevice* GetCdDevice();
// The volume serial number of a drive's root as lower-case hexadecimal text (empty when the
// volume cannot be read), and its label.
CString GetVolumeSerial(const CString& root);
CString GetVolumeLabel(const CString& root);
