// The platform's own compressors, what a machine of the kind usually has installed: whole frames
// ('DIB ', 24-bit rows as they are) and Motion JPEG (through libavcodec). Both take pictures of 24
// or 32 bits of any size and make frames that other programs read; Motion JPEG follows the
// quality asked for.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "../ic/IcInternal.h"
#include "AvInternal.h"

namespace vfw_av {
namespace {

// Compresses 24- and 32-bit RGB pictures for callers that speak the Video for Windows message
// protocol. EncoderMessage unpacks each message for an Encoder, which converts a picture to YUV
// with libswscale and has libavcodec encode it. FullFramesProc is a complete driver procedure that
// keeps no state and merely rewrites rows as bottom-up 24-bit ones. Both rest on the same checks
// of size and format. An Encoder must have had a successful Begin before Compress, while its
// quality setting lives outside Begin and End.
constexpr DWORD kMotionJpeg = mmioFOURCC('M', 'J', 'P', 'G');
constexpr DWORD kDefaultQuality = 7500;
// This limit on width and rows keeps the 32-bit size arithmetic in range: the largest 24-bit
// picture is 24576 * 8192 = 201326592 bytes.
constexpr LONG kLargest = 8192;

LONG Rows(const BITMAPINFOHEADER& b) { return b.biHeight < 0 ? -b.biHeight : b.biHeight; }
// Rounds a row up to whole four-byte words: 3 pixels of 24 bits give (72 + 31) / 32 = 3 words, so
// 12 bytes, of which 9 are pixels.
LONG Stride(LONG width, int bits) { return ((width * bits + 31) / 32) * 4; }

// What the compressors take: uncompressed rows of 24 or 32 bits.
bool PictureOk(const BITMAPINFOHEADER* in) {
    return in && in->biCompression == BI_RGB && (in->biBitCount == 24 || in->biBitCount == 32) && in->biWidth > 0 &&
           in->biWidth <= kLargest && in->biHeight != 0 && Rows(*in) <= kLargest;
}

// Ignores the sign of the height, so a top-down and a bottom-up picture of equal size match.
bool SameSize(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
    return a.biWidth == b.biWidth && Rows(a) == Rows(b);
}

// Clears the whole field first and copies at most capacity - 1 characters, so the text stays
// terminated even when it is cut. Going through unsigned char keeps bytes above 127 from being
// sign-extended.
void PutWide(WCHAR* out, size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity * sizeof(WCHAR));
    for (size_t i = 0; i < text.size() && i + 1 < capacity; ++i)
        out[i] = WCHAR(static_cast<unsigned char>(text[i]));
}

// Returns the number of bytes filled in, or 0 when the caller's structure is missing or too small,
// in which case nothing is written.
LRESULT Info(ICINFO* info, DWORD size, DWORD handler, const char* name, const char* description, DWORD flags) {
    if (!info || size < sizeof(ICINFO))
        return 0;
    info->dwSize = sizeof *info;
    info->fccType = ICTYPE_VIDEO;
    info->fccHandler = handler;
    info->dwFlags = flags;
    info->dwVersion = 0x00010000;
    info->dwVersionICM = ICVERSION;
    PutWide(info->szName, 16, name);
    PutWide(info->szDescription, 128, description);
    return sizeof *info;
}

// The height comes out positive and the depth 24 whatever the input had, because both compressors
// describe their output that way.
void FillHeader(BITMAPINFOHEADER* out, const BITMAPINFOHEADER& in, DWORD compression, DWORD imageSize) {
    std::memset(out, 0, sizeof *out);
    out->biSize = sizeof *out;
    out->biWidth = in.biWidth;
    out->biHeight = Rows(in);
    out->biPlanes = 1;
    out->biBitCount = 24;
    out->biCompression = compression;
    out->biSizeImage = imageSize;
}

// The encoder's scale runs from 1 (finest) to 31; the quality from 0 to 10000.
int ScaleOfQuality(DWORD quality) {
    // Catches ICQUALITY_DEFAULT as well, which as a DWORD is far above 10000.
    if (quality > 10000)
        quality = kDefaultQuality;
    // Adding 5000 rounds to the nearest step: 10000 gives 1, 0 gives 1 + 305000 / 10000 = 31, and
    // the default 7500 gives 1 + 80000 / 10000 = 9.
    return 1 + int((10000 - quality) * 30 + 5000) / 10000;
}

}  // namespace

// One Motion JPEG compression session. It owns its libavcodec and libswscale objects, which exist
// between Begin and End; a null ctx_ is how Compress knows that no session is open.
class Encoder {
public:
    explicit Encoder(DWORD handler) : handler_(handler) {}
    ~Encoder() { End(); }

    // A null out asks about the input alone. The depth in out is not looked at, only its code and
    // size.
    LRESULT Query(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) const {
        if (!PictureOk(in))
            return ICERR_BADFORMAT;
        if (out && (!vfw_ic::SameCode(out->biCompression, kMotionJpeg) || !SameSize(*in, *out)))
            return ICERR_BADFORMAT;
        return ICERR_OK;
    }
    LRESULT GetFormat(const BITMAPINFOHEADER* in, BITMAPINFOHEADER* out) const {
        if (!PictureOk(in))
            return ICERR_BADFORMAT;
        // With no place to write, the answer is the size of the format, so callers can ask first
        // and allocate afterwards.
        if (!out)
            return sizeof(BITMAPINFOHEADER);
        FillHeader(out, *in, kMotionJpeg, MaxBytes(*in));
        return ICERR_OK;
    }
    // Raw 24-bit size plus 64 KiB: 640 by 480 gives 921600 + 65536 = 987136. The same figure
    // answers ICM_COMPRESS_GET_SIZE and limits the copy in Compress, so the two must change
    // together.
    static DWORD MaxBytes(const BITMAPINFOHEADER& in) {
        return DWORD(in.biWidth) * DWORD(Rows(in)) * 3 + 65536;
    }

    LRESULT Begin(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
        // Ending first lets Begin be called again without leaking the previous session, and every
        // failure below leaves ctx_ null.
        End();
        if (Query(in, out) != ICERR_OK)
            return ICERR_BADFORMAT;
        in_ = *in;
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!codec)
            return ICERR_UNSUPPORTED;
        ctx_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        // Any of the three may be missing here; End copes because the free functions accept null.
        if (!ctx_ || !frame_ || !packet_)
            return End(), ICERR_MEMORY;
        ctx_->width = in->biWidth;
        ctx_->height = Rows(*in);
        ctx_->pix_fmt = AV_PIX_FMT_YUVJ420P;
        ctx_->color_range = AVCOL_RANGE_JPEG;
        // The encoder does not open without a time base; the frame's pts counts in these units.
        ctx_->time_base = AVRational{1, 25};
        // Selects encoding by a fixed quality scale instead of a bit rate, and the limits below
        // admit the full range that ScaleOfQuality returns. FF_QP2LAMBDA converts the scale to the
        // units libavcodec expects.
        ctx_->flags |= AV_CODEC_FLAG_QSCALE;
        ctx_->qmin = 1;
        ctx_->qmax = 31;
        ctx_->global_quality = ScaleOfQuality(quality_) * FF_QP2LAMBDA;
        // With one thread the packet for a frame is available right after the frame is sent, which
        // Compress depends on.
        ctx_->thread_count = 1;
        if (avcodec_open2(ctx_, codec, nullptr) < 0)
            return End(), ICERR_BADFORMAT;
        frame_->format = ctx_->pix_fmt;
        frame_->width = ctx_->width;
        frame_->height = ctx_->height;
        // Needs the format and size set just above, since they determine the planes to allocate.
        if (av_frame_get_buffer(frame_, 0) < 0)
            return End(), ICERR_MEMORY;
        return ICERR_OK;
    }

    // Converts one picture into frame_, encodes it and copies the packet out. The structure does
    // not say how big lpOutput is, so the caller must have allocated what ICM_COMPRESS_GET_SIZE
    // returned.
    LRESULT Compress(const ICCOMPRESS* c) {
        if (!ctx_ || !c || !c->lpbiInput || !c->lpInput || !c->lpbiOutput || !c->lpOutput)
            return ICERR_BADPARAM;
        // The encoder and frame_ were sized in Begin, so size and depth must not change. The row
        // order may, because it is read from each picture's own header.
        if (!PictureOk(c->lpbiInput) || !SameSize(*c->lpbiInput, in_) || c->lpbiInput->biBitCount != in_.biBitCount)
            return ICERR_BADFORMAT;
        const BITMAPINFOHEADER& in = *c->lpbiInput;
        const int width = in.biWidth, height = Rows(in);
        const LONG stride = Stride(width, in.biBitCount);
        const auto* bits = static_cast<const uint8_t*>(c->lpInput);
        const uint8_t* planes[4] = {bits, nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        if (in.biHeight > 0) {
            // Bottom-up rows: the picture's top is the last row.
            planes[0] = bits + size_t(height - 1) * stride;
            // A negative stride makes the scaler walk backwards through memory: with 4 rows of 12
            // bytes it starts at byte 36 and goes on to 24, 12 and 0.
            strides[0] = -int(stride);
        }
        // BGR0 makes the scaler ignore the fourth byte of 32-bit pixels.
        const AVPixelFormat from = in.biBitCount == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
        sws_ = sws_getCachedContext(sws_, width, height, from, width, height, AV_PIX_FMT_YUVJ420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
        // The encoder may still hold a reference to the last picture's buffer; this gives frame_ a
        // buffer of its own before it is overwritten.
        if (!sws_ || av_frame_make_writable(frame_) < 0)
            return ICERR_INTERNAL;
        sws_scale(sws_, planes, strides, 0, height, frame_->data, frame_->linesize);
        // Quality is chosen per frame, so a value set with ICM_SETQUALITY after Begin takes effect
        // on the next frame that asks for the default.
        const DWORD quality = c->dwQuality == DWORD(ICQUALITY_DEFAULT) ? quality_ : c->dwQuality;
        frame_->quality = ScaleOfQuality(quality) * FF_QP2LAMBDA;
        frame_->pts = c->lFrameNum;
        if (avcodec_send_frame(ctx_, frame_) < 0)
            return ICERR_ERROR;
        if (avcodec_receive_packet(ctx_, packet_) < 0)
            return ICERR_ERROR;
        LRESULT result = ICERR_OK;
        // A packet over the promised bound is dropped rather than copied past the caller's buffer.
        if (DWORD(packet_->size) > MaxBytes(in)) {
            result = ICERR_MEMORY;
        } else {
            std::memcpy(c->lpOutput, packet_->data, size_t(packet_->size));
            // The caller learns the length of the frame only from this field.
            c->lpbiOutput->biSizeImage = DWORD(packet_->size);
            // Each JPEG picture decodes on its own, so every frame is a key frame.
            if (c->lpdwFlags)
                *c->lpdwFlags = AVIIF_KEYFRAME;
        }
        // Reached on both outcomes, so packet_ is empty for the next frame.
        av_packet_unref(packet_);
        return result;
    }

    // Can be called at any time and repeatedly. Unlike the other free functions, sws_freeContext
    // does not clear the pointer, and a stale one would be handed to sws_getCachedContext later.
    void End() {
        sws_freeContext(sws_);
        sws_ = nullptr;
        avcodec_free_context(&ctx_);
        av_frame_free(&frame_);
        av_packet_free(&packet_);
    }

    DWORD handler_;
    // Not reset by Begin or End, so a quality set before compression starts is kept.
    DWORD quality_ = kDefaultQuality;

private:
    // The input header accepted by Begin, against which each picture is compared.
    BITMAPINFOHEADER in_{};
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
};

bool CanCompress(DWORD handler) { return vfw_ic::SameCode(handler, kMotionJpeg); }

// Returns null for any code but Motion JPEG. The caller owns the result and gives it back through
// CloseEncoder. The log level is global to libavcodec, so it is set just once.
Encoder* OpenEncoder(DWORD handler) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    return CanCompress(handler) ? new Encoder(handler) : nullptr;
}

void CloseEncoder(Encoder* encoder) { delete encoder; }

LRESULT EncoderMessage(Encoder* e, UINT msg, LPARAM l1, LPARAM l2) {
    if (!e)
        return ICERR_BADHANDLE;
    // Valid only for the messages that pass a header in l1; the other cases cast l1 again to what
    // they carry.
    auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(l1);
    switch (msg) {
    case ICM_GETINFO:
        return Info(reinterpret_cast<ICINFO*>(l1), DWORD(l2), e->handler_, "MJPG", "Motion JPEG", VIDCF_QUALITY);
    case ICM_COMPRESS_QUERY: return e->Query(in, reinterpret_cast<const BITMAPINFOHEADER*>(l2));
    case ICM_COMPRESS_GET_FORMAT: return e->GetFormat(in, reinterpret_cast<BITMAPINFOHEADER*>(l2));
    // A size of 0 tells the caller that the picture is not supported.
    case ICM_COMPRESS_GET_SIZE: return PictureOk(in) ? LRESULT(Encoder::MaxBytes(*in)) : 0;
    case ICM_COMPRESS_BEGIN: return e->Begin(in, reinterpret_cast<const BITMAPINFOHEADER*>(l2));
    case ICM_COMPRESS: return e->Compress(reinterpret_cast<const ICCOMPRESS*>(l1));
    case ICM_COMPRESS_END: e->End(); return ICERR_OK;
    case ICM_GETDEFAULTQUALITY:
        if (l1)
            *reinterpret_cast<DWORD*>(l1) = kDefaultQuality;
        return ICERR_OK;
    case ICM_GETQUALITY:
        if (l1)
            *reinterpret_cast<DWORD*>(l1) = e->quality_;
        return ICERR_OK;
    case ICM_SETQUALITY:
        // Here l1 is the value itself, not a pointer as in the two queries above. Values over
        // 10000 fall back to the default, and 0 is kept as the coarsest setting.
        e->quality_ = DWORD(l1) > 10000 ? kDefaultQuality : DWORD(l1);
        return ICERR_OK;
    default: return ICERR_UNSUPPORTED;
    }
}

// Nothing is remembered between messages, so opening returns a plain non-zero 1 for success and
// closing has nothing to free.
LRESULT CALLBACK FullFramesProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2) {
    auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(l1);
    switch (msg) {
    case DRV_OPEN: {
        auto* open = reinterpret_cast<ICOPEN*>(l2);
        if (open && !vfw_ic::SameCode(open->fccType, ICTYPE_VIDEO) && !vfw_ic::SameCode(open->fccType, streamtypeVIDEO))
            return 0;
        // A compressor only: whole frames need nothing to be read.
        if (open && open->dwFlags != ICMODE_COMPRESS && open->dwFlags != ICMODE_FASTCOMPRESS &&
            open->dwFlags != ICMODE_QUERY)
            return 0;
        if (open)
            open->dwError = ICERR_OK;
        return 1;
    }
    case DRV_CLOSE: return 1;
    case ICM_GETINFO:
        return Info(reinterpret_cast<ICINFO*>(l1), DWORD(l2), kFullFramesCode, "DIB", "Full Frames (Uncompressed)", 0);
    case ICM_COMPRESS_QUERY: {
        auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(l2);
        if (!PictureOk(in))
            return ICERR_BADFORMAT;
        // A null out asks about the input alone; otherwise the output must be uncompressed 24-bit
        // of the same size, in either row order.
        return !out || (out->biCompression == BI_RGB && out->biBitCount == 24 && SameSize(*in, *out))
                   ? ICERR_OK
                   : ICERR_BADFORMAT;
    }
    case ICM_COMPRESS_GET_FORMAT: {
        auto* out = reinterpret_cast<BITMAPINFOHEADER*>(l2);
        if (!PictureOk(in))
            return ICERR_BADFORMAT;
        if (!out)
            return sizeof(BITMAPINFOHEADER);
        FillHeader(out, *in, BI_RGB, DWORD(Stride(in->biWidth, 24) * Rows(*in)));
        return ICERR_OK;
    }
    case ICM_COMPRESS_GET_SIZE: return PictureOk(in) ? LRESULT(Stride(in->biWidth, 24) * Rows(*in)) : 0;
    case ICM_COMPRESS_BEGIN:
        // There is nothing to set up, so beginning is the same check as the query.
        return FullFramesProc(id, hdrvr, ICM_COMPRESS_QUERY, l1, l2);
    case ICM_COMPRESS: {
        auto* c = reinterpret_cast<const ICCOMPRESS*>(l1);
        if (!c || !PictureOk(c->lpbiInput) || !c->lpInput || !c->lpOutput || !c->lpbiOutput)
            return ICERR_BADPARAM;
        const BITMAPINFOHEADER& from = *c->lpbiInput;
        const LONG width = from.biWidth, rows = Rows(from);
        const LONG inStride = Stride(width, from.biBitCount), outStride = Stride(width, 24);
        const int step = from.biBitCount / 8;
        const auto* src = static_cast<const uint8_t*>(c->lpInput);
        auto* dst = static_cast<uint8_t*>(c->lpOutput);
        // Bottom-up rows out, whichever way the rows came in.
        for (LONG y = 0; y < rows; ++y) {
            // Top-down input is read from its last row: with 4 rows, output row 0 comes from
            // source row 3.
            const uint8_t* s = src + size_t(from.biHeight > 0 ? y : rows - 1 - y) * inStride;
            uint8_t* d = dst + size_t(y) * outStride;
            if (step == 3) {
                std::memcpy(d, s, size_t(width) * 3);
            } else {
                // Each 32-bit pixel keeps its first three bytes and loses the fourth, which is why
                // the two offsets advance by 3 and 4.
                for (LONG x = 0; x < width; ++x)
                    std::memcpy(d + x * 3, s + x * 4, 3);
            }
            // Clears the padding so no leftover memory reaches the file: a row 3 pixels wide has
            // pixels in bytes 0 to 8 and zeroes in 9 to 11.
            std::memset(d + width * 3, 0, size_t(outStride - width * 3));
        }
        c->lpbiOutput->biSizeImage = DWORD(outStride * rows);
        if (c->lpdwFlags)
            *c->lpdwFlags = AVIIF_KEYFRAME;
        return ICERR_OK;
    }
    case ICM_COMPRESS_END: return ICERR_OK;
    // Refusing these makes a search for a decompressor pass over this driver.
    case ICM_DECOMPRESS_QUERY:
    case ICM_DECOMPRESS_BEGIN:
    case ICM_DECOMPRESS_GET_FORMAT:
        return ICERR_BADFORMAT;
    // Unknown messages from ICM_USER upwards belong to the compression protocol and are declined;
    // lower ones are general driver messages with a system default.
    default: return msg >= ICM_USER ? ICERR_UNSUPPORTED : DefDriverProc(id, hdrvr, msg, l1, l2);
    }
}

}  // namespace vfw_av
