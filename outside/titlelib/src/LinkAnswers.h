// Reading what the title designer wrote into the shared block. Nothing of an answer is used
// unless it fits the areas the library laid out; the readers never look outside them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the library put its areas in the block, and how large each is.
struct LinkAreas {
    size_t recordCapacity;  // data bytes after the record's head
    size_t textArea, textCapacity;
    size_t pictureArea, pictureCapacity;
};

// Whether the bytes are one title record: the head's sizes and offset agree with the data that
// follows, which is not empty and within the capacity.
bool IsTitleRecord(const uint8_t* data, size_t size, size_t recordCapacity);
// The record at the block's record field, head and data; false when it is damaged.
bool ReadTitleRecord(const uint8_t* block, const LinkAreas& areas, std::vector<uint8_t>* record);
// The text area up to its terminator, or cut at its end.
std::string ReadAreaText(const uint8_t* block, const LinkAreas& areas);
std::string ReadFailureMessage(const uint8_t* block);
// The path field; false when it is empty or holds no terminator.
bool ReadPath(const uint8_t* block, std::string* path);
// The rendered picture, which must be a 32-bit picture of the size in plain colours, as a packed
// picture with a plain header; false otherwise.
bool ReadPicture(const uint8_t* block, const LinkAreas& areas, int width, int height, std::vector<uint8_t>* picture);
