// The music track (number 4): wave files, MIDI files, CD tracks and generated music.
#pragma once
#include "audio/AudioTrack.h"

class MusicTrack : public AudioTrack {
public:
    explicit MusicTrack(int trackNumber) : AudioTrack(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override {
        return CanInsertAccepted(clips, time, reason, 50649);
    }
    int GetContextMenuId() override { return 115; }
    int GetToolIndex() override { return 4; }
    void AdjustClipRect(RECT* rect) override { rect->top += 1, rect->bottom -= 1; }
};
