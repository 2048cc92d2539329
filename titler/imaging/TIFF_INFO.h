// TIFF_INFO: what the TIFF reader keeps of one file's first directory, and the buffered reader
// it reads the file through.
#pragma once
#include <afx.h>

#include <cstdint>
#include <vector>

class CFile;
class FBUF;

class TIFF_INFO {
public:
    struct ARRAY_TAG {
        uint32_t count = 0;
        uint32_t value = 0;  // the value, or the offset of the values
        bool is_long = false;
        uint8_t inline_bytes[4] = {};  // the entry's own four value bytes, as stored
    };

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits_per_sample = 1;
    uint32_t bits_count = 0;
    uint32_t samples_per_pixel = 1;
    uint32_t compression = 1;
    uint32_t planar_configuration = 1;
    uint32_t predictor = 1;
    uint32_t photometric = 0;
    uint32_t new_subfile_type = 0;
    uint32_t subfile_type = 0;
    ARRAY_TAG strip_offsets;
    ARRAY_TAG strip_byte_counts;
    bool has_strip_byte_counts = false;
    uint32_t rows_per_strip = 0;
    uint32_t x_resolution = 0;
    uint32_t y_resolution = 0;
    bool has_color_map = false;
    int little_endian = 1;
    // 1 chunky, 2 planar.
    int store = 1;

    // The buffered reader over the file.
    int Open(CFile* file);
    // FALSE, with the read error shown, for a position beyond the end of the file.
    BOOL Seek(uint64_t position);
    // FALSE, with the read error shown, unless all n bytes were read.
    BOOL Read(void* out, size_t n);
    BOOL Read16(uint32_t& v);
    BOOL Read32(uint32_t& v);
    uint32_t Value16(const uint8_t* p) const;
    uint32_t Value32(const uint8_t* p) const;
    uint64_t Length() const { return length; }
    uint64_t Position() const { return position; }

private:
    CFile* file = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
    std::vector<uint8_t> buffer;
    size_t buffered = 0;  // bytes left in the buffer
    size_t at = 0;        // position in the buffer
};

// Reads the first directory; 1 for a picture the reader takes, 0 otherwise (with the error text
// set for the refusals that have one).
int ParseTiffDirectory(TIFF_INFO& info, CFile* file, CString& error_text);
// The strips of a parsed file into the frame buffer; 0, with the read error shown, on any
// inconsistency between the directory, the strips and the file.
int ReadTiffStrips(TIFF_INFO& info, FBUF* fbuf, const std::vector<uint32_t>& offsets,
                   const std::vector<uint32_t>& counts);
void TiffStoreChunky(FBUF* fbuf, int first_row, int rows, const uint8_t* data, int samples);
void TiffStorePlanar(FBUF* fbuf, int first_row, int rows, const uint8_t* data, int samples, int image_height);
