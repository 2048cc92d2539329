// JPEG over libjpeg, in memory. Grey pictures become 8-bit pictures with a grey table, all others
// 24-bit.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Picture.h"

// INT32 comes from the platform's headers.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>

namespace imagelib {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

// The scan's data ended at a marker that is not a restart of a file with restart intervals (the
// end of the picture, a frame...), in the one sequential scan that holds every component: nothing
// after it fills the rest in.
bool DataEndedEarly(j_common_ptr common) {
    if (!common->is_decompressor || common->err->msg_code != JWRN_HIT_MARKER)
        return false;
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    const bool restart =
        cinfo->restart_interval != 0 && cinfo->unread_marker >= 0xD0 && cinfo->unread_marker <= 0xD7;
    return !restart && !cinfo->progressive_mode && cinfo->comps_in_scan == cinfo->num_components;
}

// The data end within the picture's last row of blocks (or after it): only the end mark or the
// last few rows' padding is missing, which a writer that dropped its end mark leaves.
bool EndedInLastRowGroup(j_common_ptr common) {
    if (!common->is_decompressor)
        return false;
    auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->output_height == 0)
        return false;
    const unsigned group = unsigned(std::max(cinfo->max_v_samp_factor, 1)) * DCTSIZE;
    return cinfo->output_scanline + group >= cinfo->output_height;
}

// Warnings are not errors here, except the end of the data (of the file, or of the only scan at a
// marker) before the last row of blocks: libjpeg would make up every row after it, as many as the
// header claims, so the file is refused as truncated.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || DataEndedEarly(cinfo)) &&
        !EndedInLastRowGroup(cinfo)) {
        auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "file is truncated");
        longjmp(e->jump, 1);
    }
}

bool ReadRow(jpeg_decompress_struct& cinfo, JSAMPLE* line) {
    JSAMPROW rows[1] = {line};
    return jpeg_read_scanlines(&cinfo, rows, 1) == 1;
}

// Fills the picture from a started decompressor whose first row is in the line already; false
// when a row cannot be read.
bool Decode(jpeg_decompress_struct& cinfo, Picture& out, JSAMPLE* line) {
    int w = int(cinfo.output_width), h = int(cinfo.output_height);
    int comps = cinfo.output_components;
    for (int y = 0; y < h; ++y) {
        if (y > 0 && !ReadRow(cinfo, line))
            return false;
        uint8_t* dst = out.Row(y);
        if (comps == 1) {
            std::memcpy(dst, line, w);
        } else if (comps == 3) {
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = line[3 * x + 2];
                dst[3 * x + 1] = line[3 * x + 1];
                dst[3 * x + 2] = line[3 * x];
            }
        } else {
            // CMYK as Adobe stores it: inverted
            for (int x = 0; x < w; ++x) {
                int c = line[4 * x], m = line[4 * x + 1], ye = line[4 * x + 2], k = line[4 * x + 3];
                dst[3 * x] = uint8_t(ye * k / 255);
                dst[3 * x + 1] = uint8_t(m * k / 255);
                dst[3 * x + 2] = uint8_t(c * k / 255);
            }
        }
    }
    return true;
}

}  // namespace

// Everything that changes after setjmp lives in the job, in memory, so a jump back leaves it sound.
struct ReadJob {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::vector<JSAMPLE> line;
};

struct WriteJob {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    std::vector<JSAMPLE> line;
};

bool ReadJpeg(const uint8_t* data, size_t size, Picture& out, int where) {
    auto job = std::make_unique<ReadJob>();
    jpeg_decompress_struct& cinfo = job->cinfo;
    cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = OnError;
    job->err.pub.emit_message = OnMessage;
    if (setjmp(job->err.jump)) {
        jpeg_destroy_decompress(&job->cinfo);
        PushError(kCorruptFile, where, std::string("JPEG: ") + job->err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_RGB;
    if (cinfo.image_width > unsigned(kMaxSide) || cinfo.image_height > unsigned(kMaxSide) ||
        uint64_t(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        PushError(kNoMemory, where, "JPEG: picture too large");
        return false;
    }
    jpeg_start_decompress(&cinfo);
    bool grey = cinfo.output_components == 1;
    job->line.resize(size_t(cinfo.output_width) * cinfo.output_components);
    // The first row before the picture: a file cut short before it asks for no picture memory.
    bool read = ReadRow(cinfo, job->line.data());
    if (read && !MakePicture(out, int(cinfo.output_width), int(cinfo.output_height), grey ? 8 : 24, grey ? 256 : 0)) {
        jpeg_destroy_decompress(&cinfo);
        PushError(kNoMemory, where, "JPEG: picture too large");
        return false;
    }
    if (read && grey)
        GreyTable(out);
    if (!read || !Decode(cinfo, out, job->line.data())) {
        jpeg_destroy_decompress(&cinfo);
        PushError(kCorruptFile, where, "JPEG: file is truncated");
        return false;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool WriteJpeg(const Picture& p, std::vector<uint8_t>& out, int where) {
    auto job = std::make_unique<WriteJob>();
    jpeg_compress_struct& cinfo = job->cinfo;
    job->line.resize(size_t(p.Width()) * 3);
    cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = OnError;
    job->err.pub.emit_message = OnMessage;
    if (setjmp(job->err.jump)) {
        jpeg_destroy_compress(&job->cinfo);
        std::free(job->buffer);
        PushError(kCantWrite, where, std::string("JPEG: ") + job->err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job->buffer, &job->length);
    cinfo.image_width = JDIMENSION(p.Width());
    cinfo.image_height = JDIMENSION(p.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // full colour resolution: titles and graphics have sharp coloured edges
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < p.Height(); ++y) {
        for (int x = 0; x < p.Width(); ++x)
            p.Rgb(x, y, job->line.data() + 3 * x);
        JSAMPROW rows[1] = {job->line.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(job->buffer, job->buffer + job->length);
    jpeg_destroy_compress(&cinfo);
    std::free(job->buffer);
    return true;
}

}  // namespace imagelib
