/*
 * Checks the designer's answers in the shared block and copies them out, so that callers work on
 * their own bytes. Limits come from the caller's LinkAreas or the fixed field widths, and a record
 * length read from the block is held against them before it bounds a copy. Nothing here takes the
 * mutex; the caller must hold it while the block is read.
 */
#include "LinkAnswers.h"

#include <cstring>

#include <windows.h>

#include "VexaLink.h"

using namespace vexalink;

bool IsTitleRecord(const uint8_t* data, size_t size, size_t recordCapacity) {
    // The lower bound comes first, as size - kRecordHead would wrap for a shorter input. With 100
    // data bytes, size and the total field are 164 and the length field is 100.
    if (!data || size <= kRecordHead || size - kRecordHead > recordCapacity)
        return false;
    const int32_t length = GetInt32(data, kRecordDataLength);
    return GetInt32(data, kRecordHeadSize) == static_cast<int32_t>(kRecordHead) &&
           GetInt32(data, kRecordDataOffset) == static_cast<int32_t>(kRecordHead) && length > 0 &&
           static_cast<size_t>(length) == size - kRecordHead && GetInt32(data, kRecordTotal) == static_cast<int32_t>(size);
}

bool ReadTitleRecord(const uint8_t* block, const LinkAreas& areas, std::vector<uint8_t>* record) {
    const int32_t length = GetInt32(block, kRecord + kRecordDataLength);
    if (length <= 0 || static_cast<size_t>(length) > areas.recordCapacity)
        return false;
    // The size follows from the block's own length field, so the check below really tests head
    // size, offset and total. On failure the caller's record stays untouched.
    const size_t size = kRecordHead + static_cast<size_t>(length);
    if (!IsTitleRecord(block + kRecord, size, areas.recordCapacity))
        return false;
    record->assign(block + kRecord, block + kRecord + size);
    return true;
}

std::string ReadAreaText(const uint8_t* block, const LinkAreas& areas) {
    return std::string(reinterpret_cast<const char*>(block + areas.textArea),
                       TextLength(block, areas.textArea, areas.textCapacity));
}

std::string ReadFailureMessage(const uint8_t* block) {
    return std::string(reinterpret_cast<const char*>(block + kFailureMessage),
                       TextLength(block, kFailureMessage, kFailureMessageWidth));
}

bool ReadPath(const uint8_t* block, std::string* path) {
    if (!IsTerminated(block, kPath, kPathWidth))
        return false;
    path->assign(reinterpret_cast<const char*>(block + kPath));
    return !path->empty();
}

bool ReadPicture(const uint8_t* block, const LinkAreas& areas, int width, int height, std::vector<uint8_t>* picture) {
    if (width <= 0 || height <= 0 || PictureByteSize(width, height) > areas.pictureCapacity)
        return false;
    const uint8_t* area = block + areas.pictureArea;
    BITMAPINFOHEADER header;
    std::memcpy(&header, area, sizeof header);
    const uint8_t* masks = area + sizeof header;
    const bool plain = header.biCompression == BI_RGB ||
                       (header.biCompression == BI_BITFIELDS && GetInt32(masks, 0) == 0x00FF0000 &&
                        GetInt32(masks, 4) == 0x0000FF00 && GetInt32(masks, 8) == 0x000000FF);
    if (header.biSize != sizeof header || header.biWidth != width ||
        (header.biHeight != height && header.biHeight != -height) || header.biPlanes != 1 || header.biBitCount != 32 ||
        !plain)
        return false;
    // Pixels start 52 bytes in, even under BI_RGB, and are packed behind 40: a 2 x 2 picture takes
    // 68 bytes and gives 56. The sign of biHeight is kept, and with it the row order.
    const size_t bits = static_cast<size_t>(width) * height * 4;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bits);
    header.biClrUsed = header.biClrImportant = 0;
    picture->resize(sizeof header + bits);
    std::memcpy(picture->data(), &header, sizeof header);
    std::memcpy(picture->data() + sizeof header, area + kPictureHeaderSize, bits);
    return true;
}
