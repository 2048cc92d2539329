// The shared block between the title library (the host, in the editor's process) and the title
// designer: the names of the shared objects, the request message, and the layout of the block. The
// host creates the mapping and the mutex, fills the fields it owns and posts a request to the
// designer's main window; the designer answers through the status field. Every access to the
// block is made while holding the mutex, one copy at a time.
//
// All numbers are little-endian 32-bit integers unless said otherwise; texts are single-byte
// characters, zero-terminated within their field. Offsets count from the start of the mapping.
// This header stands alone: both sides include it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vexalink {

inline constexpr char kMappingName[] = "EditorToVexaPluginMemory";
inline constexpr char kMutexName[] = "EditorToVexaPluginMutex";
// Posted to the designer's main window: WPARAM the request, LPARAM a code.
inline constexpr unsigned kMessage = 0x2420;
inline constexpr char kMainWindowClass[] = "VexaMainClass";
inline constexpr char kHiddenWindowClass[] = "VexaHiddenClass";
// The only protocol version an edit request may carry.
inline constexpr int32_t kVersion = 3;
// How long either side waits for the mutex before it gives up the step, in milliseconds.
inline constexpr uint32_t kLockWaitMs = 20000;

enum Request : int32_t {
    kRequestEdit = 3,
    kRequestRender = 4,
    kRequestDisconnect = 10,
    kRequestContinue = 20,  // the designer's own, to finish an edit
};

enum Status : int32_t {
    kStatusReady = -2,       // host: a request (or the answer to -8) is ready
    kStatusTaken = -1,       // designer: the request is being served
    kStatusDone = 0,         // designer: the title (edit) or the picture (render) is in the block
    kStatusFailed = 1,       // designer: ended without result; the message says why (empty: cancel)
    kStatusOpened = -4,      // designer: the user opened the file at kPath; the title is in the record
    kStatusSaved = -5,       // designer: the user saved under kPath; the title is in the record
    kStatusFileDialog = -8,  // designer: a file dialog is about to show; waits for the host's -2
};

// Fields of the header. "host" and "designer" say who writes them.
inline constexpr size_t kBlockSize = 0;         // host: the mapping's size in bytes
inline constexpr size_t kVersionAt = 4;         // host
inline constexpr size_t kPictureOffset = 8;     // host: where a rendered picture goes; 0 none wanted
inline constexpr size_t kPictureCapacity = 12;  // host
inline constexpr size_t kTextOffset = 16;       // host: where the title's text goes; 0 none wanted
inline constexpr size_t kTextCapacity = 20;     // host: terminator included
inline constexpr size_t kBackgroundOffset = 24; // host: a packed 24-bit bitmap shown behind the title; 0 none
inline constexpr size_t kBackgroundSize = 28;   // host
inline constexpr size_t kRequestTaken = 64;     // designer: 3, 4 or 10
inline constexpr size_t kStatus = 72;           // both
// Designer: why a request ended without result. Host, in the edit request that follows an open
// (kStatusOpened) the host could not take: why the file did not open, for the designer to show.
inline constexpr size_t kFailureMessage = 84;
inline constexpr size_t kHostName = 340;        // host
inline constexpr size_t kTitleName = 364;       // host: a file name or path, the document's name
inline constexpr size_t kFilter = 624;          // host: file dialog filter, pairs of description and pattern
inline constexpr size_t kDefaultExtension = 752; // host: file dialog default extension, without the dot
inline constexpr size_t kPath = 760;            // both: the host's current path; the designer's chosen path
inline constexpr size_t kHeight = 1280;         // host: requested picture height
inline constexpr size_t kWidth = 1284;          // host: requested picture width
inline constexpr size_t kHeightMode = 1296;     // host: 3 or 4 render at twice the height
inline constexpr size_t kFlags = 1300;          // host: the kFlag bits
inline constexpr size_t kAspectX = 1308;        // host: 16-bit; 0 in either part means 4:3
inline constexpr size_t kAspectY = 1310;        // host: 16-bit
inline constexpr size_t kCanvasWidth = 1312;    // host: edit canvas; 0 takes kWidth
inline constexpr size_t kCanvasHeight = 1316;   // host: edit canvas; 0 takes kHeight
inline constexpr size_t kRecordCapacity = 1348; // host: room for the returned title record's data; 0 no limit
inline constexpr size_t kRecord = 1352;         // both: the title record's head, its data at kHeaderSize
inline constexpr size_t kHeaderSize = 1416;

// Widths of the text fields, terminator included.
inline constexpr size_t kFailureMessageWidth = 256;
inline constexpr size_t kHostNameWidth = 24;
inline constexpr size_t kTitleNameWidth = 260;
inline constexpr size_t kFilterWidth = 128;
inline constexpr size_t kDefaultExtensionWidth = 8;
inline constexpr size_t kPathWidth = 260;

enum Flag : int32_t {
    kFlagPremultiplied = 0x01,       // pictures are exchanged premultiplied
    kFlagComposeBackground = 0x02,   // a render composes the title over the background
    kFlagIgnoreBackground = 0x10,
};

// The title record: a 64-byte head, then the serialised title document. A record counts as a
// title when its total size, data offset and data length are all non-zero.
inline constexpr size_t kRecordTotal = 0;       // 64 + data length
inline constexpr size_t kRecordHeadSize = 4;    // 64
inline constexpr size_t kRecordValueA = 8;      // passed through by the designer
inline constexpr size_t kRecordValueB = 12;     // passed through by the designer
inline constexpr size_t kRecordDataOffset = 24; // from the start of the record: 64
inline constexpr size_t kRecordDataLength = 28;
inline constexpr size_t kRecordHead = 64;

// A rendered picture: a 40-byte bitmap header (32 bits per pixel, bit fields), the three colour
// masks, then width x height pixels with the opacity in the fourth byte.
inline constexpr size_t kPictureHeaderSize = 52;
inline constexpr uint64_t PictureByteSize(int32_t width, int32_t height) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u + kPictureHeaderSize;
}

inline int32_t GetInt32(const void* block, size_t at) {
    const unsigned char* p = static_cast<const unsigned char*>(block) + at;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

inline void PutInt32(void* block, size_t at, int32_t value) {
    unsigned char* p = static_cast<unsigned char*>(block) + at;
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline int16_t GetInt16(const void* block, size_t at) {
    const unsigned char* p = static_cast<const unsigned char*>(block) + at;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

inline void PutInt16(void* block, size_t at, int16_t value) {
    unsigned char* p = static_cast<unsigned char*>(block) + at;
    p[0] = static_cast<unsigned char>(static_cast<uint16_t>(value));
    p[1] = static_cast<unsigned char>(static_cast<uint16_t>(value) >> 8);
}

// Writes text into a field of the width: cut to width - 1 characters, the rest of the field zero.
inline void PutText(void* block, size_t at, size_t width, const char* text) {
    char* field = static_cast<char*>(block) + at;
    std::memset(field, 0, width);
    if (!text)
        return;
    size_t n = 0;
    while (n + 1 < width && text[n])
        ++n;
    std::memcpy(field, text, n);
}

// The length of the text in a field of the width: up to its terminator, or width - 1 when the
// field holds none (the rest is not read).
inline size_t TextLength(const void* block, size_t at, size_t width) {
    const char* field = static_cast<const char*>(block) + at;
    size_t n = 0;
    while (n + 1 < width && field[n])
        ++n;
    return n;
}

// Whether the field holds its terminator within the width.
inline bool IsTerminated(const void* block, size_t at, size_t width) {
    return std::memchr(static_cast<const char*>(block) + at, 0, width) != nullptr;
}

}  // namespace vexalink
