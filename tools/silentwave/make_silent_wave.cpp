// Writes the silence the player lays into the gaps of its sound tracks: a PCM wave file of zero
// samples. Run at build time; the machine root's program folder receives the result.
//   make-silent-wave <output> <samples per second> <channels> <bits> <milliseconds>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

bool Number(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    *value = std::strtol(text, &end, 10);
    return end && *end == '\0' && *value >= low && *value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    long rate = 0, channels = 0, bits = 0, ms = 0;
    if (argc != 6 || !Number(argv[2], 1, 192000, &rate) || !Number(argv[3], 1, 8, &channels) ||
        !Number(argv[4], 8, 16, &bits) || (bits != 8 && bits != 16) || !Number(argv[5], 1, 60000, &ms)) {
        std::fprintf(stderr, "usage: make-silent-wave <output> <rate> <channels> <8|16> <milliseconds>\n");
        return 2;
    }
    const uint32_t align = uint32_t(channels * bits / 8);
    const uint32_t frames = uint32_t(rate * ms / 1000);
    const uint32_t data = frames * align;
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 36 + data);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, uint32_t(channels));
    Put32(out, uint32_t(rate));
    Put32(out, uint32_t(rate) * align);
    Put16(out, align);
    Put16(out, uint32_t(bits));
    PutTag(out, "data");
    Put32(out, data);
    // Silence: 0 for signed 16-bit samples, the middle value 128 for unsigned 8-bit ones.
    out.insert(out.end(), data, bits == 8 ? uint8_t(128) : uint8_t(0));

    const std::string path = argv[1];
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!file) {
            std::fprintf(stderr, "make-silent-wave: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make-silent-wave: cannot replace %s\n", path.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
