// A reference-counted handle on one stream of one media file. Only drawing a frame exists so far;
// the kinds that read files come with the media layer.
#pragma once
#include <afxwin.h>

#include "model/RefObject.h"
#include "model/Timecode.h"

class MediaFile : public RefObject {
    DECLARE_DYNCREATE(MediaFile)
public:
    MediaFile() = default;
    ~MediaFile() override = default;

    // Draws the frame at the position into the context over the rectangle; non-zero when it was
    // drawn. Without a stream to read there is no frame.
    BOOL Draw(CDC* dc, const RECT& rect, Timecode position);
    // Frame or sample rate; the base kind has none.
    virtual double GetRate() const { return 0.0; }
    // Closes the two files kept open between uses; none are kept until the media layer joins.
    static void CloseShared() {}
};
