// The editor's time value: a signed count of video frames. The rate is class-wide: frames per
// second follow the video standard (25 for PAL, 30 otherwise), and the preview copies the editor
// captures and plays are described by frames per sample and their sample rate.
#pragma once
#include <afx.h>

#include <atomic>

class Timecode {
public:
    Timecode() : m_nFrames(0) {}
    Timecode(int frames) : m_nFrames(frames) {}
    Timecode(int hours, int minutes, int seconds, int frames)
        : m_nFrames(ToFrames(hours, minutes, seconds, frames)) {}
    Timecode(int minutes, int seconds, int frames)
        : m_nFrames(ToFrames(0, minutes, seconds, frames)) {}
    Timecode(int seconds, int frames) : m_nFrames(ToFrames(0, 0, seconds, frames)) {}
    explicit Timecode(const char* text) : m_nFrames(0) { Parse(text); }

    // frames + (seconds + 60 minutes + 3600 hours) x frames per second.
    static int ToFrames(int hours, int minutes, int seconds, int frames);
    // "%d%c%d%c%d%c%d": hours, minutes, seconds and frames separated by any one character; the
    // parts that are missing stay 0.
    void Parse(const char* text);

    operator int() const { return m_nFrames; }
    int GetValue() const { return m_nFrames; }

    Timecode operator+(int frames) const {
        return Timecode(Wrap(static_cast<long long>(m_nFrames) + frames));
    }
    Timecode operator-(int frames) const {
        return Timecode(Wrap(static_cast<long long>(m_nFrames) - frames));
    }
    Timecode operator+(const Timecode& other) const { return *this + other.m_nFrames; }
    Timecode operator-(const Timecode& other) const { return *this - other.m_nFrames; }
    Timecode operator*(int factor) const {
        return Timecode(Wrap(static_cast<long long>(m_nFrames) * factor));
    }
    Timecode operator-() const { return Timecode(Wrap(-static_cast<long long>(m_nFrames))); }
    Timecode& operator+=(int frames) { return *this = *this + frames; }
    Timecode& operator-=(int frames) { return *this = *this - frames; }
    Timecode& operator+=(const Timecode& other) { return *this = *this + other.m_nFrames; }
    Timecode& operator-=(const Timecode& other) { return *this = *this - other.m_nFrames; }

    bool operator<(const Timecode& o) const { return m_nFrames < o.m_nFrames; }
    bool operator>(const Timecode& o) const { return m_nFrames > o.m_nFrames; }
    bool operator<=(const Timecode& o) const { return m_nFrames <= o.m_nFrames; }
    bool operator>=(const Timecode& o) const { return m_nFrames >= o.m_nFrames; }
    bool operator==(const Timecode& o) const { return m_nFrames == o.m_nFrames; }
    bool operator!=(const Timecode& o) const { return m_nFrames != o.m_nFrames; }
    bool operator<(int o) const { return m_nFrames < o; }
    bool operator>(int o) const { return m_nFrames > o; }
    bool operator<=(int o) const { return m_nFrames <= o; }
    bool operator>=(int o) const { return m_nFrames >= o; }
    bool operator==(int o) const { return m_nFrames == o; }
    bool operator!=(int o) const { return m_nFrames != o; }

    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;
    int GetTotalSeconds() const;
    int GetFrames() const;
    void Split(int& hours, int& minutes, int& seconds, int& frames) const;

    // Each setter keeps the other three fields.
    void SetHours(int hours);      // above 99: 0
    void SetMinutes(int minutes);  // above 59: 0
    void SetSeconds(int seconds);  // above 59: 0
    void SetFrames(int frames);    // above the last frame of a second: the last frame

    int GetMilliseconds() const;
    void SetMilliseconds(int milliseconds);
    static int FramesToMilliseconds(int frames);
    static int MillisecondsToFrames(int milliseconds);
    int GetSamples() const;
    void SetSamples(int samples);
    // 100-nanosecond units; offset adds steps of 2 ms.
    LONGLONG ToReferenceTime(int offset) const;
    // From 100-nanosecond units; 1 ms is added first so that a converted time comes back to the
    // same frame despite truncation.
    Timecode& FromReferenceTime(LONGLONG time);

    // "HH:MM:SS.FF", "H:MM:SS.FF", and the short form without leading zeros and colons; negative
    // values get a "-" in front of the form of their magnitude.
    void Format(CString& out) const;
    void FormatShort(CString& out) const;
    void FormatCompact(CString& out) const;
    CString Format() const;
    CString FormatShort() const;
    CString FormatCompact() const;

    // Busy-waits for the duration of the value on the system millisecond clock.
    void Wait() const;

    void Serialize(CArchive& ar);

    static int GetFramesPerSecond() { return s_nFramesPerSecond; }
    static void SetFramesPerSecond(int fps) { s_nFramesPerSecond = fps; }
    static int GetFramesPerSample() { return s_nFramesPerSample; }
    static void SetFramesPerSample(int n) { s_nFramesPerSample = n; }
    static double GetVideoRate() { return s_dVideoRate; }
    // 1 is PAL (25 frames per second); anything else 30.
    static void SetVideoStandard(int standard);
    static void SetVideoRate(double rate);

private:
    static int Wrap(long long value) { return static_cast<int>(static_cast<unsigned int>(value)); }
    static int Fps() {
        const int fps = s_nFramesPerSecond;
        return fps > 0 ? fps : 1;
    }
    void FormatWith(CString& out, const char* format) const;

    int m_nFrames;

    // Set on the user interface thread while the media graph's streaming threads turn their
    // stream times into frames.
    static std::atomic<int> s_nFramesPerSecond;
    static std::atomic<int> s_nFramesPerSample;
    static std::atomic<double> s_dVideoRate;
};

CArchive& AFXAPI operator<<(CArchive& ar, const Timecode& time);
CArchive& AFXAPI operator>>(CArchive& ar, Timecode& time);
