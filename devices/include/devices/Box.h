// The capture-and-overlay box at the far end of a parallel port: a register-level model of what the
// hardware library talks to. It decodes the handshakes on the port lines (packet frames, byte
// strobes in edge and pulse style, byte and nibble reads, plain block bytes), runs the commands of
// the image loaded into its FPGA (I2C to the decoder and encoder, box operations, mixer registers;
// the streaming images' own operations), takes FPGA images by passive serial download, holds the
// frame and field-list memories, grabs frames and thumbnails of its video input into the frame
// memory where the loaded field list puts them, drives the status lines (field pulse, grab busy,
// stream stroke) from the platform clock, and answers the ECP registers (ECR, FIFOs). Faults can be
// switched on for each failure the library reports. Tests read every register and memory through
// the inspection members.
//
// One user at a time: the library keeps the box under its own lock. A recorder may take the output
// from another thread between the user's port accesses (TakeOutput).
#pragma once
#include "devices/VideoGrid.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "plat/PortIo.h"

namespace devices {

struct BoxFaults {
    bool noFieldPulse = false;       // the field pulse never toggles: "No hardware", FrameWait time-outs
    unsigned failingHandshakes = 0;  // bit m: reads made in port mode m come back corrupted
    bool corruptReads = false;       // every read comes back corrupted: "Printer port error"
    bool notBidirectional = false;   // the data lines never turn round: byte-wide reads see the latch
    bool busyStuckHigh = false;      // a grab never ends: "Frame grab timeout"
    bool busyNeverRises = false;     // a grab never shows busy: "Frame grab protocol error"
    bool decoderAbsent = false;      // I2C writes to the decoder are lost (nobody reads the acknowledge)
    bool encoderAbsent = false;
    bool ecrRefusesFifoMode = false;  // the ECR does not take ECP FIFO mode
    bool fifoNeverEmpties = false;    // the FIFO-empty bit never sets
    bool noStreamToggle = false;      // the ECP check's toggles of status bit 4 never come
    bool rejectImages = false;        // every download fails the FPGA's check: it stays unconfigured
    bool strokeStuck = false;         // a streaming image never lowers its stroke line
};

class Box : public plat::PortIo {
public:
    enum class PulseLine { Bit4, Bit7 };

    // hasEcr: the port is an ECP with an ECR at +0x402; pulseLine: the box revision's field-pulse bit.
    explicit Box(bool hasEcr = true, PulseLine pulseLine = PulseLine::Bit4);

    uint8_t In(uint16_t offset) override;
    void Out(uint16_t offset, uint8_t value) override;
    // The same as Out for each write; the strobed bytes of a block write are stored in one pass.
    void OutMany(const plat::PortWrite* writes, size_t count) override;
    // The same as In or Out for each step; the strobed reads of a byte-wide block read are taken in
    // one pass.
    void AccessMany(const plat::PortAccess* steps, size_t count, uint8_t* reads) override;
    // The same as their writes and reads one by one; a block write or byte-wide block read under
    // way is taken in one pass over the plane.
    uint8_t OutStrobed(uint8_t control, bool edge, const uint8_t* bytes, size_t count, ptrdiff_t stride) override;
    uint8_t InStrobed(uint8_t control, bool edge, uint8_t* bytes, size_t count, ptrdiff_t stride) override;

    // ---- the FPGA ----
    // Stands for a finished download of an image (5000..5006); 0 unconfigures.
    void Configure(int imageId);
    bool IsConfigured() const { return image_ != 0; }
    int ImageId() const { return image_; }
    // After the INIT pulse the FPGA takes an image in passive serial mode: data bit 0 carries the
    // bits, least significant first, clocked by rising edges of data bit 1. A complete image that
    // checks out configures it after ten more clocks.
    static constexpr size_t kImageSize = 14751;
    // The id that a placeholder image names, or 0 when the bytes are no valid image.
    static int ImageIdOf(const uint8_t* bytes, size_t count);
    // Images received in full since construction, and the id of the last one (0: rejected).
    unsigned Downloads() const { return downloads_; }
    int LastDownload() const { return lastDownload_; }
    // Frame height by the loaded image's standard: 480 NTSC, 572 PAL.
    int FrameHeight() const;

    // ---- video input ----
    // Fills one line of a frame: width luminance bytes and width chroma bytes (Cb, Cr per pixel
    // pair). Frames are counted on the platform clock at the standard's rate.
    using VideoInput = std::function<void(uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma)>;
    // Null puts the test picture back.
    void SetVideoInput(VideoInput input) { input_ = std::move(input); }
    // The input until decks are connected: smooth luminance and chroma ramps that move with time.
    static void TestPicture(uint64_t frame, int line, int width, uint8_t* luma, uint8_t* chroma);
    // The frame number the last grab took.
    uint64_t GrabbedFrame() const { return grabbedFrame_; }
    unsigned Grabs() const { return grabs_; }

    // ---- playing the field list ----
    // The box shows one field of its field list per field period. A display command 0x04 starts the
    // list over at field 0; from there, and in display mode 1 (0x84), it follows each field's first
    // link, in display mode 2 (0xC4) the second. A field's register words reach the mixer as the field
    // starts. Writing the field-list memory stops the walk until the next display command.
    bool Playing();
    // Word index where the field shown now starts.
    uint32_t CurrentField();
    // Fields started since the last display command.
    uint64_t FieldsPlayed();
    // The mixer register as it stands now, the current field's words included.
    uint16_t CurrentMixerRegister(int reg);

    // ---- output ----
    // One frame line of what the box sends out: the video input and the graphic that the current
    // field shows on that line, mixed as the mixer registers say (levels, window key with its soft
    // edge and invert, alpha-plane key, constant or per-pixel alpha, the chroma keyer). 720
    // luminance and 720 chroma bytes (Cb, Cr per pixel pair).
    void OutputLine(int line, uint8_t* luma, uint8_t* chroma);
    // The whole output frame of a moment of the platform clock (ms): the field list played up to that
    // moment over the video input of that moment's frame. `height` lines of 720 luminance and 720
    // chroma bytes, `stride` bytes apart. Moments before what the box has already played show the
    // fields it plays now.
    void OutputFrameAt(uint64_t ms, int height, uint8_t* luma, uint8_t* chroma, size_t stride);
    // Called before anything changes what the box sends out (a packet, a block transfer, a new
    // configuration, the field list moving on), so that a recorder can take the frames up to now
    // as they were. Not called again while it runs.
    using OutputTap = std::function<void()>;
    void SetOutputTap(OutputTap tap) { tap_ = std::move(tap); }
    // Runs the tap now, from any thread, unless the box is in the middle of a port access (whose
    // next change runs it): a recorder keeps up as the tape runs, not only when the box is next used.
    void TakeOutput();
    // The frame number of a moment, and the moment a frame starts (ms).
    uint64_t FrameAt(uint64_t ms) const;
    uint64_t FrameStartMs(uint64_t frame) const;
    uint64_t FieldAt(uint64_t ms) const;
    // Whole frames a second of the loaded image's standard (NTSC 30, PAL 25), and its rate.
    int FramesPerSecond() const;
    VideoRate Rate() const;
    // The sampling image's sample grab stores this many luminance samples per sample line, taken from
    // the output at these columns of every second line, one after the other from address 0.
    static constexpr int kSamplesPerLine = 5;
    static int SampleColumn(int k) { return 64 + 128 * k; }
    unsigned SampleGrabs() const { return sampleGrabs_; }

    // ---- streaming images ----
    bool StrokeHigh() const { return strokeHigh_; }
    unsigned StreamRestarts() const { return streamRestarts_; }
    // The last streaming variant chosen (9 nibble, 6 chew; 0 none), and the standard bit (0x10 NTSC)
    // of the last streaming operation.
    int StreamVariant() const { return streamVariant_; }
    int StreamStandardBit() const { return streamStandard_; }

    // ---- inspection ----
    static constexpr int kFrameRows = 1024, kRowBytes = 512;
    static constexpr size_t kFramePlaneSize = size_t(kFrameRows) * kRowBytes;
    static constexpr size_t kFieldListPlaneSize = 0x10000;
    // plane: 0 luminance (8), 1 chroma (16), 2 alpha (32).
    uint8_t* FrameMemory(int plane) { return frame_[plane].data(); }
    uint8_t* FieldListMemory(int plane) { return fieldList_[plane].data(); }
    // The 24-bit field-list word at an index, from the three planes.
    uint32_t FieldListWord(size_t index) const;

    uint8_t DecoderRegister(int reg) const { return decoder_[reg & 0xFF]; }
    uint8_t EncoderRegister(int reg) const { return encoder_[reg & 0xFF]; }
    uint16_t MixerRegister(int reg) const { return mixer_[reg & 63]; }
    int DisplayMode() const { return displayMode_; }  // 0, 1 out-effect, 2 in-effect
    bool EdgeStrobes() const { return edge_; }
    // As if the strobe-style command had been sent (for tests that start in a given handshake).
    void SetEdgeStrobes(bool edge) { edge_ = edge; }
    uint8_t Control() const { return control_; }
    uint8_t DataLatch() const { return data_; }
    uint8_t Ecr() const { return ecr_; }
    bool HasEcr() const { return hasEcr_; }
    bool Busy() const;

    struct Packet {
        uint8_t command, p1, p2;
    };
    // Every packet the box executed, when logging is on (off by default: it allocates).
    void LogPackets(bool on) { logPackets_ = on; }
    const std::vector<Packet>& Packets() const { return packets_; }
    void ClearPackets() { packets_.clear(); }
    // Packets by command byte, and the last box operation (command 2).
    unsigned PacketCount(uint8_t command) const { return packetCounts_[command]; }
    int LastOperation() const { return lastOperation_; }
    // Bytes taken from or given to a block transfer since the last packet.
    size_t BlockBytes() const { return blockBytes_; }
    // Strobes that belonged to no packet and no transfer.
    unsigned StrayStrobes() const { return strayStrobes_; }
    // Frames whose packet was not the four bytes c, p1, p2, 0.
    unsigned BadPackets() const { return badPackets_; }

    struct Access {
        bool write;
        uint16_t offset;
        uint8_t value;
        bool operator==(const Access&) const = default;
    };
    // Records every register access (off by default: it allocates).
    void TraceAccesses(bool on) { trace_ = on; }
    const std::vector<Access>& Accesses() const { return accesses_; }
    void ClearAccesses() { accesses_.clear(); }

    // Bytes the box has queued in the ECP receive FIFO.
    void QueueFifoBytes(int count) { fifoQueued_ = count; }

    BoxFaults& Faults() { return faults_; }
    // Field period in microseconds; by default the bench's frame clock's (two fields to a frame, at
    // 30000 / 1001 frames a second for NTSC and 25 for PAL).
    void SetFieldPeriodUs(uint32_t us) { fieldPeriodUs_ = us; }

private:
    enum class Transfer { None, Write, ReadBytes, ReadNibbles };
    enum class Memory { Frame, FieldList };

    void WriteControl(uint8_t value);
    void SerialData(uint8_t value);
    void StreamOperation(uint8_t op);
    void StoreGrab(bool thumbnail);
    void StoreSamplingThumbnail();
    void StoreSamples();
    uint64_t FieldNow() const;
    uint64_t FrameNow() const;
    void CatchUp();
    void CatchUpTo(uint64_t field);
    void Tap();
    void Restart();
    bool EnterField(uint32_t start);
    void ApplyShell(uint32_t start, uint32_t end);
    // The output at the given columns of a line (all 720 without a column list).
    // What a field shows: the mixer registers and the field list's line words of the field.
    struct FieldView {
        const std::array<uint16_t, 64>* mixer = nullptr;
        bool playing = false;
        uint32_t lines = 0, lineCount = 0;
    };
    FieldView CurrentView() const { return {&mixer_, playing_, playLines_, playLineCount_}; }
    void MixPixels(int line, const int* columns, int count, uint8_t* luma, uint8_t* chroma);
    void MixPixels(uint64_t frame, int line, const int* columns, int count, uint8_t* luma, uint8_t* chroma,
                   const FieldView& view);
    void InputLine(uint64_t frame, int line, int width);
    void StoreLine(size_t address, int width);
    uint32_t FieldPeriodUs() const;
    bool IsPal() const;
    void Strobe();
    void EndFrame();
    void Execute(uint8_t c, uint8_t p1, uint8_t p2);
    void Operation(uint8_t op);
    void I2cLines(uint8_t lines);
    void I2cByte(uint8_t byte);
    void StartTransfer(Transfer kind, int planeCode);
    void BlockWrite(uint8_t value);
    size_t StrobedBlockRun(const plat::PortWrite* writes, size_t count);
    size_t StrobedReadRun(const plat::PortAccess* steps, size_t count, uint8_t** reads);
    uint8_t NextReadByte();
    uint8_t Status();
    bool PulseHigh() const;
    bool HandshakeDecoding() const;
    uint8_t* Plane(size_t* size);
    uint8_t EndBlock(bool edge, size_t count);

    bool hasEcr_;
    PulseLine pulseLine_;
    BoxFaults faults_;
    int image_ = 0;
    uint32_t fieldPeriodUs_ = 0;

    // Passive serial download.
    bool receiving_ = false;
    uint8_t serialLines_ = 0;
    size_t serialBits_ = 0;
    std::vector<uint8_t> serialImage_;
    unsigned trailingClocks_ = 0;
    int pendingImage_ = 0;
    unsigned downloads_ = 0;
    int lastDownload_ = 0;

    // Video input and grabs.
    VideoInput input_;
    OutputTap tap_;
    bool inTap_ = false;
    // Held through each port access and each tap from outside.
    std::recursive_mutex use_;
    std::vector<uint8_t> lineLuma_, lineChroma_;
    // The mix of every video value with no graphic under one weight and video level, for lines
    // that mix all their pixels alike; valid for the weight and level it was made for.
    struct PlainMix {
        bool valid = false;
        int64_t weight = 0;
        int level = 0;
        uint8_t luma[256], chroma[256];
    };
    PlainMix plainMix_;
    uint64_t grabbedFrame_ = 0;
    unsigned grabs_ = 0;

    // Field-list playback.
    bool playing_ = false;
    uint32_t playField_ = 0;
    uint32_t playLines_ = 0;  // word index of the current field's first line word
    uint32_t playLineCount_ = 0;
    uint32_t playLinks_[2] = {};
    uint64_t playTick_ = 0;
    uint64_t fieldsPlayed_ = 0;
    // The list starts over on a frame's first field, as the video's fields come (a field of the
    // list draws the lines of its parity): started in a second field, it shows its first field
    // again in the next one.
    bool repeatFirstField_ = false;

    unsigned sampleGrabs_ = 0;

    // Streaming.
    bool strokeHigh_ = false;
    unsigned streamRestarts_ = 0;
    int streamVariant_ = 0;
    int streamStandard_ = 0;

    // Port lines.
    uint8_t data_ = 0;
    uint8_t control_ = 0x0F;
    bool edge_ = true;
    bool drivingData_ = false;  // a byte-wide read put a byte on the lines
    uint8_t dataOut_ = 0;
    uint8_t nibble_ = 0;
    bool nibbleShown_ = false;
    unsigned dataWritesWhileInput_ = 0;

    // Packet being framed.
    std::array<uint8_t, 4> packet_{};
    unsigned packetLength_ = 0;

    // Transfer set up by the last packets.
    Transfer transfer_ = Transfer::None;
    Memory memory_ = Memory::Frame;
    int plane_ = 0;
    size_t position_ = 0;
    size_t blockBytes_ = 0;
    unsigned events_ = 0;
    uint8_t current_ = 0;

    // I2C bus.
    uint8_t i2cLines_ = 3;
    bool i2cActive_ = false;
    int i2cBits_ = 0;
    uint8_t i2cByte_ = 0;
    int i2cIndex_ = 0;
    uint8_t* i2cChip_ = nullptr;
    bool i2cAbsent_ = false;
    uint8_t i2cSub_ = 0;

    std::array<uint8_t, 256> decoder_{};
    std::array<uint8_t, 256> encoder_{};
    std::array<uint16_t, 64> mixer_{};
    int displayMode_ = 0;
    int lastOperation_ = -1;
    uint64_t busyUntilMs_ = 0;
    // A grab's busy line not yet reported: the next status read shows it even when the clock has
    // passed its end since (another thread moved a held clock), as the read that follows a grab on
    // the wire always comes before the frame is stored.
    bool busyUnreported_ = false;

    std::array<std::vector<uint8_t>, 3> frame_;
    std::array<std::vector<uint8_t>, 3> fieldList_;

    // ECP.
    uint8_t ecr_ = 0x35;
    uint8_t configA_ = 0x10;
    int fifoQueued_ = 0;
    std::array<uint8_t, 4> fifoPacket_{};
    unsigned fifoPacketLength_ = 0;

    std::array<unsigned, 256> packetCounts_{};
    unsigned strayStrobes_ = 0;
    unsigned badPackets_ = 0;
    bool logPackets_ = false;
    std::vector<Packet> packets_;
    bool trace_ = false;
    std::vector<Access> accesses_;
};

}  // namespace devices
