// The platform's own decompressors for what AVI files from other programs commonly carry: Motion
// JPEG, DV, Cinepak, MPEG-4 part 2 (through libavcodec) and packed YUV 4:2:2 (through libswscale).
// They are installed under their four-character codes beside the registered compressors and give
// 24- or 32-bit RGB pictures of the frame's size. Opened to compress, Motion JPEG makes frames too
// (AvCompressors.cpp), and whole uncompressed frames have a compressor of their own.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../ic/IcInternal.h"
#include "AvInternal.h"

namespace vfw_av {
namespace {

// Decodes compressed and packed YUV video frames to RGB rows behind a single driver procedure.
// DRV_OPEN creates an Instance whose address arrives as the id of later messages. Its Begin picks
// an entry of the format table and opens a decoder where one is needed, Decompress then handles
// one frame at a time, and both kinds of input end in Convert, which writes the rows. An Instance
// opened to compress holds an Encoder instead, and the compression messages are passed on to it.
// BuiltIn turns the same table into the list of drivers to install.
struct Format {
    const char* code;  // as it is registered; frames' codes are matched without regard to case
    const char* name;
    AVCodecID codec;       // AV_CODEC_ID_NONE: packed YUV, converted directly
    AVPixelFormat packed;  // for packed YUV
};

// A row added here is both recognised by FormatOf and installed by BuiltIn. Each code must have
// four characters, since Code reads exactly that many; the first matching row wins.
const Format kFormats[] = {
    {"MJPG", "Motion JPEG", AV_CODEC_ID_MJPEG, AV_PIX_FMT_NONE},
    {"dvsd", "DV", AV_CODEC_ID_DVVIDEO, AV_PIX_FMT_NONE},
    {"dv25", "DV", AV_CODEC_ID_DVVIDEO, AV_PIX_FMT_NONE},
    {"dvsl", "DV", AV_CODEC_ID_DVVIDEO, AV_PIX_FMT_NONE},
    {"cvid", "Cinepak", AV_CODEC_ID_CINEPAK, AV_PIX_FMT_NONE},
    {"XVID", "MPEG-4 part 2", AV_CODEC_ID_MPEG4, AV_PIX_FMT_NONE},
    {"DIVX", "MPEG-4 part 2", AV_CODEC_ID_MPEG4, AV_PIX_FMT_NONE},
    {"DX50", "MPEG-4 part 2", AV_CODEC_ID_MPEG4, AV_PIX_FMT_NONE},
    {"FMP4", "MPEG-4 part 2", AV_CODEC_ID_MPEG4, AV_PIX_FMT_NONE},
    {"MP4V", "MPEG-4 part 2", AV_CODEC_ID_MPEG4, AV_PIX_FMT_NONE},
    {"YUY2", "YUV 4:2:2 (YUY2)", AV_CODEC_ID_NONE, AV_PIX_FMT_YUYV422},
    {"YUYV", "YUV 4:2:2 (YUYV)", AV_CODEC_ID_NONE, AV_PIX_FMT_YUYV422},
    {"UYVY", "YUV 4:2:2 (UYVY)", AV_CODEC_ID_NONE, AV_PIX_FMT_UYVY422},
    {"2vuy", "YUV 4:2:2 (2vuy)", AV_CODEC_ID_NONE, AV_PIX_FMT_UYVY422},
};

DWORD Code(const char* text) { return mmioFOURCC(text[0], text[1], text[2], text[3]); }

const Format* FormatOf(DWORD compression) {
    for (const Format& f : kFormats)
        if (vfw_ic::SameCode(Code(f.code), compression))
            return &f;
    return nullptr;
}

LONG Rows(const BITMAPINFOHEADER& b) { return b.biHeight < 0 ? -b.biHeight : b.biHeight; }

// The input's depth is not checked, because the code alone determines how the data is read.
bool InputOk(const BITMAPINFOHEADER* in) {
    return in && FormatOf(in->biCompression) && in->biWidth > 0 && in->biWidth <= 8192 && in->biHeight != 0 &&
           Rows(*in) <= 8192;
}

// The caller must make sure that out is not null. Its height may differ in sign from the input's;
// that sign selects the row order in Convert.
bool OutputOk(const BITMAPINFOHEADER* in, const BITMAPINFOHEADER* out) {
    return out->biCompression == BI_RGB && (out->biBitCount == 24 || out->biBitCount == 32) &&
           out->biWidth == in->biWidth && Rows(*out) == Rows(*in);
}

// State of one opened driver. The libavcodec members stay null for packed YUV, which goes straight
// to the scaler.
struct Instance {
    // The code it was opened with, used for the description only; Begin goes by the code in the
    // frame's header.
    DWORD handler = 0;
    Encoder* encoder = nullptr;  // opened to compress
    // Points into kFormats, or is null when no decompression has begun, which Decompress checks
    // first.
    const Format* format = nullptr;
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    BITMAPINFOHEADER in{}, out{};

    // Frees what decompression uses and can be repeated. The encoder is left alone, as it lives
    // until DRV_CLOSE.
    void End() {
        sws_freeContext(sws);
        sws = nullptr;
        avcodec_free_context(&ctx);
        av_frame_free(&frame);
        av_packet_free(&packet);
        format = nullptr;
    }

    LRESULT Begin(const BITMAPINFOHEADER* i, const BITMAPINFOHEADER* o) {
        // Drops an earlier session first, so a second Begin neither leaks nor mixes two formats.
        End();
        if (!InputOk(i) || !o || !OutputOk(i, o))
            return ICERR_BADFORMAT;
        in = *i;
        out = *o;
        format = FormatOf(i->biCompression);
        // Packed YUV needs no decoder; the scaler is created when the first frame is converted.
        if (format->codec == AV_CODEC_ID_NONE)
            return ICERR_OK;
        const AVCodec* codec = avcodec_find_decoder(format->codec);
        if (!codec)
            return ICERR_UNSUPPORTED;
        ctx = avcodec_alloc_context3(codec);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!ctx || !frame || !packet)
            return End(), ICERR_MEMORY;
        ctx->width = i->biWidth;
        ctx->height = Rows(*i);
        // Passes the original code along, since one decoder serves several codes and may treat
        // their streams differently.
        ctx->codec_tag = i->biCompression;
        // Decoding on several threads can delay pictures by some frames, while the caller expects
        // each picture from the call that supplied its data.
        ctx->thread_count = 1;
        if (avcodec_open2(ctx, codec, nullptr) < 0)
            return End(), ICERR_BADFORMAT;
        return ICERR_OK;
    }

    // Turns a decoded or packed picture into the RGB rows of the output, bottom-up unless asked
    // otherwise.
    LRESULT Convert(const uint8_t* const planes[], const int strides[], AVPixelFormat from, int width, int height,
                    uint8_t* bits) {
        // A stream can decode to another size than its header claimed. The caller's buffer was
        // sized from the header, so such a picture is refused rather than written.
        if (width != out.biWidth || height != Rows(out))
            return ICERR_BADFORMAT;
        const AVPixelFormat to = out.biBitCount == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
        // The context is reused while size and pixel formats stay the same and rebuilt when a
        // decoder changes its format.
        sws = sws_getCachedContext(sws, width, height, from, width, height, to, SWS_BICUBIC | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
        if (!sws)
            return ICERR_INTERNAL;
        const int stride = ((width * out.biBitCount + 31) / 32) * 4;
        uint8_t* dst[4] = {bits, nullptr, nullptr, nullptr};
        int dstStride[4] = {stride, 0, 0, 0};
        // A positive height means bottom-up, so writing starts at the last row and moves
        // backwards: 640 by 480 at 24 bits has a stride of 1920 and starts at 479 * 1920 = 919680.
        if (out.biHeight > 0) {
            dst[0] = bits + size_t(height - 1) * stride;
            dstStride[0] = -stride;
        }
        sws_scale(sws, planes, strides, 0, height, dst, dstStride);
        return ICERR_OK;
    }

    // Only biSizeImage is read from the frame's own header; dimensions and output format are those
    // given to Begin.
    LRESULT Decompress(const ICDECOMPRESS* d) {
        if (!format || !d || !d->lpbiInput || !d->lpInput || !d->lpOutput)
            return ICERR_BADPARAM;
        const BITMAPINFOHEADER& i = *d->lpbiInput;
        const DWORD size = i.biSizeImage;
        auto* bits = static_cast<uint8_t*>(d->lpOutput);
        if (format->codec == AV_CODEC_ID_NONE) {
            // Packed 4:2:2 takes two bytes a pixel, so a row of 720 pixels is 1440 bytes.
            const int stride = in.biWidth * 2;
            // A short frame is refused before the scaler can read past its end; extra bytes are
            // ignored. The 64-bit product cannot overflow.
            if (uint64_t(size) < uint64_t(stride) * Rows(in))
                return ICERR_BADSIZE;
            const uint8_t* planes[4] = {static_cast<const uint8_t*>(d->lpInput), nullptr, nullptr, nullptr};
            const int strides[4] = {stride, 0, 0, 0};
            return Convert(planes, strides, format->packed, in.biWidth, Rows(in), bits);
        }
        // The limit of 256 MiB also makes the cast to int below lossless.
        if (size == 0 || size > (1u << 28))
            return ICERR_BADSIZE;
        // The data is copied because libavcodec reads a little past the end and needs zeroed
        // padding there, which av_new_packet provides and the caller's buffer does not promise.
        if (av_new_packet(packet, int(size)) < 0)
            return ICERR_MEMORY;
        std::memcpy(packet->data, d->lpInput, size);
        if (!(d->dwFlags & ICDECOMPRESS_NOTKEYFRAME))
            packet->flags |= AV_PKT_FLAG_KEY;
        int rc = avcodec_send_packet(ctx, packet);
        // Released before the result is tested, so a failed send does not keep the data.
        av_packet_unref(packet);
        if (rc < 0)
            return ICERR_ERROR;
        rc = avcodec_receive_frame(ctx, frame);
        // In this case the output buffer is left as the caller passed it.
        if (rc == AVERROR(EAGAIN))
            return ICERR_OK;  // a decoder that holds frames back gives this one later
        if (rc < 0)
            return ICERR_ERROR;
        LRESULT result = ICERR_OK;
        // A hurried frame is still decoded, because later frames may build on it; only the
        // conversion is skipped and the output stays untouched.
        if (!(d->dwFlags & ICDECOMPRESS_HURRYUP))
            result = Convert(frame->data, frame->linesize, AVPixelFormat(frame->format), frame->width, frame->height,
                             bits);
        av_frame_unref(frame);
        return result;
    }
};

void PutWide(WCHAR* out, size_t capacity, const std::string& text) {
    std::memset(out, 0, capacity * sizeof(WCHAR));
    for (size_t i = 0; i < text.size() && i + 1 < capacity; ++i)
        out[i] = WCHAR(static_cast<unsigned char>(text[i]));
}

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2) {
    // The id is what DRV_OPEN returned. It can be 0 for messages sent without an open driver,
    // hence the tests for null below.
    auto* inst = reinterpret_cast<Instance*>(id);
    switch (msg) {
    case DRV_LOAD: {
        static std::once_flag once;
        std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
        return 1;
    }
    case DRV_OPEN: {
        auto* open = reinterpret_cast<ICOPEN*>(l2);
        if (open && !vfw_ic::SameCode(open->fccType, ICTYPE_VIDEO) && !vfw_ic::SameCode(open->fccType, streamtypeVIDEO))
            return 0;
        // An open to compress is refused where the code is only read, so those are no
        // compressor's choice.
        Encoder* encoder = nullptr;
        // Other modes, ICMODE_QUERY among them, get an Instance without an encoder, which answers
        // compression queries with a refusal.
        if (open && (open->dwFlags == ICMODE_COMPRESS || open->dwFlags == ICMODE_FASTCOMPRESS)) {
            encoder = OpenEncoder(open->fccHandler);
            if (!encoder)
                return 0;
        }
        auto* made = new Instance;
        made->handler = open ? open->fccHandler : 0;
        made->encoder = encoder;
        if (open)
            open->dwError = ICERR_OK;
        return reinterpret_cast<LRESULT>(made);
    }
    case DRV_CLOSE:
        if (inst) {
            // Instance has no destructor that frees its members, so this must precede the delete.
            inst->End();
            CloseEncoder(inst->encoder);
            delete inst;
        }
        return 1;
    case ICM_GETINFO: {
        // An instance opened to compress describes itself as the encoder does, with its quality
        // flag.
        if (inst && inst->encoder)
            return EncoderMessage(inst->encoder, msg, l1, l2);
        auto* info = reinterpret_cast<ICINFO*>(l1);
        if (!info || DWORD(l2) < sizeof(ICINFO))
            return 0;
        // An unknown code gives a null entry and so the general names below.
        const Format* f = inst ? FormatOf(inst->handler) : nullptr;
        info->dwSize = sizeof *info;
        info->fccType = ICTYPE_VIDEO;
        info->fccHandler = inst ? inst->handler : 0;
        info->dwFlags = 0;
        info->dwVersion = 0x00010000;
        info->dwVersionICM = ICVERSION;
        PutWide(info->szName, 16, f ? f->code : "AV");
        PutWide(info->szDescription, 128, f ? f->name : "Video decompressor");
        return sizeof *info;
    }
    case ICM_DECOMPRESS_QUERY: {
        auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(l1);
        auto* out = reinterpret_cast<const BITMAPINFOHEADER*>(l2);
        if (!InputOk(in))
            return ICERR_BADFORMAT;
        // With no output given, the question is whether the input can be decoded at all.
        return !out || OutputOk(in, out) ? ICERR_OK : ICERR_BADFORMAT;
    }
    case ICM_DECOMPRESS_GET_FORMAT: {
        auto* in = reinterpret_cast<const BITMAPINFOHEADER*>(l1);
        auto* out = reinterpret_cast<BITMAPINFOHEADER*>(l2);
        if (!InputOk(in))
            return ICERR_BADFORMAT;
        if (!out)
            return sizeof(BITMAPINFOHEADER);
        std::memset(out, 0, sizeof *out);
        out->biSize = sizeof *out;
        out->biWidth = in->biWidth;
        out->biHeight = Rows(*in);
        out->biPlanes = 1;
        out->biBitCount = 24;
        out->biCompression = BI_RGB;
        // Whole padded rows: 720 by 576 gives a stride of 2160 and 2160 * 576 = 1244160 bytes.
        out->biSizeImage = DWORD(((in->biWidth * 24 + 31) / 32) * 4 * Rows(*in));
        return ICERR_OK;
    }
    case ICM_DECOMPRESS_BEGIN:
        return inst ? inst->Begin(reinterpret_cast<const BITMAPINFOHEADER*>(l1),
                                  reinterpret_cast<const BITMAPINFOHEADER*>(l2))
                    : ICERR_BADHANDLE;
    case ICM_DECOMPRESS:
        return inst ? inst->Decompress(reinterpret_cast<const ICDECOMPRESS*>(l1)) : ICERR_BADHANDLE;
    case ICM_DECOMPRESS_END:
        if (inst)
            inst->End();
        return ICERR_OK;
    case ICM_COMPRESS_QUERY:
        // The answer without an encoder is a bad format, the same as for a picture that cannot be
        // taken.
        return inst && inst->encoder ? EncoderMessage(inst->encoder, msg, l1, l2) : ICERR_BADFORMAT;
    case ICM_COMPRESS:
    case ICM_COMPRESS_BEGIN:
    case ICM_COMPRESS_END:
    case ICM_COMPRESS_GET_FORMAT:
    case ICM_COMPRESS_GET_SIZE:
    case ICM_GETDEFAULTQUALITY:
    case ICM_GETQUALITY:
    case ICM_SETQUALITY:
        return inst && inst->encoder ? EncoderMessage(inst->encoder, msg, l1, l2) : ICERR_UNSUPPORTED;
    default:
        return msg >= ICM_USER ? ICERR_UNSUPPORTED : DefDriverProc(id, hdrvr, msg, l1, l2);
    }
}

}  // namespace
}  // namespace vfw_av

namespace vfw_ic {

std::vector<Entry> BuiltIn() {
    std::vector<Entry> out;
    // Whole frames have a procedure of their own. The table's codes all share DriverProc, which
    // learns from fccHandler at DRV_OPEN which of them was asked for.
    out.push_back({ICTYPE_VIDEO, vfw_av::kFullFramesCode, {}, &vfw_av::FullFramesProc});
    for (const vfw_av::Format& f : vfw_av::kFormats)
        out.push_back({ICTYPE_VIDEO, vfw_av::Code(f.code), {}, &vfw_av::DriverProc});
    return out;
}

}  // namespace vfw_ic
