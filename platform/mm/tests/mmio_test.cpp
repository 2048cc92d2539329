// mmio over RIFF files: reading a WAVE file the way the wave-file reader does, reads through the
// buffer anywhere in a file, writing one with chunk creation and ascent (checked by ffprobe), memory
// files, share modes, damaged sizes, handles used after their close and one handle used by two
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "mmsystem.h"

namespace {

using kavlo::test::MakeWave;
using kavlo::test::TonePcm;

class Mmio : public ::testing::Test {
protected:
    std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/" + name), bytes));
        return "C:\\" + name;
    }
    kavlo::test::TempRoot root_;
};

TEST_F(Mmio, ReadsAWaveFileChunkByChunk) {
    const std::vector<uint8_t> pcm = TonePcm(2, 16, 70000);
    std::string name = Put("tone.wav", MakeWave(2, 22050, 16, pcm));
    HMMIO h = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);

    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.ckid, FOURCC_RIFF);
    EXPECT_EQ(riff.dwDataOffset, 8u);

    // The data chunk is found past the format chunk; the format read after coming back.
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    EXPECT_EQ(data.cksize, pcm.size());
    EXPECT_EQ(data.dwDataOffset, 44u);
    ASSERT_EQ(mmioSetBuffer(h, nullptr, 65536, 0), MMSYSERR_NOERROR);
    std::vector<uint8_t> got(pcm.size());
    EXPECT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(got.data()), LONG(got.size())), LONG(got.size()));
    EXPECT_EQ(got, pcm);
    EXPECT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(got.data()), 10), 0);

    EXPECT_EQ(mmioSeek(h, riff.dwDataOffset + 4, SEEK_SET), 12);
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    PCMWAVEFORMAT wf{};
    ASSERT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(&wf), sizeof wf), LONG(sizeof wf));
    EXPECT_EQ(wf.wf.nChannels, 2);
    EXPECT_EQ(wf.wf.nSamplesPerSec, 22050u);
    EXPECT_EQ(wf.wBitsPerSample, 16);
    ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 36);

    // A chunk that is not there.
    MMCKINFO missing{};
    missing.ckid = mmioFOURCC('c', 'u', 'e', ' ');
    EXPECT_EQ(mmioDescend(h, &missing, &riff, MMIO_FINDCHUNK), MMRESULT(MMIOERR_CHUNKNOTFOUND));
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioClose(h, 0), MMRESULT(MMSYSERR_INVALHANDLE));
}

TEST_F(Mmio, WritesAWaveFileThatOtherProgramsRead) {
    std::string name = "C:\\made.wav";
    HMMIO h = mmioOpenA(name.data(), nullptr, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), MMSYSERR_NOERROR);
    PCMWAVEFORMAT wf{{WAVE_FORMAT_PCM, 1, 11025, 11025, 1}, 8};
    ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(&wf), sizeof wf), LONG(sizeof wf));
    ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioCreateChunk(h, &data, 0), MMSYSERR_NOERROR);
    const std::vector<uint8_t> pcm = TonePcm(1, 8, 11025);  // odd: the chunk gets a pad byte
    ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(pcm.data()), LONG(pcm.size())), LONG(pcm.size()));
    ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

    const std::string path = root_.Linux("drive_c/made.wav");
    EXPECT_EQ(kavlo::test::ReadBytes(path), MakeWave(1, 11025, 8, pcm));
    auto probe = kavlo::test::ProbeStream(path, "a:0");
    EXPECT_EQ(probe["error"], "");
    EXPECT_EQ(probe["codec_name"], "pcm_u8");
    EXPECT_EQ(probe["sample_rate"], "11025");
    EXPECT_EQ(probe["channels"], "1");
    EXPECT_EQ(probe["duration_ts"], "11025");
}

// Reads through the layer's buffer (the default one of MMIO_ALLOCBUF, one set by mmioSetBuffer) and
// straight from the file give the file's bytes wherever they start and however many they ask for:
// runs in order, seeks back and forward, reads larger than the buffer, at and past the end.
TEST_F(Mmio, BufferedReadsGiveTheFilesBytesAnywhere) {
    std::vector<uint8_t> bytes(3 * MMIO_DEFAULTBUFFER + 1234);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 8));
    std::string name = Put("bytes.bin", bytes);
    const LONG size = LONG(bytes.size());
    std::mt19937 rng(96);
    for (LONG buffer : {-1, 0, 100, 4096}) {  // -1: the default buffer, 0: none
        SCOPED_TRACE(buffer);
        HMMIO h = mmioOpenA(name.data(), nullptr, MMIO_READ | (buffer == -1 ? MMIO_ALLOCBUF : 0));
        ASSERT_NE(h, nullptr);
        if (buffer >= 0)
            ASSERT_EQ(mmioSetBuffer(h, nullptr, buffer, 0), MMSYSERR_NOERROR);
        LONG at = 0;
        for (int i = 0; i < 400; ++i) {
            if (i % 3 == 0)
                at = LONG(rng() % uint32_t(size + 50));  // past the end now and then
            const LONG want = LONG(i % 7 == 0 ? rng() % 20000 : rng() % 300);
            const LONG set = mmioSeek(h, at, SEEK_SET);
            ASSERT_EQ(set, at);
            std::vector<uint8_t> got(size_t(want) + 1, 0xEE);
            const LONG read = mmioRead(h, reinterpret_cast<HPSTR>(got.data()), want);
            const LONG expected = std::max<LONG>(0, std::min<LONG>(want, size - at));
            ASSERT_EQ(read, expected) << "at " << at << " want " << want;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + read, bytes.begin() + std::min<LONG>(at, size))) << "at " << at;
            EXPECT_EQ(got[size_t(read)], 0xEE);
            ASSERT_EQ(mmioSeek(h, 0, SEEK_CUR), at + read);
            at += read;
        }
        mmioClose(h, 0);
    }
}

TEST_F(Mmio, MemoryFilesAndShareModes) {
    std::vector<uint8_t> bytes = MakeWave(1, 8000, 8, TonePcm(1, 8, 100));
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = reinterpret_cast<HPSTR>(bytes.data());
    info.cchBuffer = LONG(bytes.size());
    HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
    EXPECT_EQ(mmioWrite(h, "x", 1), -1);  // opened for reading
    EXPECT_EQ(mmioSeek(h, LONG(bytes.size()) + 1, SEEK_SET), -1);
    mmioClose(h, 0);

    std::string name = Put("shared.wav", bytes);
    HMMIO reader = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYWRITE);
    ASSERT_NE(reader, nullptr);
    MMIOINFO err{};
    EXPECT_EQ(mmioOpenA(name.data(), &err, MMIO_WRITE), nullptr);
    EXPECT_EQ(err.wErrorRet, UINT(MMIOERR_CANNOTOPEN));
    HMMIO second = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYNONE);
    EXPECT_NE(second, nullptr);
    mmioClose(second, 0);
    mmioClose(reader, 0);
    EXPECT_EQ(mmioOpenA(const_cast<char*>("C:\\nothing.wav"), &err, MMIO_READ), nullptr);
    EXPECT_EQ(err.wErrorRet, UINT(MMIOERR_FILENOTFOUND));
}

TEST_F(Mmio, DamagedSizesAreRefusedBeforeAnythingIsRead) {
    const std::vector<uint8_t> good = MakeWave(1, 8000, 16, TonePcm(1, 16, 50));
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        MMRESULT riff, data;
    };
    const Case cases[] = {
        {"the RIFF claims more than the file", patched(4, 0x7FFFFFF0), MMIOERR_INVALIDFILE, 0},
        {"a RIFF too small for its type", patched(4, 2), MMIOERR_INVALIDFILE, 0},
        {"the data chunk claims more than the RIFF", patched(40, 1000), 0, MMIOERR_INVALIDFILE},
        {"the format chunk runs over the data", patched(16, 0xFFFFFFF0), 0, MMIOERR_INVALIDFILE},
        {"cut inside a chunk header", std::vector<uint8_t>(good.begin(), good.begin() + 5), MMIOERR_CHUNKNOTFOUND, 0},
        {"nothing at all", {}, MMIOERR_CHUNKNOTFOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.bytes;
        bytes.reserve(1);  // a memory file needs its buffer, even an empty one
        MMIOINFO info{};
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = reinterpret_cast<HPSTR>(bytes.data());
        info.cchBuffer = LONG(bytes.size());
        HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
        ASSERT_NE(h, nullptr);
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), c.riff);
        if (c.riff == 0) {
            MMCKINFO data{};
            data.ckid = mmioFOURCC('d', 'a', 't', 'a');
            EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), c.data);
        }
        mmioClose(h, 0);
    }
}

// Bytes numbered by their offset: four-byte little-endian counts 0, 1, 2 ... so that any stretch
// read shows where it came from.
std::vector<uint8_t> Numbered(size_t words) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < words; i++)
        kavlo::test::PutLe(bytes, uint32_t(i), 4);
    return bytes;
}

// A closed handle is refused by every call, also when files opened since took the place in memory
// its file had, and never reaches those files.
TEST_F(Mmio, AHandleUsedAfterItsCloseIsRefusedWhateverOpenedSince) {
    const std::vector<uint8_t> bytes = Numbered(1000);
    std::string name = Put("numbers.bin", bytes);
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        HMMIO old = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
        ASSERT_NE(old, nullptr);
        ASSERT_EQ(mmioClose(old, 0), MMSYSERR_NOERROR);
        HMMIO now = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, old);
        ASSERT_EQ(mmioSeek(now, 400, SEEK_SET), 400);

        char got[8] = {};
        MMCKINFO chunk{};
        EXPECT_EQ(mmioRead(old, got, sizeof got), -1);
        EXPECT_EQ(mmioSeek(old, 0, SEEK_SET), -1);
        EXPECT_EQ(mmioWrite(old, got, sizeof got), -1);
        EXPECT_EQ(mmioSetBuffer(old, nullptr, 0, 0), MMRESULT(MMSYSERR_INVALHANDLE));
        EXPECT_EQ(mmioDescend(old, &chunk, nullptr, 0), MMRESULT(MMSYSERR_INVALHANDLE));
        EXPECT_EQ(mmioAscend(old, &chunk, 0), MMRESULT(MMSYSERR_INVALHANDLE));
        EXPECT_EQ(mmioFlush(old, 0), MMRESULT(MMSYSERR_INVALHANDLE));
        EXPECT_EQ(mmioClose(old, 0), MMRESULT(MMSYSERR_INVALHANDLE));

        // The open file is where it was and reads its own bytes.
        ASSERT_EQ(mmioRead(now, got, sizeof got), LONG(sizeof got));
        EXPECT_EQ(0, std::memcmp(got, bytes.data() + 400, sizeof got));
        EXPECT_EQ(mmioClose(now, 0), MMSYSERR_NOERROR);
    }
}

// One handle read by one thread while another changes its buffer again and again and at last
// closes it: every read gives the bytes where the reader put the file, until the close, after
// which each call fails.
TEST_F(Mmio, OneHandleUsedByTwoThreadsTakesTurnsAndFailsCleanlyOnceClosed) {
    const std::vector<uint8_t> bytes = Numbered(100000);
    std::string name = Put("numbers.bin", bytes);
    HMMIO h = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    std::atomic<int> tries{0};
    std::atomic<bool> closing{false};
    int wrong = 0, failedBeforeTheClose = 0;
    std::thread reader([&] {
        std::mt19937 random(7);
        std::vector<char> got(3000);
        for (;;) {
            const LONG at = LONG(random() % (bytes.size() - got.size()));
            const LONG n = LONG(1 + random() % got.size());
            tries++;
            if (mmioSeek(h, at, SEEK_SET) != at || mmioRead(h, got.data(), n) != n) {
                if (closing.load())
                    return;
                failedBeforeTheClose++;
                continue;
            }
            if (std::memcmp(got.data(), bytes.data() + at, size_t(n)) != 0)
                wrong++;
        }
    });
    // The buffer changes all through at least 2000 of the reader's turns, whatever the machine's load.
    const LONG sizes[] = {0, 4096, 65536, 100, 8192};
    int refused = 0;
    for (int i = 0; i < 4000 || tries.load() < 2000; i++)
        if (mmioSetBuffer(h, nullptr, sizes[i % 5], 0) != MMSYSERR_NOERROR)
            refused++;
    closing = true;
    EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
    reader.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(failedBeforeTheClose, 0);
    char one = 0;
    EXPECT_EQ(mmioRead(h, &one, 1), -1);
}

}  // namespace
