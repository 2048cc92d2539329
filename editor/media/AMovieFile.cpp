// The multimedia header first: its four-character macro is the one every picture header uses.
#include <mmsystem.h>

#include "media/AMovieFile.h"

#include <climits>

#include "amstream.h"
#include "ddraw.h"
#include "ddstream.h"
#include "media/EFilter.h"
#include "media/MediaTypes.h"
#include "model/DibScale.h"
#include "model/DibSectionDC.h"
#include "shell/MessageLog.h"
#include "shell/StringUtil.h"

// Opens a video through DirectShow multimedia streams and hands out its pictures one at a time.
// Open builds a chain of display, stream, video surface and frame bitmap, and releases all of it
// if a step fails. A request for a frame turns its position into stream time, seeks there, then
// has GetSample decode into the surface and copy that into the shared bitmap. The end flag ties
// these together: GetSample sets it and then stops decoding, and a successful Seek or a Close
// clears it.
IMPLEMENT_SERIAL(AMovieFile, MediaFile, VERSIONABLE_SCHEMA | 1)

namespace {

// Takes the pointer by reference so that it is null afterwards; a second Close, or one after a
// partial set-up, then skips it.
template <class T>
void ReleaseOf(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// Frames of the class-wide rate in a stream time, cut to whole frames.
LONGLONG TimeToFrames(LONGLONG time) {
    // Stream time counts 100-nanosecond units, hence the factor 1e-7. At 30 frames a second,
    // 15500000 units give 46.5, cut to 46.
    return static_cast<LONGLONG>(static_cast<double>(Timecode::GetFramesPerSecond()) * static_cast<double>(time) * 1e-7);
}

LONGLONG FramesToTime(LONGLONG frames) {
    // Multiplying before dividing keeps the fraction of a second: 45 frames at 30 a second give
    // 15000000. A rate of zero gives time 0 instead of a division by zero.
    int fps = Timecode::GetFramesPerSecond();
    return fps > 0 ? frames * 10000000 / fps : 0;
}

void TraceLastError(const char* what) {
    // The error text is fetched before anything is logged, because calls made in between could
    // replace the thread's last error.
    CString error;
    GetLastErrorText(error);
    LogMessage(what);
    LogMessage("   LastError: %s\n", static_cast<const char*>(error));
}

}  // namespace

AMovieFile::AMovieFile() { Open("", 0, 0); }

AMovieFile::AMovieFile(const CString& name, UINT type, int index) { Open(name, type, index); }

AMovieFile::~AMovieFile() { AMovieFile::Close(); }

// The copy opens the same file anew with its own stream and position, so seeking in one does not
// move the other.
MediaFile* AMovieFile::Clone() { return new AMovieFile(m_name, m_nStreamType, m_nStreamIndex); }

int AMovieFile::TimeToSamples(LONGLONG time) {
    LONGLONG frames = TimeToFrames(time);
    // The frame count is brought into the range of an int before the cast, so a negative time
    // counts as frame 0 and a huge one as INT_MAX.
    if (frames < 0)
        frames = 0;
    if (frames > INT_MAX)
        frames = INT_MAX;
    return Timecode(static_cast<int>(frames)).GetSamples();
}

int AMovieFile::Open(const CString& name, UINT type, int index) {
    // Whatever was open is released first, since the set-up steps overwrite the interface pointers
    // without releasing them.
    Close();
    m_name = name;
    m_nStreamType = type;
    m_nStreamIndex = index;
    if (name.IsEmpty() || type != 0 || index != 0)
        return 0;
    // The order matters: the stream is given the DirectDraw object, and the video step asks the
    // opened stream for its picture format.
    if (!SetUpDisplay() || !SetUpStream() || !SetUpVideo()) {
        Close();
        return 0;
    }
    // A failure here does not stop the opening; only the duration read next can still do that.
    CheckHResult(m_pMultiMediaStream->SetState(STREAMSTATE_RUN), "IMultiMediaStream::SetState", FALSE);
    if (CheckHResult(m_pMultiMediaStream->GetDuration(&m_nDuration), "AMovieFile::GetDuration", FALSE)) {
        Close();
        return 0;
    }
    // The last tenth of what the stream reports is not trusted to deliver frames. A stream that
    // reports no time at all has nothing usable.
    // Nine tenths, in two steps so that no duration overflows.
    m_nDuration = m_nDuration > 0 ? m_nDuration / 10 * 9 + m_nDuration % 10 * 9 / 10 : 0;
    // The length comes from the shortened duration: 1234567 units become 1111104 + 6 = 1111110
    // before they are counted as samples.
    m_nLength = TimeToSamples(m_nDuration);
    m_bOpen = 1;
    return 1;
}

BOOL AMovieFile::SetUpDisplay() {
    // Each successful CoInitialize needs one CoUninitialize, so the flag records only success. If
    // it fails, set-up still goes on and Close leaves COM alone.
    if (!m_bComInitialised && SUCCEEDED(CoInitialize(nullptr)))
        m_bComInitialised = TRUE;
    if (CheckHResult(DirectDrawCreate(nullptr, &m_pDirectDraw, nullptr), "AMovieFile::DirectDrawCreate", FALSE)) {
        m_pDirectDraw = nullptr;
        return FALSE;
    }
    return !CheckHResult(m_pDirectDraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL),
                         "AMovieFile::SetCooperativeLevel", FALSE);
}

BOOL AMovieFile::SetUpStream() {
    if (CheckHResult(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                                      reinterpret_cast<void**>(&m_pMultiMediaStream)),
                     "AMovieFile::IAMMultiMediaStream", FALSE)) {
        m_pMultiMediaStream = nullptr;
        return FALSE;
    }
    if (CheckHResult(m_pMultiMediaStream->Initialize(STREAMTYPE_READ, 0, nullptr), "IAMMultiMediaStream::Initialize",
                     FALSE))
        return FALSE;
    if (CheckHResult(m_pMultiMediaStream->AddMediaStream(m_pDirectDraw, &MSPID_PrimaryVideo, 0, nullptr),
                     "AMovieFile::AddMediaStream", FALSE))
        return FALSE;
    std::u16string wide = ToWide(m_name);
    if (CheckHResult(m_pMultiMediaStream->OpenFile(wide.c_str(), AMMSF_NOCLOCK), "AMovieFile::OpenFile", FALSE))
        return FALSE;
    return !CheckHResult(m_pMultiMediaStream->GetDuration(&m_nDuration), "AMovieFile::GetDuration", FALSE);
}

BOOL AMovieFile::SetUpVideo() {
    if (CheckHResult(m_pMultiMediaStream->GetMediaStream(MSPID_PrimaryVideo, &m_pVideoStream),
                     "AMovieFile: GetPrimaryVideo", FALSE)) {
        m_pVideoStream = nullptr;
        return FALSE;
    }
    if (CheckHResult(m_pVideoStream->QueryInterface(IID_IDirectDrawMediaStream,
                                                    reinterpret_cast<void**>(&m_pDirectDrawStream)),
                     "AMovieFile: Query IDirectDrawMediaStream", FALSE)) {
        m_pDirectDrawStream = nullptr;
        return FALSE;
    }
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    if (CheckHResult(m_pDirectDrawStream->GetFormat(&desc, nullptr, nullptr, nullptr), "AMovieFile: GetFormat", FALSE))
        return FALSE;
    m_nWidth = static_cast<int>(desc.dwWidth);
    m_nHeight = static_cast<int>(desc.dwHeight);
    // The description keeps the size reported by the stream and changes only the pixel format, to
    // 24 bits. The same description then creates the surface, so decoded pictures and surface
    // agree.
    desc.dwFlags |= DDSD_PIXELFORMAT;
    desc.ddpfPixelFormat = {};
    desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 24;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    CheckHResult(m_pDirectDrawStream->SetFormat(&desc, nullptr), "AMovieFile: SetFormat", FALSE);
    if (CheckHResult(m_pDirectDraw->CreateSurface(&desc, &m_pSurface, nullptr), "AMovieFile: Create Sample Surface",
                     FALSE)) {
        m_pSurface = nullptr;
        return FALSE;
    }
    if (CheckHResult(m_pDirectDrawStream->CreateSample(m_pSurface, nullptr, 0, &m_pStreamSample),
                     "AMovieFile: Create Stream Sample", FALSE)) {
        m_pStreamSample = nullptr;
        return FALSE;
    }
    // A picture the display could not give a bitmap for cannot be read back.
    RefPtr<DibSection> frame(new DibSection);
    // The new bitmap stays in a local reference until it exists, so m_pFrame never receives one
    // whose creation failed.
    if (!frame->CreateDIBSection(m_nWidth, m_nHeight, 24, FALSE, NULL)) {
        LogMessage("AMovieFile: no %d x %d frame bitmap\n", m_nWidth, m_nHeight);
        return FALSE;
    }
    m_pFrame = frame;
    return TRUE;
}

void AMovieFile::Clear() {
    m_nWidth = m_nHeight = 0;
    m_nLength = 0;
    m_nCurrent = 0;
    m_bAtEnd = FALSE;
    m_nDuration = 0;
    m_nTime = 0;
    m_dRate = 30.0;
}

void AMovieFile::Close() {
    // The sample and its surface go before the stream and the display that made them.
    ReleaseOf(m_pStreamSample);
    ReleaseOf(m_pSurface);
    ReleaseOf(m_pDirectDrawStream);
    ReleaseOf(m_pVideoStream);
    ReleaseOf(m_pMultiMediaStream);
    ReleaseOf(m_pDirectDraw);
    // COM is closed only after the interfaces above have been released, as they must not be used
    // after it.
    if (m_bComInitialised)
        CoUninitialize();
    m_bComInitialised = FALSE;
    Clear();
    MediaFile::Close();
}

RECT AMovieFile::GetFrameRect() {
    RECT rect = {0, 0, m_nWidth, m_nHeight};
    return rect;
}

int AMovieFile::Seek(LONGLONG time) {
    // When the seek fails the end flag stays as it was, so a stream at its end keeps giving its
    // last picture.
    if (!m_pMultiMediaStream || CheckHResult(m_pMultiMediaStream->Seek(time), "AMovieFile: Seek", FALSE))
        return 0;
    m_bAtEnd = FALSE;
    return !CheckHResult(m_pMultiMediaStream->GetTime(&m_nTime), "AMovieFile: GetTime", FALSE);
}

RefPtr<Dib> AMovieFile::GetFrame(int sample, BITMAPINFOHEADER*) {
    Timecode frames;
    frames.SetSamples(sample);
    Seek(FramesToTime(frames.GetValue()));
    return GetSample();
}

RefPtr<Dib> AMovieFile::GetFrameAtTime(Timecode position, BITMAPINFOHEADER*) {
    Seek(FramesToTime(position.GetValue()));
    return GetSample();
}

RefPtr<Dib> AMovieFile::GetSample() {
    if (m_bAtEnd || !m_pStreamSample)
        return RefPtr<Dib>(m_pFrame);
    // The end of the stream leaves the last picture in the surface.
    HRESULT updated = m_pStreamSample->Update(0, nullptr, nullptr, 0);
    // MS_S_ENDOFSTREAM is a success code, so the failure check alone would let it through and it
    // needs its own test.
    if (CheckHResult(updated, "IMultiMediaStream::Update", FALSE) || updated == MS_S_ENDOFSTREAM) {
        m_bAtEnd = TRUE;
        return RefPtr<Dib>(m_pFrame);
    }
    if (CheckHResult(m_pMultiMediaStream->GetTime(&m_nTime), "AMovieFile::GetTime", FALSE))
        return RefPtr<Dib>();
    m_nCurrent = TimeToSamples(m_nTime);
    // With a length of 100, sample 99 sets the flag. This picture is still copied below; later
    // calls return it without decoding. The wider type keeps the addition from overflowing at
    // INT_MAX.
    if (static_cast<LONGLONG>(m_nCurrent) + 1 >= m_nLength)
        m_bAtEnd = TRUE;
    HDC surfaceDC = nullptr;
    if (CheckHResult(m_pSurface->GetDC(&surfaceDC), "AMovieFile: GetDC", FALSE))
        return RefPtr<Dib>();
    {
        DibSectionDC frameDC(*m_pFrame, NULL);
        if (!::BitBlt(frameDC.GetSafeHdc(), 0, 0, m_nWidth, m_nHeight, surfaceDC, 0, 0, SRCCOPY))
            TraceLastError("AMovieFile::GetSample BitBlt failed\n");
    }
    // DirectDraw keeps the surface locked while its device context is out, so it must go back
    // before the next Update.
    if (CheckHResult(m_pSurface->ReleaseDC(surfaceDC), "AMovieFile: ReleaseDC", FALSE))
        return RefPtr<Dib>();
    return RefPtr<Dib>(m_pFrame);
}

BOOL AMovieFile::Draw(CDC* dc, const RECT& rect, Timecode position) {
    RefPtr<Dib> frame = GetFrameAtTime(position, nullptr);
    if (!frame || frame->IsEmpty())
        return FALSE;
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    DibSection scaled;
    // An empty or inverted rectangle draws nothing and gives FALSE, though the stream has already
    // moved to the position by then.
    if (width <= 0 || height <= 0 || !scaled.CreateDIBSection(width, height, 24, FALSE, NULL))
        return FALSE;
    // DibScale does the resizing into a bitmap of the target's size, so the StretchBlt below
    // copies one to one.
    DibScale(&scaled, frame, 0);
    DibSectionDC source(scaled, NULL);
    if (!dc->StretchBlt(rect.left, rect.top, width, height, &source, 0, 0, width, height, SRCCOPY)) {
        TraceLastError("AMovieFile::Draw StretchBlt failed\n");
        return FALSE;
    }
    return TRUE;
}
