#include "devices/Box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "plat/Clock.h"

namespace devices {
namespace {

constexpr uint8_t kStrobe = 0x02, kInit = 0x04, kFrame = 0x08, kInput = 0x20;

constexpr uint32_t kEndMark = 0x800000;
constexpr char kImageTag[] = "KAVLO 400 PLACEHOLDER RBF ";

bool IsStreamingImage(int id) { return id >= 5004 && id <= 5006; }
bool IsSamplingImage(int id) { return id == 5002 || id == 5003; }

uint32_t Fnv1a(const uint8_t* bytes, size_t count) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < count; ++i) {
        h ^= bytes[i];
        h *= 0x01000193u;
    }
    return h;
}

// A ramp that goes up and comes down again, so that the picture has no edges.
int Triangle(uint64_t t, int period) {
    const int half = period / 2;
    const int r = static_cast<int>(t % static_cast<uint64_t>(period));
    return r < half ? r : period - r;
}

// Where a line word's graphic comes from: the start of its stored line and the pixel shift. An odd
// offset says the library moved the word into the next memory row past that row's inserted byte.
struct LineSource {
    bool present = false;
    size_t start = 0;
    int shift = 0;
};

LineSource DecodeLine(uint32_t word) {
    LineSource src;
    word &= ~kEndMark;
    if (word == 0 || word == 0x401000)
        return src;  // blank lines
    int row = static_cast<int>((word >> 12) & 0x3FF);
    const int bank = static_cast<int>((word >> 22) & 1);
    int offset = static_cast<int>(word & 0x7FF);
    if (offset & 0x400)
        offset -= 0x800;
    if (offset & 1) {
        --row;
        --offset;
    } else if (bank == 0 && offset < -512) {
        ++row;
    }
    if (row < 0)
        return src;
    src.present = true;
    src.start = static_cast<size_t>(row) * 512 + static_cast<size_t>(bank) * 256;
    src.shift = offset;
    return src;
}

int Signed9(int v) {
    v &= 0x1FF;
    return v >= 256 ? v - 512 : v;
}

// graphic and video mixed around the black level: weight is the graphic's share out of
// 128 x 256 x 255, level the video's level out of 128.
uint8_t Mix(int64_t weight, int level, int graphic, int video, int black) {
    constexpr int64_t kFull = 128 * 256 * 255;
    const int64_t num = weight * (graphic - black) * 128 + (kFull - weight) * level * (video - black);
    const int64_t den = kFull * 128;
    const int64_t r = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    return static_cast<uint8_t>(std::clamp<int64_t>(black + r, 0, 255));
}

}  // namespace

Box::Box(bool hasEcr, PulseLine pulseLine) : hasEcr_(hasEcr), pulseLine_(pulseLine) {
    for (auto& p : frame_)
        p.assign(kFramePlaneSize, 0);
    for (auto& p : fieldList_)
        p.assign(kFieldListPlaneSize, 0);
    serialImage_.reserve(kImageSize);
    lineLuma_.resize(720);
    lineChroma_.resize(720);
}

int Box::ImageIdOf(const uint8_t* bytes, size_t count) {
    const size_t tag = sizeof(kImageTag) - 1;
    if (count != kImageSize || std::memcmp(bytes, kImageTag, tag) != 0)
        return 0;
    uint32_t stored = 0;
    std::memcpy(&stored, bytes + count - 4, 4);
    if (Fnv1a(bytes, count - 4) != stored)
        return 0;
    int id = 0;
    for (size_t i = tag; i < tag + 4; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return 0;
        id = id * 10 + (bytes[i] - '0');
    }
    return id >= 5000 && id <= 5006 && bytes[tag + 4] == ' ' ? id : 0;
}

int Box::FrameHeight() const { return image_ == 5001 || image_ == 5003 ? 572 : 480; }

void Box::TestPicture(uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma) {
    for (int x = 0; x < width; ++x) {
        luma[x] = static_cast<uint8_t>(16 + Triangle(static_cast<uint64_t>(x + line) + 6 * frame, 440));
        chroma[x] = (x & 1) ? static_cast<uint8_t>(48 + Triangle(static_cast<uint64_t>(x) + 4 * frame, 320))
                            : static_cast<uint8_t>(48 + Triangle(static_cast<uint64_t>(line) + 2 * frame, 320));
    }
}

void Box::Configure(int imageId) {
    image_ = imageId;
    receiving_ = false;
    strokeHigh_ = IsStreamingImage(imageId);
    edge_ = true;  // a fresh configuration clocks on every edge
    transfer_ = Transfer::None;
    packetLength_ = 0;
    displayMode_ = 0;
    busyUntilMs_ = 0;
    drivingData_ = false;
    nibbleShown_ = false;
    playing_ = false;
}

uint32_t Box::FieldListWord(size_t index) const {
    if (index >= kFieldListPlaneSize)
        return 0;
    return uint32_t(fieldList_[0][index]) | uint32_t(fieldList_[1][index]) << 8 |
           uint32_t(fieldList_[2][index]) << 16;
}

// The handshake lines are decoded only while the port is not in one of its ECP modes, where the
// port hardware drives them itself.
bool Box::HandshakeDecoding() const {
    if (!hasEcr_)
        return true;
    int mode = ecr_ >> 5;
    return mode == 0 || mode == 1;
}

void Box::Out(uint16_t offset, uint8_t value) {
    if (trace_)
        accesses_.push_back({true, offset, value});
    switch (offset) {
    case 0:
        data_ = value;
        if (receiving_)
            SerialData(value);
        if (control_ & kInput)
            ++dataWritesWhileInput_;
        if (hasEcr_ && (ecr_ >> 5) == 3 && IsConfigured() && transfer_ == Transfer::Write)
            BlockWrite(value);  // the address FIFO carries block bytes
        break;
    case 2:
        WriteControl(value);
        break;
    case 0x400:
        if (!hasEcr_)
            break;
        if ((ecr_ >> 5) == 7) {
            configA_ = value;
        } else if ((ecr_ >> 5) == 3 && IsConfigured()) {
            // The data FIFO carries command packets of four bytes.
            fifoPacket_[fifoPacketLength_++] = value;
            if (fifoPacketLength_ == 4) {
                fifoPacketLength_ = 0;
                if (fifoPacket_[3] != 0)
                    ++badPackets_;
                Execute(fifoPacket_[0], fifoPacket_[1], fifoPacket_[2]);
            }
        }
        break;
    case 0x402:
        if (!hasEcr_)
            break;
        if ((value >> 5) == 3 && faults_.ecrRefusesFifoMode)
            ecr_ = static_cast<uint8_t>((ecr_ & 0xE0) | (value & 0x1C));
        else
            ecr_ = static_cast<uint8_t>(value & 0xFC);
        if ((ecr_ >> 5) != 3)
            fifoPacketLength_ = 0;
        break;
    default:
        break;
    }
}

uint8_t Box::In(uint16_t offset) {
    uint8_t v = 0xFF;
    switch (offset) {
    case 0:
        v = (control_ & kInput) && drivingData_ && !faults_.notBidirectional ? dataOut_ : data_;
        break;
    case 1:
        v = Status();
        break;
    case 2:
        v = control_;
        break;
    case 0x400:
        if (!hasEcr_)
            break;
        if ((ecr_ >> 5) == 7) {
            v = configA_;
        } else if ((ecr_ >> 5) == 3) {
            if (fifoQueued_ > 0)
                --fifoQueued_;
            if (IsConfigured() && (transfer_ == Transfer::ReadBytes || transfer_ == Transfer::ReadNibbles)) {
                size_t size = 0;
                uint8_t* p = Plane(&size);
                v = position_ < size ? p[position_] : 0xFF;
                ++position_;
                ++blockBytes_;
                if (faults_.corruptReads)
                    v ^= 0x5A;
            }
        }
        break;
    case 0x402:
        if (!hasEcr_)
            break;
        {
            bool empty = !faults_.fifoNeverEmpties && ((ecr_ >> 5) != 3 || fifoQueued_ <= 0);
            v = static_cast<uint8_t>((ecr_ & 0xFC) | (empty ? 1 : 0));
        }
        break;
    default:
        break;
    }
    if (trace_)
        accesses_.push_back({false, offset, v});
    return v;
}

void Box::WriteControl(uint8_t value) {
    const uint8_t old = control_;
    control_ = value;
    if ((value & kInit) && !(old & kInit)) {
        // The end of the INIT pulse: the FPGA drops its configuration and waits for a download.
        image_ = 0;
        receiving_ = true;
        serialLines_ = data_;
        serialBits_ = 0;
        serialImage_.clear();
        trailingClocks_ = 0;
        pendingImage_ = 0;
        return;
    }
    if (!IsConfigured() || !HandshakeDecoding())
        return;
    if ((value ^ old) & kInput) {
        if (value & kInput)
            dataWritesWhileInput_ = 0;
        else
            drivingData_ = false;
    }
    if ((old & kFrame) && !(value & kFrame)) {
        packetLength_ = 0;  // a frame opens: whatever transfer ran is over
        transfer_ = Transfer::None;
        nibbleShown_ = false;
        drivingData_ = false;
    } else if (!(old & kFrame) && (value & kFrame)) {
        EndFrame();
    }
    if ((value ^ old) & kStrobe) {
        if (edge_ || !(value & kStrobe))
            Strobe();
    }
}

void Box::SerialData(uint8_t value) {
    const bool rising = (value & 2) && !(serialLines_ & 2);
    serialLines_ = value;
    if (!rising)
        return;
    if (serialBits_ < kImageSize * 8) {
        if (serialBits_ % 8 == 0)
            serialImage_.push_back(0);
        serialImage_.back() = static_cast<uint8_t>(serialImage_.back() | (value & 1) << (serialBits_ % 8));
        ++serialBits_;
        if (serialBits_ == kImageSize * 8) {
            ++downloads_;
            lastDownload_ = faults_.rejectImages ? 0 : ImageIdOf(serialImage_.data(), serialImage_.size());
            pendingImage_ = lastDownload_;
        }
        return;
    }
    // The clocks after the image start the FPGA.
    if (++trailingClocks_ >= 10) {
        receiving_ = false;
        if (pendingImage_)
            Configure(pendingImage_);
    }
}

void Box::Strobe() {
    if (!(control_ & kFrame)) {
        if (packetLength_ < packet_.size())
            packet_[packetLength_] = data_;
        ++packetLength_;
        return;
    }
    switch (transfer_) {
    case Transfer::Write:
        BlockWrite(data_);
        break;
    case Transfer::ReadBytes:
        dataOut_ = NextReadByte();
        drivingData_ = true;
        break;
    case Transfer::ReadNibbles:
        if (events_ % 2 == 0) {
            current_ = NextReadByte();
            nibble_ = current_ >> 4;
        } else {
            nibble_ = current_ & 0x0F;
        }
        nibbleShown_ = true;
        break;
    case Transfer::None:
        ++strayStrobes_;
        break;
    }
    ++events_;
}

void Box::EndFrame() {
    if (packetLength_ >= 3) {
        if (packetLength_ != 4 || packet_[3] != 0)
            ++badPackets_;
        Execute(packet_[0], packet_[1], packet_[2]);
    } else if (packetLength_ > 0) {
        ++badPackets_;
    }
    packetLength_ = 0;
}

void Box::Execute(uint8_t c, uint8_t p1, uint8_t p2) {
    ++packetCounts_[c];
    if (c == 2 || c == 4)
        CatchUp();  // the fields shown so far changed the mixer before this packet did
    if (logPackets_)
        packets_.push_back({c, p1, p2});
    blockBytes_ = 0;
    switch (c) {
    case 1:
        I2cLines(p2);
        break;
    case 2:
        Operation(p2);
        break;
    case 4:
        mixer_[p1 & 0x3F] = static_cast<uint16_t>(((p1 & 0xC0) << 2) | p2);
        break;
    default:
        break;
    }
}

void Box::Operation(uint8_t op) {
    lastOperation_ = op;
    if (IsStreamingImage(image_)) {
        StreamOperation(op);  // the streaming images speak a dialect of their own
        return;
    }
    switch (op) {
    case 0x00:
    case 0x01:
    case 0x0A:
    case 0x0B:
        if (op == 0x0B && !IsSamplingImage(image_))
            return;
        // A grab keeps the busy line up until the frame is stored: the rest of this field and the next.
        if (faults_.busyStuckHigh)
            busyUntilMs_ = std::numeric_limits<uint64_t>::max();
        else if (!faults_.busyNeverRises)
            busyUntilMs_ = plat::Clock::PeekMs() + 2 * FieldPeriodUs() / 1000 + 1;
        transfer_ = Transfer::None;
        if (faults_.busyStuckHigh)
            return;  // a grab that never ends stores nothing
        if (op == 0x0B)
            StoreSamplingThumbnail();
        else if (op == 0x0A)
            StoreSamples();
        else
            StoreGrab(op == 0x01);
        return;
    case 0x04:
        displayMode_ = 0;
        Restart();
        return;
    case 0x84:
    case 0xC4:
        displayMode_ = op == 0x84 ? 1 : 2;
        if (!playing_)
            Restart();
        return;
    case 0x05:
        memory_ = Memory::FieldList;
        return;
    case 0x06:
        memory_ = Memory::Frame;
        return;
    case 0x07:
        transfer_ = Transfer::None;
        return;
    case 0x08:
        mixer_.fill(0);
        return;
    case 0x0C:
        return;
    case 0x0D:
        edge_ = !edge_;
        return;
    case 0x47:
        displayMode_ = 0;
        transfer_ = Transfer::None;
        playing_ = false;
        return;
    default:
        break;
    }
    const int kind = op & 0x0F, plane = op & 0xF0;
    if (plane > 0x20)
        return;
    if (kind == 0x03)
        StartTransfer(Transfer::Write, plane);
    else if (kind == 0x02)
        StartTransfer(Transfer::ReadBytes, plane);
    else if (kind == 0x09)
        StartTransfer(Transfer::ReadNibbles, plane);
}

void Box::StartTransfer(Transfer kind, int planeCode) {
    if (kind == Transfer::Write && memory_ == Memory::FieldList)
        playing_ = false;  // a list being rewritten is not played
    transfer_ = kind;
    plane_ = planeCode >> 4;
    position_ = 0;
    events_ = 0;
    nibbleShown_ = false;
    drivingData_ = false;
}

uint8_t* Box::Plane(size_t* size) {
    if (memory_ == Memory::Frame) {
        *size = kFramePlaneSize;
        return frame_[plane_].data();
    }
    *size = kFieldListPlaneSize;
    return fieldList_[plane_].data();
}

void Box::BlockWrite(uint8_t value) {
    size_t size = 0;
    uint8_t* p = Plane(&size);
    if (position_ < size)
        p[position_] = value;
    ++position_;
    ++blockBytes_;
}

uint8_t Box::NextReadByte() {
    size_t size = 0;
    uint8_t* p = Plane(&size);
    uint8_t v = position_ < size ? p[position_] : 0xFF;
    ++position_;
    ++blockBytes_;
    // The handshake as the box sees it: strobe style, nibbles, and data writes during the read.
    unsigned mode = (edge_ ? 1u : 0u) | (transfer_ == Transfer::ReadNibbles ? 2u : 0u) |
                    (dataWritesWhileInput_ ? 4u : 0u);
    if (faults_.corruptReads || ((faults_.failingHandshakes >> mode) & 1u))
        v ^= 0x5A;
    return v;
}

uint32_t Box::FieldPeriodUs() const {
    if (fieldPeriodUs_)
        return fieldPeriodUs_;
    return (image_ == 5001 || image_ == 5003) ? 20000 : 16683;
}

bool Box::PulseHigh() const { return ((plat::Clock::PeekMs() * 1000 / FieldPeriodUs()) & 1) != 0; }

void Box::StreamOperation(uint8_t op) {
    streamStandard_ = op & 0x10;
    switch (op & 0x0F) {
    case 0x04:
    case 0x0E:
        ++streamRestarts_;
        strokeHigh_ = faults_.strokeStuck;
        break;
    case 0x09:
    case 0x06:
        streamVariant_ = op & 0x0F;
        break;
    default:
        break;
    }
}

void Box::InputLine(uint64_t frame, int line, int width) {
    if (input_)
        input_(frame, line, width, lineLuma_.data(), lineChroma_.data());
    else
        TestPicture(frame, line, width, lineLuma_.data(), lineChroma_.data());
}

// A stored line crosses memory rows of 512 bytes; the first byte of every row it runs into is not
// shown, so the box puts a 0 there and goes on after it.
void Box::StoreLine(size_t address, int width) {
    size_t out = address;
    for (int p = 0; p < width && out < kFramePlaneSize; ++p) {
        if (p > 0 && out % kRowBytes == 0) {
            frame_[0][out] = 0;
            frame_[1][out] = 0;
            if (++out >= kFramePlaneSize)
                break;
        }
        frame_[0][out] = lineLuma_[static_cast<size_t>(p)];
        frame_[1][out] = lineChroma_[static_cast<size_t>(p)];
        ++out;
    }
}

// The grab stores each input line where the loaded list's first two fields show it, so that a
// grab and the still list that shows it always agree. A memory line that two output lines share
// (line doubling, thumbnails) keeps the first line that reached it.
void Box::StoreGrab(bool thumbnail) {
    const uint64_t frame = plat::Clock::PeekMs() * 1000 / (2 * uint64_t(FieldPeriodUs()));
    grabbedFrame_ = frame;
    ++grabs_;
    const int width = thumbnail ? 180 : 720;
    std::vector<bool> written(2 * kFrameRows, false);
    size_t field = 0;
    for (int parity = 0; parity < 2; ++parity) {
        size_t w = field;
        while (w < kFieldListPlaneSize && !(FieldListWord(w) & kEndMark))
            ++w;
        w += 2;  // the marked shell word and the dummy after it
        for (int n = 0; w < kFieldListPlaneSize; ++n, ++w) {
            const uint32_t word = FieldListWord(w);
            const uint32_t line = word & ~kEndMark;
            if (line != 0 && line != 0x401000) {
                const size_t row = (line >> 12) & 0x3FF, bank = (line >> 22) & 1;
                if (!written[row * 2 + bank]) {
                    written[row * 2 + bank] = true;
                    const int output = parity + 2 * n;
                    if (thumbnail) {
                        InputLine(frame, 4 * (output / 4), 720);
                        for (int x = 0; x < 180; ++x) {
                            lineLuma_[size_t(x)] = lineLuma_[size_t(4 * x)];
                            lineChroma_[size_t(x)] = lineChroma_[size_t(4 * (x & ~1) + (x & 1))];
                        }
                    } else {
                        InputLine(frame, output, 720);
                    }
                    StoreLine(row * kRowBytes + bank * 256, width);
                }
            }
            if (word & kEndMark) {
                ++w;
                break;
            }
        }
        if (w >= kFieldListPlaneSize)
            break;
        field = FieldListWord(w) & 0xFFFF;  // the first link
    }
}

// The sampling image keeps its thumbnail as plain lines of 180 bytes from the start of memory.
void Box::StoreSamplingThumbnail() {
    const uint64_t frame = plat::Clock::PeekMs() * 1000 / (2 * uint64_t(FieldPeriodUs()));
    grabbedFrame_ = frame;
    ++grabs_;
    const int lines = FrameHeight() / 4;
    for (int l = 0; l < lines; ++l) {
        InputLine(frame, 4 * l, 720);
        for (int x = 0; x < 180; ++x) {
            frame_[0][size_t(l) * 180 + size_t(x)] = lineLuma_[size_t(4 * x)];
            frame_[1][size_t(l) * 180 + size_t(x)] = lineChroma_[size_t(4 * (x & ~1) + (x & 1))];
        }
    }
}

// ---- field-list playback ------------------------------------------------------------------------------

uint64_t Box::FieldNow() const { return plat::Clock::PeekMs() * 1000 / FieldPeriodUs(); }

uint64_t Box::FrameNow() const { return plat::Clock::PeekMs() * 1000 / (2 * uint64_t(FieldPeriodUs())); }

// Reads the field at start: its shell (register words up to the marked one, and one dummy after
// it), its line words up to the marked one, and the two links. A list that does not parse stops.
bool Box::EnterField(uint32_t start) {
    constexpr uint32_t kMaxShell = 64 + 4, kMaxLines = 1024;
    uint32_t w = start;
    for (;;) {
        if (w >= kFieldListPlaneSize || w - start >= kMaxShell)
            return false;
        if (FieldListWord(w++) & kEndMark)
            break;
    }
    const uint32_t shellEnd = ++w;
    for (;;) {
        if (w >= kFieldListPlaneSize || w - shellEnd >= kMaxLines)
            return false;
        if (FieldListWord(w++) & kEndMark)
            break;
    }
    if (w + 2 > kFieldListPlaneSize)
        return false;
    ApplyShell(start, shellEnd);
    playField_ = start;
    playLines_ = shellEnd;
    playLineCount_ = w - shellEnd;
    playLinks_[0] = FieldListWord(w) & 0xFFFF;
    playLinks_[1] = FieldListWord(w + 1) & 0xFFFF;
    return true;
}

void Box::ApplyShell(uint32_t start, uint32_t end) {
    for (uint32_t w = start; w < end; ++w) {
        const uint32_t word = FieldListWord(w);
        const int reg = static_cast<int>((word >> 8) & 63);
        mixer_[static_cast<size_t>(reg)] = static_cast<uint16_t>(((word >> 6) & 0x300) | (word & 0xFF));
    }
}

void Box::Restart() {
    playing_ = EnterField(0);
    playTick_ = FieldNow();
    fieldsPlayed_ = 0;
}

void Box::CatchUp() {
    if (!playing_)
        return;
    const uint64_t now = FieldNow();
    if (now <= playTick_)
        return;
    uint64_t steps = now - playTick_;
    playTick_ = now;
    auto step = [this]() {
        if (!EnterField(playLinks_[displayMode_ == 2 ? 1 : 0])) {
            playing_ = false;
            return false;
        }
        ++fieldsPlayed_;
        return true;
    };
    uint64_t done = 0;
    while (done < steps) {
        if (!step())
            return;
        ++done;
        if (done == 1024 && steps - done > 1024) {
            // A long gap: the walk is in a loop by now; play only what is left of whole turns.
            const uint32_t mark = playField_;
            uint64_t length = 0;
            do {
                if (!step())
                    return;
                ++length;
                ++done;
            } while (playField_ != mark && length < 1024);
            if (playField_ == mark) {
                const uint64_t left = (steps - done) % length;
                fieldsPlayed_ += steps - done - left;
                done = steps - left;
            }
        }
    }
}

bool Box::Playing() {
    CatchUp();
    return playing_;
}

uint32_t Box::CurrentField() {
    CatchUp();
    return playField_;
}

uint64_t Box::FieldsPlayed() {
    CatchUp();
    return fieldsPlayed_;
}

uint16_t Box::CurrentMixerRegister(int reg) {
    CatchUp();
    return mixer_[reg & 63];
}

// ---- output ------------------------------------------------------------------------------------------

void Box::OutputLine(int line, uint8_t* luma, uint8_t* chroma) {
    CatchUp();
    MixPixels(line, nullptr, 720, luma, chroma);
}

void Box::MixPixels(int line, const int* columns, int count, uint8_t* luma, uint8_t* chroma) {
    InputLine(FrameNow(), line, 720);
    const auto& m = mixer_;
    const bool present = (m[17] >> 7) & 1;
    LineSource src;
    if (playing_ && line >= 0 && static_cast<uint32_t>(line / 2) < playLineCount_)
        src = DecodeLine(FieldListWord(playLines_ + static_cast<uint32_t>(line / 2)));

    const int graphicLevel = m[19] & 0xFF;
    const bool constantAlpha = ((m[19] >> 8) & 3) != 0;
    const int imageLevel = m[21] & 0x3FF;
    const int keySource = m[16] & 3;
    const int keyOffset = Signed9(m[5]);
    const int gainHigh = m[7] & 0x3FF;
    int gain = (gainHigh << 8) | (m[6] & 0xFF);
    if (gain < 255)
        gain = 256;
    const bool invert = (m[20] >> 9) & 1;
    const int right = m[8] & 0x3FF, left = m[9] & 0x3FF, bottom = m[10] & 0x3FF, top = m[11] & 0x3FF;
    const int originX = FrameHeight() == 572 ? 141 : 135, originY = 20;
    const int my = originY + line;

    // The keyer takes over the sources when all three selects name it.
    const bool keyer = ((m[22] >> 4) & 15) == 4 && ((m[23] >> 4) & 15) == 4;
    int c[10];
    for (int i = 0; i < 10; ++i) {
        static constexpr int kLowReg[10] = {45, 45, 45, 45, 46, 46, 46, 46, 45, 46};
        static constexpr int kLowShift[10] = {0, 2, 4, 6, 0, 2, 4, 6, 8, 8};
        const int v = ((m[32 + i] & 0x3FF) << 2) | ((m[kLowReg[i]] >> kLowShift[i]) & 3);
        c[i] = v >= 0x800 ? v - 0x1000 : v;
    }
    const int e2 = m[42] & 15, e1 = (m[42] >> 4) & 15, e0 = (m[42] >> 8) & 3;
    const int k0 = m[43] & 0x3FF, k1 = m[44] & 0x3FF;
    const bool invertKey = (m[47] & 3) != 0, colourMode = (m[47] >> 2) & 1;

    for (int i = 0; i < count; ++i) {
        const int p = columns ? columns[i] : i;
        int yv = present ? lineLuma_[size_t(p)] : 16;
        int cv = present ? lineChroma_[size_t(p)] : 128;
        int yg = 16, cg = 128, ag = 0;
        if (src.present) {
            const int g = p + src.shift;
            if (g >= 0 && g < 720) {
                size_t a = src.start + size_t(g);
                if ((src.start % kRowBytes) + size_t(g) >= kRowBytes)
                    ++a;  // past the byte the row change inserts
                if (a < kFramePlaneSize) {
                    yg = frame_[0][a];
                    cg = frame_[1][a];
                    ag = frame_[2][a];
                }
            }
        }

        int k = 0;  // the graphic's key, out of 256
        if (keySource == 0) {
            k = 256 - std::clamp((ag + keyOffset) * gainHigh, 0, 256);
        } else {
            const int mx = originX + p;
            if (mx >= left && mx < right && my >= top && my < bottom) {
                const int d = std::min({mx - left + 1, right - mx, my - top + 1, bottom - my});
                k = static_cast<int>(std::min<int64_t>(256, int64_t(d) * gain * 256 / 0xFF00));
            }
        }
        if (invert)
            k = 256 - k;

        if (keyer) {
            const int pair = p & ~1;
            const double cb = (present ? lineChroma_[size_t(pair)] : 128) - 128.0;
            const double cr = (present ? lineChroma_[size_t(pair + 1)] : 128) - 128.0;
            if (!colourMode) {
                // Rotated onto the key hue: inside the cone the along-hue part beats the across part.
                const double along = (c[0] * cb + c[2] * cr) / 2048.0;
                const double across = (c[4] * cb + c[6] * cr) / 2048.0;
                const double value = (along - std::fabs(across) * double(1 << e2)) * double(1 << e1) / 512.0;
                const double key = std::clamp(4 * value - k0, 0.0, double(k1));
                int kk = k1 ? static_cast<int>(key * 256 / 0x3FF) : 0;
                if (invertKey)
                    kk = 256 - kk;
                k = k * kk / 256;
            } else {
                const double scale = double(1 << e0) / 2048.0;
                const double out = (p & 1) ? (c[5] * cb + c[7] * cr + c[9] * 64) * scale
                                           : (c[1] * cb + c[3] * cr + c[8] * 64) * scale;
                cv = std::clamp(static_cast<int>(std::lround(128 + out)), 0, 255);
            }
        }

        const int64_t weight = int64_t(graphicLevel) * k * (constantAlpha ? 255 : ag);
        luma[i] = Mix(weight, imageLevel, yg, yv, 16);
        chroma[i] = Mix(weight, imageLevel, cg, cv, 128);
    }
}

// The sampling image samples the output on a coarse grid: five columns of every second line.
void Box::StoreSamples() {
    if (!IsSamplingImage(image_))
        return;
    CatchUp();
    ++sampleGrabs_;
    int columns[kSamplesPerLine];
    for (int k = 0; k < kSamplesPerLine; ++k)
        columns[k] = SampleColumn(k);
    uint8_t chroma[kSamplesPerLine];
    const int lines = FrameHeight() / 2;
    for (int l = 0; l < lines; ++l)
        MixPixels(2 * l, columns, kSamplesPerLine, &frame_[0][size_t(l) * kSamplesPerLine], chroma);
}

bool Box::Busy() const {
    if (!IsConfigured() || faults_.busyNeverRises)
        return false;
    if (busyUntilMs_ == std::numeric_limits<uint64_t>::max() && !faults_.busyStuckHigh)
        return false;  // the stuck line comes free with its fault
    return plat::Clock::PeekMs() < busyUntilMs_;
}

uint8_t Box::Status() {
    if (!IsConfigured())
        return 0;
    if (transfer_ == Transfer::ReadNibbles && nibbleShown_) {
        const unsigned n = nibble_;
        return static_cast<uint8_t>(((n >> 3) & 1) << 6 | ((~n >> 2) & 1) << 7 | ((n >> 1) & 1) << 5 |
                                    (n & 1) << 4);
    }
    uint8_t s = 0;
    if (Busy())
        s |= 0x40;
    if (strokeHigh_)
        s |= image_ == 5005 ? 0x40 : 0x20;
    const bool high = PulseHigh();
    if (high && !faults_.noFieldPulse)
        s |= pulseLine_ == PulseLine::Bit4 ? 0x10 : 0x80;
    if (IsStreamingImage(image_))  // bit 4 is the streaming images' own toggle
        s = static_cast<uint8_t>(high && !faults_.noStreamToggle ? (s | 0x10) : (s & ~0x10));
    return s;
}

void Box::I2cLines(uint8_t lines) {
    const bool scl = lines & 1, sda = lines & 2;
    const bool pscl = i2cLines_ & 1, psda = i2cLines_ & 2;
    i2cLines_ = lines & 3;
    if (pscl && scl) {
        if (psda && !sda) {  // start
            i2cActive_ = true;
            i2cBits_ = 0;
            i2cByte_ = 0;
            i2cIndex_ = 0;
            i2cChip_ = nullptr;
        } else if (!psda && sda) {  // stop
            i2cActive_ = false;
        }
        return;
    }
    if (!pscl && scl && i2cActive_) {
        if (i2cBits_ < 8) {
            i2cByte_ = static_cast<uint8_t>(i2cByte_ << 1 | (sda ? 1 : 0));
            ++i2cBits_;
        } else {  // the acknowledge clock
            I2cByte(i2cByte_);
            i2cBits_ = 0;
            i2cByte_ = 0;
        }
    }
}

void Box::I2cByte(uint8_t byte) {
    if (i2cIndex_ == 0) {
        i2cChip_ = nullptr;
        if (byte == 0x48 && !faults_.decoderAbsent)
            i2cChip_ = decoder_.data();
        else if (byte == 0x88 && !faults_.encoderAbsent)
            i2cChip_ = encoder_.data();
    } else if (i2cIndex_ == 1) {
        i2cSub_ = byte;
    } else if (i2cChip_) {
        i2cChip_[i2cSub_++] = byte;  // the chips step their subaddress after each byte
    }
    ++i2cIndex_;
}

}  // namespace devices
