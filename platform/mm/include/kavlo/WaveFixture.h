// Small RIFF WAVE files built in code for tests, and a look at files through ffprobe.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace kavlo::test {

inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// PCM samples: a sine of the given period in samples, the same on every channel.
inline std::vector<uint8_t> TonePcm(uint16_t channels, uint16_t bits, uint32_t frames, uint32_t period = 40) {
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        double v = std::sin(2 * 3.14159265358979 * (i % period) / period);
        for (uint16_t c = 0; c < channels; ++c) {
            if (bits == 8)
                pcm.push_back(uint8_t(128 + int(v * 100)));
            else
                PutLe(pcm, uint16_t(int16_t(v * 12000)), 2);
        }
    }
    return pcm;
}

// A whole WAVE file: "fmt " (16 bytes, PCM) and "data" with the samples.
inline std::vector<uint8_t> MakeWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutLe(out, uint32_t(4 + 8 + 16 + 8 + pcm.size() + (pcm.size() & 1)), 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * channels * bits / 8, 4);
    PutLe(out, channels * bits / 8, 2);
    PutLe(out, bits, 2);
    PutTag(out, "data");
    PutLe(out, uint32_t(pcm.size()), 4);
    out.insert(out.end(), pcm.begin(), pcm.end());
    if (pcm.size() & 1)
        out.push_back(0);
    return out;
}

inline bool WriteBytes(const std::string& linuxPath, const std::vector<uint8_t>& bytes) {
    std::ofstream f(linuxPath, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

inline std::vector<uint8_t> ReadBytes(const std::string& linuxPath) {
    std::ifstream f(linuxPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// ffprobe's "key=value" lines for one stream ("v:0", "a:0") of a file; empty when ffprobe failed.
// Frames are counted by decoding (count_frames) so that the index is checked, not trusted.
inline std::map<std::string, std::string> ProbeStream(const std::string& linuxPath, const std::string& stream) {
    std::string cmd = "ffprobe -v error -count_frames -select_streams " + stream +
                      " -show_entries stream=codec_name,codec_tag_string,width,height,r_frame_rate,"
                      "nb_read_frames,sample_rate,channels,bits_per_sample,duration_ts,pix_fmt"
                      " -of default=noprint_wrappers=1 '" + linuxPath + "' 2>&1";
    std::map<std::string, std::string> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        size_t eq = s.find('=');
        if (eq != std::string::npos)
            out[s.substr(0, eq)] = s.substr(eq + 1);
        else
            out["error"] += s;
    }
    if (pclose(p) != 0)
        out["error"] += " (ffprobe failed)";
    return out;
}

}  // namespace kavlo::test
