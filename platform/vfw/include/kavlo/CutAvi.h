// An AVI file of one RIFF whose writer was cut short (killed, crashed): whether it reads up to its
// last whole chunk, with the platform's reader and with ffmpeg as an independent one. The
// platform's reader must open it and read chunks that fill the file from the movie list on up to a
// chunk that is cut (or the file's end); ffmpeg must read the same bytes, and at most what there is
// of that cut chunk more. And whether its headers state about how long it is, as ffprobe reads
// them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "vfw.h"

namespace kavlo::test {

struct CutAviStream {
    DWORD type = 0;
    std::string bytes;  // every sample, in order
    long chunks = 0;
    double seconds = 0;            // the samples' time
    double secondsPerSample = 0;
};

// The streams of the file as the platform's reader reads them; `covered` counts the bytes of the
// file they account for: everything before the first chunk, and each chunk with its head and pad.
inline ::testing::AssertionResult ReadAvi(const std::string& windowsName, std::vector<CutAviStream>* streams,
                                          uint64_t* covered) {
    PAVIFILE file = nullptr;
    if (HRESULT hr = AVIFileOpenA(&file, windowsName.c_str(), OF_READ, nullptr))
        return ::testing::AssertionFailure() << "the file does not open: " << std::hex << hr;
    *covered = 0;
    for (LONG n = 0;; n++) {
        PAVISTREAM stream = nullptr;
        if (AVIFileGetStream(file, &stream, 0, n) != AVIERR_OK)
            break;
        CutAviStream s;
        AVISTREAMINFOA info{};
        AVIStreamInfoA(stream, &info, sizeof info);
        s.type = info.fccType;
        s.secondsPerSample = info.dwRate ? double(info.dwScale) / info.dwRate : 0;
        s.seconds = AVIStreamLength(stream) * s.secondsPerSample;
        const LONG end = AVIStreamStart(stream) + AVIStreamLength(stream);
        std::vector<char> bytes;
        for (LONG at = AVIStreamStart(stream); at < end;) {
            // A read of the samples that are handy is one chunk's.
            LONG size = 0, got = 0;
            if (AVIStreamRead(stream, at, AVISTREAMREAD_CONVENIENT, nullptr, 0, &size, nullptr) != AVIERR_OK)
                return ::testing::AssertionFailure() << "stream " << n << " sample " << at << " has no size";
            bytes.resize(size_t(size));
            if (AVIStreamRead(stream, at, AVISTREAMREAD_CONVENIENT, bytes.data(), size, nullptr, &got) != AVIERR_OK ||
                got <= 0)
                return ::testing::AssertionFailure() << "stream " << n << " sample " << at << " does not read";
            s.bytes.append(bytes.begin(), bytes.end());
            s.chunks++;
            *covered += 8 + uint64_t(size) + (size & 1);
            at += got;
        }
        AVIStreamRelease(stream);
        streams->push_back(std::move(s));
    }
    AVIFileRelease(file);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ReadsUpToItsLastWholeChunk(const std::string& windowsName,
                                                              const std::string& linuxPath,
                                                              std::vector<CutAviStream>* out = nullptr) {
    std::vector<CutAviStream> streams;
    uint64_t covered = 0;
    if (auto read = ReadAvi(windowsName, &streams, &covered); !read)
        return read;
    // The chunks read fill the movie list from its start: what follows them is a cut chunk.
    std::vector<char> bytes;
    if (FILE* in = std::fopen(linuxPath.c_str(), "rb")) {
        std::fseek(in, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(in)));
        std::fseek(in, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 8192));
    const size_t movi = head.find("movi");
    if (movi == std::string::npos)
        return ::testing::AssertionFailure() << "no movie list in the headers";
    covered += movi + 4;
    if (covered > bytes.size())
        return ::testing::AssertionFailure() << "more was read than the file holds";
    // A stream's chunk ("00dc", "01wb") that is whole was missed; the index of a file finished
    // before the kill may follow.
    const uint64_t left = bytes.size() - covered;
    if (left >= 8) {
        const char* at = bytes.data() + covered;
        uint32_t size = 0;
        std::memcpy(&size, at + 4, 4);
        const bool data = at[0] >= '0' && at[0] <= '9' && at[1] >= '0' && at[1] <= '9';
        if (data && 8 + uint64_t(size) <= left)
            return ::testing::AssertionFailure() << "a whole chunk of " << size << " bytes at " << covered
                                                 << " was not read";
        if (!data && std::string(at, 4) != "idx1")
            return ::testing::AssertionFailure() << "the chunks read end at " << covered << " before "
                                                 << std::string(at, 4);
    }
    for (size_t n = 0; n < streams.size(); n++) {
        const std::string copied = CommandOutput("ffmpeg -v quiet -i '" + linuxPath + "' -map 0:" + std::to_string(n) +
                                                 " -c copy -f data -");
        const std::string& own = streams[n].bytes;
        if (copied.size() < own.size() || copied.compare(0, own.size(), own) != 0)
            return ::testing::AssertionFailure() << "stream " << n << ": ffmpeg reads " << copied.size()
                                                 << " bytes, not the " << own.size() << " read here";
        if (copied.size() - own.size() > left)
            return ::testing::AssertionFailure() << "stream " << n << ": ffmpeg reads " << copied.size() - own.size()
                                                 << " bytes more, of the " << left << " of a cut chunk";
    }
    if (out)
        *out = std::move(streams);
    return ::testing::AssertionSuccess();
}

// What ffprobe takes from the headers of the file, read as `streams` (ReadAvi), for its length:
// the first picture stream's frame count and duration, and the file's duration (which ffprobe
// takes from the pictures: it gives sound in AVI files no duration of its own). Each is at most
// `within` seconds less than the whole pictures in the file, and never more than what the file
// holds; a length the headers do not state counts as 0.
inline ::testing::AssertionResult StatesItsLength(const std::string& linuxPath,
                                                   const std::vector<CutAviStream>& streams, double within = 1) {
    const auto pictures = std::find_if(streams.begin(), streams.end(),
                                       [](const CutAviStream& s) { return s.type == streamtypeVIDEO; });
    if (pictures == streams.end())
        return ::testing::AssertionFailure() << "no picture stream";
    double held = 0;
    for (const CutAviStream& s : streams)
        held = std::max(held, s.seconds);
    std::istringstream probed(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                            "stream=nb_frames,duration:format=duration -of flat '" +
                                            linuxPath + "' 2>&1"));
    double frames = 0, duration = 0, fileDuration = 0;
    std::string all, line;
    while (std::getline(probed, line)) {
        all += line + "\n";
        const size_t eq = line.find('=');
        if (eq == std::string::npos || line.size() < eq + 3)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 2, line.size() - eq - 3);
        const double v = value == "N/A" ? 0 : std::atof(value.c_str());
        if (key == "streams.stream.0.nb_frames")
            frames = v;
        else if (key == "streams.stream.0.duration")
            duration = v;
        else if (key == "format.duration")
            fileDuration = v;
    }
    const double slack = 0.0015;  // ffprobe rounds
    if (frames > pictures->chunks || frames < pictures->chunks - within / pictures->secondsPerSample - slack)
        return ::testing::AssertionFailure() << "the pictures are " << frames << " frames long, of "
                                             << pictures->chunks << " in the file:\n" << all;
    if (duration > pictures->seconds + slack || duration < pictures->seconds - within - slack)
        return ::testing::AssertionFailure() << "the pictures last " << duration << " s, of "
                                             << pictures->seconds << " s in the file:\n" << all;
    if (fileDuration > held + slack || fileDuration < pictures->seconds - within - slack)
        return ::testing::AssertionFailure() << "the file lasts " << fileDuration << " s, of " << held
                                             << " s it holds (" << pictures->seconds << " s of pictures):\n"
                                             << all;
    return ::testing::AssertionSuccess();
}

}  // namespace kavlo::test
