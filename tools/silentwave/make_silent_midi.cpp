// Writes the silence the player lays into the gaps of its MIDI track: a MIDI file without notes.
// Run at build time; the machine root's program folder receives the result.
//   make-silent-midi <output> <milliseconds>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const unsigned long ms = std::strtoul(argv[2], nullptr, 10);
    if (ms == 0 || ms > 0x0FFFFFFF)
        return 2;
    // A tick a millisecond: a quarter note of a second at 1000 ticks.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
    uint8_t delta[4];
    int n = 0;
    unsigned long v = ms;
    delta[n++] = uint8_t(v & 0x7F);
    while (v >>= 7)
        delta[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n)
        track.push_back(delta[--n]);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8, 'M', 'T', 'r', 'k'};
    for (int i = 3; i >= 0; --i)
        file.push_back(uint8_t(track.size() >> (8 * i)));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return out ? 0 : 1;
}
