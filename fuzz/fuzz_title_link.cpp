// The shared block as a title designer might leave it: statuses, record heads and sizes, rendered
// picture headers, text fields without their terminators. The library's readers take from it only
// what fits the areas it laid out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LinkAnswers.h"
#include "VexaLink.h"

using namespace vexalink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A small block of the library's layout: the header, a record of up to 4 KiB, a text area and
    // a picture area of 32 by 24 pixels. The input fills it from the start, the rest stays zero.
    constexpr size_t kRecordData = 4096, kText = kHeaderSize + kRecordData, kTextSize = 256;
    constexpr size_t kPicture = kText + kTextSize, kPictureSize = PictureByteSize(32, 24);
    static std::vector<uint8_t> block(kPicture + kPictureSize);
    std::memset(block.data(), 0, block.size());
    std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    const LinkAreas areas = {kRecordData, kText, kTextSize, kPicture, kPictureSize};

    std::vector<uint8_t> record, picture;
    std::string text, path;
    if (ReadTitleRecord(block.data(), areas, &record) && !IsTitleRecord(record.data(), record.size(), kRecordData))
        __builtin_trap();
    text = ReadAreaText(block.data(), areas);
    if (text.size() >= kTextSize)
        __builtin_trap();
    if (ReadFailureMessage(block.data()).size() >= kFailureMessageWidth)
        __builtin_trap();
    ReadPath(block.data(), &path);
    // The size the host asked for comes from the input too.
    const int width = size > 1 ? data[0] % 40 : 32, height = size > 1 ? data[1] % 30 : 24;
    if (ReadPicture(block.data(), areas, width, height, &picture) &&
        picture.size() != 40 + static_cast<size_t>(width) * height * 4)
        __builtin_trap();
    return 0;
}
