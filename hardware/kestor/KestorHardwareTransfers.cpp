// Grabs and transfers: stills, pictures, alpha masks and field lists between memory and the box.
#include "KestorHardware.h"

#include <algorithm>
#include <cstdlib>

#include "FramePlanes.h"
#include "KestorSettings.h"
#include "model/DibScale.h"

// Moves pictures, thumbnails, alpha masks and field lists between host memory and the box's planes
// 8, 16 and 32. A grab is started by a packet and stays pending until WaitGrab settles it, and
// ReadBitmap refuses to read after one that failed. Plane writes sit between BeginMemoryAccess and
// EndMemoryAccess, which hold the graphic level at zero meanwhile. The layout and line doubling
// kept in m_fieldList tell later reads how the memory is arranged.
void KestorHardware::LoadStill(int kind, int lineDoubling, int x, int y) {
    FieldListBuilder builder(this);
    builder.SetMemoryLayout(kind);
    builder.SetLineDoubling(lineDoubling);
    builder.BuildStill(x, y);
    LoadFieldList(builder);
}

int KestorHardware::GrabFrame(int wait, int lineDoubling) { return Grab(0, wait, lineDoubling); }

// With the sampling image loaded the thumbnail is taken under that image. Otherwise Grab switches
// to the base image and uses memory layout 1.
int KestorHardware::GrabPicon(int wait) {
    if (m_imageId == GetSamplingImageId())
        return GrabSamplingPicon(wait);
    return Grab(1, wait, 0);
}

// The kind doubles as the memory layout of the still list: 0 for a full frame, 1 for a thumbnail.
// EnsureImage settles any earlier grab before this one starts.
int KestorHardware::Grab(int kind, int wait, int lineDoubling) {
    if (!EnsureImage(4))
        return 0;
    SetVideoMode(KR_VIDEO_ONLY);
    SetOverlay(0);
    // The list is uploaded only when the box does not already hold a matching still, so repeated
    // grabs skip the transfer.
    if (!m_fieldList.IsStill(kind, lineDoubling, 0, 0))
        LoadStill(kind, lineDoubling, 0, 0);
    SendMixer(DefaultMixer(KR_VIDEO_ONLY), 0);
    SendPacket(2, 0, 0x02);
    SetDisplayMode(0);
    SendPacket(2, 0, 0x02);
    // The handshake on status bit 6: it must read clear before the command and set straight after
    // it. Either miss clears m_grabStatusOk, which WaitGrab later turns into a protocol error.
    m_grabStatusOk = !(InStatus() & 0x40);
    SendPacket(2, 0, kind ? 0x01 : 0x00);
    if (!(InStatus() & 0x40))
        m_grabStatusOk = 0;
    m_grabStart = GetTickCount();
    m_grabPending = true;
    if (wait)
        return WaitGrab();
    // Without waiting, only the handshake is reported. The grab stays pending, and the next
    // EnsureImage or WaitGrab finds out whether it finished.
    if (m_grabStatusOk)
        return 1;
    m_errorCode = KR_ERR_GRAB_PROTOCOL;
    return 0;
}

int KestorHardware::GrabSamplingPicon(int wait) {
    // No list is loaded here. Recording layout 2 is what makes ReadBitmap use the thumbnail size
    // and ReadFramePlanes leave out the fade.
    m_fieldList.SetMemoryLayout(2);
    m_grabStatusOk = !(InStatus() & 0x40);
    SendPacket(2, 0, 0x0B);
    if (!(InStatus() & 0x40))
        m_grabStatusOk = 0;
    m_grabStart = GetTickCount();
    m_grabPending = true;
    if (wait)
        return WaitGrab();
    if (m_grabStatusOk)
        return 1;
    m_errorCode = KR_ERR_GRAB_PROTOCOL;
    return 0;
}

// Returns 1 at once when nothing is pending, even if the last grab failed; m_grabFailed keeps that
// result for ReadBitmap. The limit of 200 ms is five frames at 25 a second and six at 30. After a
// bad handshake the loop cannot end early and runs to the limit.
int KestorHardware::WaitGrab() {
    if (!m_grabPending)
        return 1;
    int result = KR_ERR_NONE;
    for (;;) {
        // The time is read before the status, so that a status read after the deadline decides: a
        // thread that did not run while the box stored the frame still takes it, not a time-out.
        const bool late = GetTickCount() - m_grabStart > 200;
        const bool busy = InStatus() & 0x40;
        if (m_grabStatusOk && !busy)
            break;
        if (late) {
            result = m_grabStatusOk ? KR_ERR_GRAB_TIMEOUT : KR_ERR_GRAB_PROTOCOL;
            break;
        }
    }
    m_errorCode = result;
    m_grabStart = 0;
    m_grabPending = false;
    m_grabFailed = result != KR_ERR_NONE;
    if (m_imageId != GetSamplingImageId()) {
        SendPacket(2, 0, 0x02);
        SetDisplayMode(0);
    }
    return result == KR_ERR_NONE;
}

int KestorHardware::ScaleInto(Dib& destination, Dib& source, ProgressCallback progress, int mode) {
    DibScale scale(&destination, &source, mode, progress);
    return !scale.IsCancelled();
}

int KestorHardware::ReadBitmap(Dib& picture, int scale, int space, ProgressCallback progress, int resampler) {
    // Context 2 asks for the image already loaded, so no download disturbs a grabbed frame. The
    // call still waits for a pending grab, which is why m_grabFailed is tested after it.
    if (!EnsureImage(2))
        return 0;
    if (m_grabFailed)
        return 0;  // the frame never arrived: reading the memory would report a grab that timed out as a success
    int width = GetWidth(), height = GetHeight();
    const int kind = m_fieldList.GetMemoryLayout();
    // Thumbnails are a quarter of each dimension, 180 by 143 or 180 by 120, and are scaled with
    // resampler 0 whatever the caller asked for.
    if (kind != 0) {
        width = GetPiconWidth();
        height = GetPiconHeight();
        resampler = 0;
    }
    const int doubling = m_fieldList.GetLineDoubling();
    int mask = space == KR_LUMINANCE ? 8 : 8 | 16;
    if (picture.BitCount() == 32)
        mask |= 32;
    // The planes read come whole from the box's memory.
    FramePlanes planes(width, height, kind, doubling, mask);
    ReadFramePlanes(planes, mask);
    const KR_COLOR_SPACE colours = static_cast<KR_COLOR_SPACE>(space);
    if (scale) {
        int sourceWidth = width, x0 = 0;
        // The margins are dropped only when the width changes: 720 less 6 at each side is 708. A
        // picture 720 wide keeps all its columns.
        if (width == 720 && picture.Width() != 720) {
            sourceWidth = 708;  // six pixels at each side are not picture
            x0 = 6;
        }
        int sourceHeight = height;
        if (height == GetHeight() && std::abs(picture.Height()) != height)
            sourceHeight = height - 2;
        // Picking pixels needs only the ones picked converted.
        const bool picked = resampler == 0 && !progress && colours == KR_RGB &&
                            planes.ToDibNearest(picture, x0, sourceWidth, sourceHeight);
        if (!picked) {
            Dib source(sourceWidth, sourceHeight, 24);
            planes.ToDib(source, colours, x0);
            if (!ScaleInto(picture, source, progress, resampler)) {
                m_errorCode = KR_ERR_CANCELLED;
                return 0;
            }
        }
    } else {
        planes.ToDib(picture, colours, 0);
    }
    if (doubling && !picture.IsEmpty()) {
        // The grabbed field's lines are even; make up the others from their neighbours.
        const int lines = std::abs(picture.Height());
        const size_t bytes = static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.BitCount() / 8);
        for (int r = 1; r < lines; r += 2) {
            const uint8_t* above = picture.PixelAddress(0, r - 1);
            const uint8_t* below = picture.PixelAddress(0, std::min(r + 1, lines - 1));
            uint8_t* line = picture.PixelAddress(0, r);
            // Adding 1 rounds halves up: 10 and 13 give 12. Working by bytes serves each colour
            // channel alike, and the count leaves out any row padding.
            for (size_t i = 0; i < bytes; ++i)
                line[i] = static_cast<uint8_t>((above[i] + below[i] + 1) / 2);
        }
    }
    return 1;
}

int KestorHardware::WriteBitmap(const Dib& picture, int scale, int space, ProgressCallback progress) {
    KestorTrace("Write frame buffer\n");
    m_progress = progress;
    if (!EnsureImage(4)) {
        m_progress = nullptr;
        return 0;
    }
    // The graphic is faded out before the slow conversion. The nested access in WriteFramePlanes
    // then finds level 0, so it neither waits nor changes the level, and the real level comes back
    // only at the end.
    const int old = BeginMemoryAccess();
    const int height = GetHeight();
    FramePlanes planes(720, height);
    const KR_COLOR_SPACE colours = static_cast<KR_COLOR_SPACE>(space);
    if (scale && (picture.Width() != 720 || std::abs(picture.Height()) != height)) {
        Dib rgb;
        Dib* source = const_cast<Dib*>(&picture);
        // The scaler is given 24-bit pixels, so other depths are converted in a copy and the
        // caller's picture stays as it is.
        if (picture.BitCount() != 24) {
            rgb.Create(picture.Width(), std::abs(picture.Height()), 24);
            rgb.Copy(picture);
            source = &rgb;
        }
        Dib scaled(720, height, 24);
        if (!ScaleInto(scaled, *source, progress, 2)) {
            m_errorCode = KR_ERR_CANCELLED;
            m_progress = nullptr;
            EndMemoryAccess(old);
            return 0;
        }
        planes.FromDib(scaled, colours);
    } else {
        planes.FromDib(picture, colours);
    }
    int mask = 8 | 16;
    if (picture.BitCount() == 32) {
        mask |= 32;
        // Tells SetVideoMode that an alpha plane is present, so it does not write a uniform one
        // over it.
        m_alphaSet = 1;
        m_overlay = 1;
    } else {
        m_overlay = 0;
    }
    WriteFramePlanes(planes, mask);
    m_grabFailed = 0;  // the memory now holds this picture
    SendMixer(DefaultMixer(KR_VIDEO_ONLY), 1);
    LoadStill(0, 0, 0, 0);
    SetDisplayMode(0);
    EndMemoryAccess(old);
    m_progress = nullptr;
    return 1;
}

namespace {
// Entry i becomes grey i, so an 8-bit pixel value and its colour agree when a mask is scaled. A
// picture without a colour table is left alone.
void GreyRamp(Dib& picture) {
    if (RGBQUAD* colors = picture.GetColors()) {
        const int count = std::min(picture.ColorCount(), 256);
        for (int i = 0; i < count; ++i)
            colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
}
}  // namespace

int KestorHardware::WriteAlpha(const Dib& mask, int scale, ProgressCallback progress) {
    if (mask.BitCount() != 8) {
        m_errorCode = KR_ERR_INVALID_BITMAP;
        return 0;
    }
    m_alphaSet = 1;
    m_overlay = 1;
    m_progress = progress;
    const int height = GetHeight();
    // The planes take the line doubling of the list now loaded, so the mask's lines are laid out
    // to match it.
    FramePlanes planes(720, height, 0, m_fieldList.GetLineDoubling());
    if (scale && (mask.Width() != 720 || std::abs(mask.Height()) != height)) {
        Dib scaled(720, height, mask.BitCount());
        GreyRamp(scaled);
        if (!ScaleInto(scaled, const_cast<Dib&>(mask), progress, 2)) {
            m_errorCode = KR_ERR_CANCELLED;
            m_progress = nullptr;
            return 0;
        }
        planes.AlphaFromDib(scaled);
    } else {
        planes.AlphaFromDib(mask);
    }
    WriteFramePlanes(planes, 32);
    m_progress = nullptr;
    return 1;
}

int KestorHardware::SetAlpha(int level) {
    Dib mask(720, GetHeight(), 8);
    GreyRamp(mask);
    // Only the low eight bits count, so 300 would act as 44.
    mask.Set(static_cast<DWORD>(level & 0xFF));
    WriteAlpha(mask, 0, nullptr);
    return 1;
}

void KestorHardware::LoadFieldList(const FieldListBuilder& builder) {
    if (builder.GetStillX() == 0 && builder.GetStillY() == 0)
        KestorTrace("Load shell\n");
    else
        KestorTrace("Load shell x:%3d, y:%3d\n", builder.GetStillX(), builder.GetStillY());
    const int old = BeginMemoryAccess();
    // While the old list played, the box changed its mixer registers by itself.
    m_mixerSendAll = m_fieldList.HasRegisterWords();
    m_fieldList.Assign(builder);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(builder.GetWords());
    const int count = builder.GetWordCount();
    // The low three bytes of each 32-bit word go to one plane each, hence the stride of 4. The
    // word 0x00332211 puts 0x11 in plane 8, 0x22 in plane 16 and 0x33 in plane 32; the top byte is
    // not sent.
    WritePlane(8, bytes, count, 4, 1);
    WritePlane(16, bytes + 1, count, 4, 1);
    WritePlane(32, bytes + 2, count, 4, 1);
    SetDisplayMode(0);
    EndMemoryAccess(old);
}

void KestorHardware::WriteFramePlanes(const FramePlanes& planes, int mask) {
    const int old = BeginMemoryAccess();
    const int size = planes.GetPlaneSize();
    if (mask & 8)
        WritePlane(8, planes.GetLuma(), size, 1, 0);
    if (mask & 16)
        WritePlane(16, planes.GetChroma(), size, 1, 0);
    if (mask & 32)
        WritePlane(32, planes.GetAlpha(), size, 1, 0);
    SetDisplayMode(0);
    EndMemoryAccess(old);
}

void KestorHardware::ReadFramePlanes(FramePlanes& planes, int mask) {
    // A thumbnail of the sampling image is read while that image runs: it has no graphics to fade.
    const bool sampling = planes.GetLayout() == 2;
    const int old = sampling ? 0 : BeginMemoryAccess();
    const int size = planes.GetPlaneSize();
    if (mask & 8)
        ReadPlane(8, planes.GetLuma(), size, 1, 0);
    if (mask & 16)
        ReadPlane(16, planes.GetChroma(), size, 1, 0);
    if (mask & 32)
        ReadPlane(32, planes.GetAlpha(), size, 1, 0);
    if (!sampling) {
        SetDisplayMode(0);
        EndMemoryAccess(old);
    }
}

// Returns the level to hand to EndMemoryAccess. The wait of one field follows the fade only when
// there was something to fade, so nested calls cost no time.
int KestorHardware::BeginMemoryAccess() {
    const int level = m_mixer.GetGraphicLevel();
    Corvane mixer(m_mixer);
    mixer.SetGraphicLevel(0);
    SendMixer(mixer, 0);
    if (level)
        FrameWait(1);
    return level;
}

void KestorHardware::EndMemoryAccess(int level) {
    // The wait comes before the level is raised again, and is skipped when the level is already
    // right.
    if (m_mixer.GetGraphicLevel() != level)
        FrameWait(1);
    Corvane mixer(m_mixer);
    mixer.SetGraphicLevel(level);
    SendMixer(mixer, 0);
}

void KestorHardware::SetOverlay(int on) {
    m_overlay = on;
    if (on) {
        if (m_mode == KR_GRAPHIC_OVER_VIDEO)
            m_mode = KR_GRAPHIC_ONLY;
        // Forgetting the alpha makes the next switch to graphic over video write a uniform plane
        // again. Nothing is sent to the box here.
        m_alphaSet = 0;
    }
}
