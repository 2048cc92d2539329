// An AVI file of one RIFF whose writer was cut short (killed, crashed): whether it reads up to its
// last whole chunk, with the platform's reader and with ffmpeg as an independent one. The
// platform's reader must open it and read chunks that fill the file from the movie list on up to a
// chunk that is cut (or the file's end); ffmpeg must read the same bytes, and at most what there is
// of that cut chunk more.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "vfw.h"

namespace kavlo::test {

struct CutAviStream {
    DWORD type = 0;
    std::string bytes;  // every sample, in order
    long chunks = 0;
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

}  // namespace kavlo::test
