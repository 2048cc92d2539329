/*
 * Converts a frame count to and from clock fields, milliseconds, samples, 100-nanosecond times and
 * text. The conversions read the class-wide rates at the moment of the call, so a new video
 * standard changes how long an existing value lasts but not its count. Text comes in through
 * ScanInt, Parse and ToFrames and goes out through FormatWith.
 */
#include "model/Timecode.h"

#include <windows.h>
#include <timeapi.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "shell/MessageLog.h"

std::atomic<int> Timecode::s_nFramesPerSecond{30};
std::atomic<int> Timecode::s_nFramesPerSample{2};
std::atomic<double> Timecode::s_dVideoRate{14.985};

namespace {

// One "%d" of the C library's scanner: white space, a sign, digits. Numbers beyond the 32-bit
// range are held at its ends instead of overflowing.
bool ScanInt(const char*& p, int& out) {
    const char* q = p;
    while (*q && isspace(static_cast<unsigned char>(*q)))
        q++;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (!isdigit(static_cast<unsigned char>(*q)))
        return false;
    long long value = 0;
    for (; isdigit(static_cast<unsigned char>(*q)); q++)
        if (value <= INT_MAX)
            value = value * 10 + (*q - '0');
    if (negative)
        value = -value;
    out = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
    p = q;
    return true;
}

}  // namespace

int Timecode::ToFrames(int hours, int minutes, int seconds, int frames) {
    // The LL factors make the sum 64 bits wide. At 30 frames per second, 1:02:03.04 is 3723 x 30 +
    // 4 = 111694.
    long long total = frames + (seconds + 60LL * minutes + 3600LL * hours) * s_nFramesPerSecond;
    return Wrap(total);
}

// Parts fill from the left: "1:30" is 1 hour 30 minutes, not minutes and seconds. A null text
// gives 0, and whatever follows the fourth number is ignored.
void Timecode::Parse(const char* text) {
    int parts[4] = {0, 0, 0, 0};
    if (text) {
        const char* p = text;
        for (int i = 0; i < 4; i++) {
            if (!ScanInt(p, parts[i]))
                break;
            if (i < 3) {
                if (!*p)
                    break;
                p++;  // any one separator
            }
        }
    }
    m_nFrames = ToFrames(parts[0], parts[1], parts[2], parts[3]);
}

// These getters divide toward zero, so a negative count gives negative or zero fields.
int Timecode::GetHours() const { return m_nFrames / (Fps() * 3600); }
int Timecode::GetMinutes() const { return m_nFrames / (Fps() * 60) % 60; }
int Timecode::GetSeconds() const { return m_nFrames / Fps() % 60; }
int Timecode::GetTotalSeconds() const { return m_nFrames / Fps(); }
int Timecode::GetFrames() const { return m_nFrames % Fps(); }

void Timecode::Split(int& hours, int& minutes, int& seconds, int& frames) const {
    hours = GetHours();
    minutes = GetMinutes();
    seconds = GetSeconds();
    frames = GetFrames();
}

void Timecode::SetHours(int hours) {
    if (hours > 99)
        hours = 0;
    m_nFrames = ToFrames(hours, GetMinutes(), GetSeconds(), GetFrames());
}

void Timecode::SetMinutes(int minutes) {
    if (minutes > 59)
        minutes = 0;
    m_nFrames = ToFrames(GetHours(), minutes, GetSeconds(), GetFrames());
}

void Timecode::SetSeconds(int seconds) {
    if (seconds > 59)
        seconds = 0;
    m_nFrames = ToFrames(GetHours(), GetMinutes(), seconds, GetFrames());
}

void Timecode::SetFrames(int frames) {
    if (frames > s_nFramesPerSecond - 1)
        frames = s_nFramesPerSecond - 1;
    m_nFrames = ToFrames(GetHours(), GetMinutes(), GetSeconds(), frames);
}

// The unit conversions go through 64 bits: 32-bit products overflow after about 20 hours.
int Timecode::GetMilliseconds() const { return FramesToMilliseconds(m_nFrames); }
void Timecode::SetMilliseconds(int milliseconds) { m_nFrames = MillisecondsToFrames(milliseconds); }
// Both directions cut off fractions: at 30 frames per second, 1 frame gives 33 ms, and 100 ms
// gives 3 frames.
int Timecode::FramesToMilliseconds(int frames) { return Wrap(frames * 1000LL / Fps()); }
int Timecode::MillisecondsToFrames(int milliseconds) {
    return Wrap(static_cast<long long>(milliseconds) * s_nFramesPerSecond / 1000);
}

int Timecode::GetSamples() const {
    // One local copy serves the test and the division, since another thread could change the
    // atomic between two reads.
    const int perSample = s_nFramesPerSample;
    return perSample ? m_nFrames / perSample : 0;
}

void Timecode::SetSamples(int samples) {
    m_nFrames = Wrap(static_cast<long long>(samples) * s_nFramesPerSample);
}

LONGLONG Timecode::ToReferenceTime(int offset) const {
    double perSecond = s_nFramesPerSample * s_dVideoRate;
    LONGLONG extra = static_cast<LONGLONG>(offset) * 20000;
    // Written as a negation so that a NaN rate also ends here instead of reaching the division.
    if (!(perSecond > 0))
        return extra;
    return static_cast<LONGLONG>(m_nFrames * 10000000.0 / perSecond) + extra;
}

Timecode& Timecode::FromReferenceTime(LONGLONG time) {
    // With 2 frames per sample at 14.985, frame 1 converts to 333667 units. Converted back without
    // the addition that is just under 1 and would be cut to 0; with it, about 1.03 gives 1.
    double frames =
        (static_cast<double>(time) + 10000) * s_dVideoRate * s_nFramesPerSample * 0.0000001;
    // Casting a double outside the int range is undefined, so it is held at the ends first; NaN
    // ends up as INT_MIN.
    if (!(frames > INT_MIN && frames < INT_MAX))
        frames = frames > 0 ? INT_MAX : INT_MIN;
    m_nFrames = static_cast<int>(frames);
    return *this;
}

void Timecode::FormatWith(CString& out, const char* format) const {
    // Widened before negating, because the magnitude of INT_MIN does not fit in an int.
    long long magnitude = m_nFrames < 0 ? -static_cast<long long>(m_nFrames) : m_nFrames;
    long long fps = Fps();
    out.Format(format, static_cast<int>(magnitude / (fps * 3600)),
               static_cast<int>(magnitude / (fps * 60) % 60),
               static_cast<int>(magnitude / fps % 60), static_cast<int>(magnitude % fps));
    if (m_nFrames < 0)
        out = "-" + out;
}

void Timecode::Format(CString& out) const { FormatWith(out, "%02d:%02d:%02d.%02d"); }
void Timecode::FormatShort(CString& out) const { FormatWith(out, "%01d:%02d:%02d.%02d"); }

void Timecode::FormatCompact(CString& out) const {
    Timecode magnitude(m_nFrames < 0 ? Wrap(-static_cast<long long>(m_nFrames)) : m_nFrames);
    CString text;
    // Negating INT_MIN wraps to INT_MIN again, so the text already carries a "-", which is dropped
    // here and put back at the end.
    if (m_nFrames == INT_MIN) {
        FormatShort(text);
        text = text.Mid(1);
    } else {
        magnitude.FormatShort(text);
    }
    int cut = 0;
    // The '.' stops the cut: "0:00:05.10" becomes "5.10", and zero becomes ".00".
    while (cut < text.GetLength() && (text[cut] == '0' || text[cut] == ':'))
        cut++;
    out = text.Mid(cut);
    if (m_nFrames < 0)
        out = "-" + out;
}

CString Timecode::Format() const {
    CString text;
    Format(text);
    return text;
}

CString Timecode::FormatShort() const {
    CString text;
    FormatShort(text);
    return text;
}

CString Timecode::FormatCompact() const {
    CString text;
    FormatCompact(text);
    return text;
}

void Timecode::Wait() const {
    DWORD duration = static_cast<DWORD>(GetMilliseconds() > 0 ? GetMilliseconds() : 0);
    DWORD start = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps around to 0.
    while (timeGetTime() - start < duration) {
    }
}

void Timecode::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_nFrames;
    else
        ar >> m_nFrames;
}

void Timecode::SetVideoStandard(int standard) {
    const int fps = standard == 1 ? 25 : 30, perSample = s_nFramesPerSample;
    s_nFramesPerSecond = fps;
    // Keeps rate times frames per sample equal to the new frames per second: PAL with 2 per sample
    // gives 12.5.
    if (perSample > 0)
        s_dVideoRate = static_cast<double>(fps) / perSample;
}

void Timecode::SetVideoRate(double rate) {
    s_dVideoRate = rate;
    // Rounds to the nearest whole number: 30 / 14.985 + 0.5 is about 2.5, cut to 2. A rate of 0 or
    // less gives 0.
    double quotient = rate > 0 ? s_nFramesPerSecond / rate + 0.5 : 0;
    int n = quotient < INT_MAX ? static_cast<int>(quotient) : INT_MAX;
    if (n == s_nFramesPerSample)
        return;
    if (n == 0) {
        LogMessage("Timecode::SetVideoRate: Invalid video_rate\n");
        return;
    }
    LogMessage("Timecode::SetVideoRate: frames_per_sample = %d\n", n);
    s_nFramesPerSample = n;
}

CArchive& AFXAPI operator<<(CArchive& ar, const Timecode& time) { return ar << time.GetValue(); }

CArchive& AFXAPI operator>>(CArchive& ar, Timecode& time) {
    int frames = 0;
    ar >> frames;
    time = Timecode(frames);
    return ar;
}
