// The line protocol between the deck driver and the deck-control cable on its serial port. The
// cable has two channels: 0 for the source deck, 1 for the record deck. The driver sends one
// request and reads its reply before it sends the next one.
//
// Frames, both ways:
//   0xA5  LEN  BODY (LEN bytes, 3 to 64)  CHECK
// CHECK is the two's complement of the byte sum of LEN and BODY, so that LEN + BODY + CHECK adds
// up to 0 (mod 256). A receiver drops bytes up to the next 0xA5 when a frame does not check out.
//
// Request body:  SEQ  CHANNEL  OP  arguments
// Reply body:    SEQ  STATUS  OP  values
// SEQ is the request's running number; the reply repeats it and the request's OP, so that a late
// reply to an earlier request is recognised and dropped. Numbers are little-endian.
//
// Requests (arguments / reply values):
//   Hello       -                              cable type (1), channels (1)
//   Detect      cable type (1), protocol (1)   outcome (1), see DetectOutcome
//   Open        protocol (1), flags (1), device type (1), cable type (1)
//                                              protocol of the deck found (1)
//   Close       -                              -
//   Command     driver code (1)                -
//   Status      -                              driver state (1), has position (1), position (4, signed)
//   Facilities  -                              facilities (2), extended mask (4)
//   Flags       -                              flags (4): bit 7 the tape's timecode is read,
//                                              bit 10 the LANC line answers
//   SeekStart   position (4, signed), flags (1) -
//   SeekPoll    -                              done (1), result (1), driver state (1), position (4)
//   SeekCancel  -                              -
//   Special     code (1), parameter (2)        value (4, signed)
//   IrSend      IR code (4), bursts (1)        send time in ms (2)
//   IrLearn     driver code (1)                IR code (4)
//   Beep        -                              -
// A request on a channel without a deck answers NoDeck; a deck that does not answer, DeckSilent;
// a command the deck does not have, Refused; a malformed request, BadRequest.
//
// Infrared codes: a code set is one byte; the code of driver code c in set s is
// (0x5A << 24) | (s << 16) | (c << 8) | (c ^ 0xFF). Decks answer the codes of their own set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace deckwire {

constexpr uint8_t kSync = 0xA5;
constexpr size_t kMinBody = 3, kMaxBody = 64;

enum class Op : uint8_t {
    Hello = 1,
    Detect = 2,
    Open = 3,
    Close = 4,
    Command = 5,
    Status = 6,
    Facilities = 7,
    Flags = 8,
    SeekStart = 9,
    SeekPoll = 10,
    SeekCancel = 11,
    Special = 12,
    IrSend = 13,
    IrLearn = 14,
    Beep = 15,
};

enum class Status : uint8_t {
    Ok = 0,
    NoDeck = 1,
    DeckSilent = 2,
    Refused = 3,
    BadRequest = 4,
    WrongCable = 5,
};

// Deck protocols as the Open and Detect requests name them.
enum class Protocol : uint8_t { None = 0, Lanc = 1, ControlM = 2, ControlS = 3, IrSource = 4, IrRecord = 5 };

// Open flags.
constexpr uint8_t kOpenPal = 1;

// Seek flags (the low three bits the editor passes): bit 0 the deck ends paused on the position,
// bit 1 it ends paused there and the caller starts play itself (result 2), bit 2 it winds at
// search speed instead of fast wind.
constexpr uint8_t kSeekPause = 1, kSeekCallerPlays = 2, kSeekLowSpeed = 4;
// Seek results: reached, cancelled, reached with play left to the caller, failed.
constexpr uint8_t kSeekReached = 0, kSeekCancelled = 1, kSeekPlayNext = 2, kSeekFailed = 3;

// Detect outcomes, as the driver returns them: nothing answers on the port; a cable of another
// type answers; the cable answers but no wired deck does on the protocol (always so for infrared);
// cable and deck answer; the port cannot be opened.
constexpr int kDetectNothing = 0, kDetectOtherCable = 1, kDetectCableOnly = 2, kDetectDeck = 3, kDetectPortBusy = 4;

// Special codes the cable itself answers.
constexpr int kSpecialLancTest = 1, kSpecialControlMOn = 13, kSpecialControlMOff = 14;

// Status flags (the Flags request).
constexpr uint32_t kFlagTimecode = 1u << 7, kFlagLancLine = 1u << 10;

// One infrared burst: carrier and gap.
constexpr int kBurstMs = 67;

constexpr uint32_t IrCode(int codeSet, int driverCode) {
    return (0x5Au << 24) | (uint32_t(codeSet & 0xFF) << 16) | (uint32_t(driverCode & 0xFF) << 8) |
           (uint32_t(driverCode & 0xFF) ^ 0xFFu);
}
// The driver code an infrared code carries for a code set, or -1.
constexpr int IrDriverCode(uint32_t code, int codeSet) {
    if ((code >> 24) != 0x5A || int((code >> 16) & 0xFF) != (codeSet & 0xFF))
        return -1;
    const uint32_t c = (code >> 8) & 0xFF;
    return (code & 0xFF) == (c ^ 0xFF) ? int(c) : -1;
}

// The remote-code sets the driver knows by brand: a brand with several sets names them "<brand> 1",
// "<brand> 2" ...; a brand with one set is named alone.
struct CodeSet {
    const char* name;
    uint8_t set;
};
inline constexpr CodeSet kCodeSets[] = {
    {"Aldana 1", 0x11}, {"Aldana 2", 0x12}, {"Aldana 3", 0x13}, {"Brevik", 0x21},
    {"Corvo 1", 0x31},  {"Corvo 2", 0x32},  {"Delmar", 0x41},   {"Estoril 1", 0x51},
    {"Estoril 2", 0x52}, {"Estoril 3", 0x53}, {"Estoril 4", 0x54}, {"Fenwyck", 0x61},
};
// The set byte of a name of the table (exact, case-insensitive), or -1.
inline int CodeSetByName(std::string_view name) {
    for (const CodeSet& s : kCodeSets) {
        std::string_view n(s.name);
        if (n.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i) {
            char a = n[i], b = name[i];
            if (a >= 'A' && a <= 'Z')
                a = char(a + 32);
            if (b >= 'A' && b <= 'Z')
                b = char(b + 32);
            same = a == b;
        }
        if (same)
            return s.set;
    }
    return -1;
}

// Frame helpers: Put writes a whole frame around a body; Take finds the first whole frame in a
// buffer, answers its body and how many bytes it used (garbage before it included), or 0 used
// when no whole frame is there yet.
inline size_t PutFrame(const uint8_t* body, size_t length, uint8_t* out) {
    out[0] = kSync;
    out[1] = static_cast<uint8_t>(length);
    uint8_t sum = out[1];
    for (size_t i = 0; i < length; ++i) {
        out[2 + i] = body[i];
        sum = static_cast<uint8_t>(sum + body[i]);
    }
    out[2 + length] = static_cast<uint8_t>(-sum);
    return length + 3;
}

struct Taken {
    size_t used = 0;          // bytes consumed from the buffer
    const uint8_t* body = nullptr;
    size_t length = 0;        // 0 with used > 0: bytes dropped, no frame
};

inline Taken TakeFrame(const uint8_t* data, size_t size) {
    Taken t;
    size_t i = 0;
    while (i < size) {
        if (data[i] != kSync) {
            ++i;
            continue;
        }
        if (size - i < 2)
            break;
        const size_t length = data[i + 1];
        if (length < kMinBody || length > kMaxBody) {
            ++i;
            continue;
        }
        if (size - i < length + 3)
            break;
        uint8_t sum = 0;
        for (size_t k = 1; k < length + 3; ++k)
            sum = static_cast<uint8_t>(sum + data[i + k]);
        if (sum != 0) {
            ++i;
            continue;
        }
        t.used = i + length + 3;
        t.body = data + i + 2;
        t.length = length;
        return t;
    }
    t.used = i;  // everything before a possible frame start is garbage
    return t;
}

inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace deckwire
