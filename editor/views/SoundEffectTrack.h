// The sound-effect track (number 3): wave files and generated music.
#pragma once
#include "audio/AudioTrack.h"

class SoundEffectTrack : public AudioTrack {
public:
    explicit SoundEffectTrack(int trackNumber) : AudioTrack(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override {
        return CanInsertAccepted(clips, time, reason, 50648);
    }
    int GetContextMenuId() override { return 114; }
    int GetToolIndex() override { return 3; }
    // Moves the top and bottom edges inward by 1 each, so a rectangle from 10 to 30 becomes 11 to
    // 29; the left and right edges stay where they are.
    void AdjustClipRect(RECT* rect) override { rect->top += 1, rect->bottom -= 1; }
};
