// Decoding the port lines: control strobes, packets and their operations, the status lines and I2C.
#include "devices/Box.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "BoxParts.h"
#include "plat/Clock.h"

namespace devices {

using namespace box_parts;

namespace {

constexpr uint8_t kStrobe = 0x02, kInit = 0x04, kFrame = 0x08, kInput = 0x20;

}  // namespace

// The handshake lines are decoded only while the port is not in one of its ECP modes, where the
// port hardware drives them itself.
bool Box::HandshakeDecoding() const {
    if (!hasEcr_)
        return true;
    int mode = ecr_ >> 5;
    return mode == 0 || mode == 1;
}

void Box::Out(uint16_t offset, uint8_t value) {
    std::lock_guard<std::recursive_mutex> use(use_);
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

void Box::OutMany(const plat::PortWrite* writes, size_t count) {
    std::lock_guard<std::recursive_mutex> use(use_);
    size_t i = 0;
    while (i < count) {
        i += StrobedBlockRun(writes + i, count - i);
        if (i < count) {
            Out(writes[i].offset, writes[i].value);
            ++i;
        }
    }
}

// The leading writes of a run that only latch data and move the strobe line while a block write is
// under way, taken as Out would take them one by one: each strobe that Out would clock stores the
// latched byte. Any other write (or a box that traces, downloads, turns the lines round or is in
// an ECP mode) ends the run there. Returns the writes taken.
size_t Box::StrobedBlockRun(const plat::PortWrite* writes, size_t count) {
    if (trace_ || receiving_ || !IsConfigured() || !HandshakeDecoding() || transfer_ != Transfer::Write ||
        (control_ & kInput) || !(control_ & kFrame))
        return 0;
    size_t size = 0;
    uint8_t* plane = Plane(&size);
    const uint8_t steady = control_ & ~kStrobe;
    uint8_t control = control_, data = data_;
    size_t position = position_;
    const size_t start = position;
    size_t i = 0;
    for (; i < count; ++i) {
        // The plain handshakes first: a byte and its toggle (edge), or a byte and its pulse.
        if (edge_) {
            while (i + 1 < count && writes[i].offset == 0 && writes[i + 1].offset == 2 &&
                   writes[i + 1].value == (control ^ kStrobe)) {
                control ^= kStrobe;
                data = writes[i].value;
                if (position < size)
                    plane[position] = data;
                ++position;
                i += 2;
            }
        } else {
            while (i + 2 < count && writes[i].offset == 0 && writes[i + 1].offset == 2 &&
                   writes[i + 1].value == (control ^ kStrobe) && writes[i + 2].offset == 2 &&
                   writes[i + 2].value == control) {
                data = writes[i].value;
                if (position < size)
                    plane[position] = data;
                ++position;
                i += 3;
            }
        }
        if (i >= count)
            break;
        const plat::PortWrite w = writes[i];
        if (w.offset == 0) {
            data = w.value;
            continue;
        }
        if (w.offset != 2 || static_cast<uint8_t>(w.value & ~kStrobe) != steady)
            break;
        if (w.value != control) {
            control = w.value;
            if (edge_ || !(control & kStrobe)) {
                if (position < size)
                    plane[position] = data;
                ++position;
            }
        }
    }
    data_ = data;
    control_ = control;
    position_ = position;
    blockBytes_ += position - start;
    events_ += static_cast<unsigned>(position - start);
    return i;
}

// After a block of count strobed bytes: the strobe line as the last byte left it, and the transfer's
// place and counters moved past the block.
uint8_t Box::EndBlock(bool edge, size_t count) {
    if (edge && (count & 1))
        control_ ^= kStrobe;
    position_ += count;
    blockBytes_ += count;
    events_ += static_cast<unsigned>(count);
    return control_;
}

uint8_t Box::OutStrobed(uint8_t control, bool edge, const uint8_t* bytes, size_t count, ptrdiff_t stride) {
    std::lock_guard<std::recursive_mutex> use(use_);
    // Each byte is latched, then clocked by its strobe into the plane: only while the control
    // lines stand as this block leaves them between its strobes, and the box clocks as asked.
    if (count == 0 || trace_ || receiving_ || !IsConfigured() || !HandshakeDecoding() ||
        transfer_ != Transfer::Write || (control_ & kInput) || !(control_ & kFrame) || control != control_ ||
        edge != edge_)
        return PortIo::OutStrobed(control, edge, bytes, count, stride);
    size_t size = 0;
    uint8_t* plane = Plane(&size);
    const size_t stored = position_ < size ? std::min(count, size - position_) : 0;
    if (stride == 1) {
        std::memcpy(plane + position_, bytes, stored);
    } else {
        const uint8_t* b = bytes;
        for (size_t i = 0; i < stored; ++i, b += stride)
            plane[position_ + i] = *b;
    }
    data_ = bytes[static_cast<ptrdiff_t>(count - 1) * stride];
    return EndBlock(edge, count);
}

uint8_t Box::InStrobed(uint8_t control, bool edge, uint8_t* bytes, size_t count, ptrdiff_t stride) {
    std::lock_guard<std::recursive_mutex> use(use_);
    if (count == 0 || trace_ || receiving_ || !IsConfigured() || !HandshakeDecoding() ||
        transfer_ != Transfer::ReadBytes || !(control_ & kFrame) || control != control_ || edge != edge_)
        return PortIo::InStrobed(control, edge, bytes, count, stride);
    size_t size = 0;
    const uint8_t* plane = Plane(&size);
    // Whether a byte leaves corrupted, by the handshake the box sees (no data writes come in
    // between), and what the data lines show: the box's byte when it drives them.
    const unsigned style = (edge_ ? 1u : 0u) | (dataWritesWhileInput_ ? 4u : 0u);
    const uint8_t flip = faults_.corruptReads || ((faults_.failingHandshakes >> style) & 1u) ? 0x5A : 0;
    const bool lines = (control_ & kInput) && !faults_.notBidirectional;
    const size_t stored = position_ < size ? std::min(count, size - position_) : 0;
    uint8_t* b = bytes;
    if (lines) {
        const uint8_t* p = plane + position_;
        if (stride == 1 && !flip) {
            std::memcpy(b, p, stored);
        } else {
            for (size_t i = 0; i < stored; ++i, b += stride)
                *b = static_cast<uint8_t>(p[i] ^ flip);
        }
        b = bytes + static_cast<ptrdiff_t>(stored) * stride;
        for (size_t i = stored; i < count; ++i, b += stride)
            *b = static_cast<uint8_t>(0xFF ^ flip);
    } else {
        for (size_t i = 0; i < count; ++i, b += stride)
            *b = data_;
    }
    const size_t last = position_ + count - 1;
    dataOut_ = static_cast<uint8_t>((last < size ? plane[last] : 0xFF) ^ flip);
    drivingData_ = true;
    return EndBlock(edge, count);
}

void Box::AccessMany(const plat::PortAccess* steps, size_t count, uint8_t* reads) {
    std::lock_guard<std::recursive_mutex> use(use_);
    size_t i = 0;
    while (i < count) {
        i += StrobedReadRun(steps + i, count - i, &reads);
        if (i < count) {
            if (steps[i].read)
                *reads++ = In(steps[i].offset);
            else
                Out(steps[i].offset, steps[i].value);
            ++i;
        }
    }
}

// The leading steps of a run that only move the strobe line, latch data and read the data lines
// while a byte-wide block read is under way, taken as Out and In would take them one by one: each
// strobe that WriteControl would clock puts the next byte on the lines. Any other step (or a box
// that traces, downloads or is in an ECP mode) ends the run there. Returns the steps taken.
size_t Box::StrobedReadRun(const plat::PortAccess* steps, size_t count, uint8_t** reads) {
    if (trace_ || receiving_ || !IsConfigured() || !HandshakeDecoding() || transfer_ != Transfer::ReadBytes ||
        !(control_ & kFrame))
        return 0;
    size_t size = 0;
    const uint8_t* plane = Plane(&size);
    const uint8_t steady = control_ & ~kStrobe;
    // Whether a byte leaves corrupted, by the handshake the box sees: without and with data
    // writes during the read.
    const unsigned style = edge_ ? 1u : 0u;
    const bool corrupt[2] = {faults_.corruptReads || ((faults_.failingHandshakes >> style) & 1u),
                             faults_.corruptReads || ((faults_.failingHandshakes >> (style | 4u)) & 1u)};
    const bool input = control_ & kInput, lines = input && !faults_.notBidirectional;
    const bool edge = edge_;
    uint8_t control = control_, data = data_, out = dataOut_;
    bool driving = drivingData_;
    unsigned writes = dataWritesWhileInput_, strobes = 0;
    size_t position = position_;
    uint8_t* r = *reads;
    size_t i = 0;
    for (; i < count; ++i) {
        if (edge) {
            // The plain edge handshake first: a toggle of the strobe line, then a read of the data lines.
            const bool bad = corrupt[writes ? 1 : 0];
            while (i + 1 < count && !steps[i].read && steps[i].offset == 2 &&
                   steps[i].value == static_cast<uint8_t>(control ^ kStrobe) && steps[i + 1].read &&
                   steps[i + 1].offset == 0) {
                control ^= kStrobe;
                uint8_t v = position < size ? plane[position] : 0xFF;
                ++position;
                if (bad)
                    v ^= 0x5A;
                out = v;
                driving = true;
                ++strobes;
                *r++ = lines ? v : data;
                i += 2;
            }
            if (i >= count)
                break;
        }
        const plat::PortAccess step = steps[i];
        if (step.read) {
            if (step.offset != 0)
                break;
            *r++ = lines && driving ? out : data;
        } else if (step.offset == 0) {
            data = step.value;
            if (input)
                ++writes;
        } else if (step.offset == 2 && static_cast<uint8_t>(step.value & ~kStrobe) == steady) {
            if (step.value != control) {
                control = step.value;
                if (edge || !(control & kStrobe)) {
                    uint8_t v = position < size ? plane[position] : 0xFF;
                    ++position;
                    if (corrupt[writes ? 1 : 0])
                        v ^= 0x5A;
                    out = v;
                    driving = true;
                    ++strobes;
                }
            }
        } else {
            break;
        }
    }
    *reads = r;
    control_ = control;
    data_ = data;
    dataOut_ = out;
    drivingData_ = driving;
    dataWritesWhileInput_ = writes;
    blockBytes_ += position - position_;
    position_ = position;
    events_ += strobes;
    return i;
}

uint8_t Box::In(uint16_t offset) {
    std::lock_guard<std::recursive_mutex> use(use_);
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
    Tap();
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
        else if (!faults_.busyNeverRises) {
            // Counted in fields, not in a field's milliseconds rounded: a grab after grab (the
            // scene detector's samples) stays on its frame and never skips one.
            const uint64_t clear = FieldNow() + 2;
            busyUntilMs_ = fieldPeriodUs_ ? (clear * fieldPeriodUs_ + 999) / 1000
                                          : (VideoFrameStartUs(clear, Rate().Fields()) + 999) / 1000;
            busyUnreported_ = true;
        }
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

bool Box::Busy() const {
    if (!IsConfigured() || faults_.busyNeverRises)
        return false;
    if (busyUntilMs_ == std::numeric_limits<uint64_t>::max() && !faults_.busyStuckHigh)
        return false;  // the stuck line comes free with its fault
    return busyUnreported_ || plat::Clock::PeekMs() < busyUntilMs_;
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
    busyUnreported_ = false;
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
