// libavcodec's IMA ADPCM decoder as the benchmarks' anchor for the compression manager and the
// media files' sound.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <cstdint>
#include <vector>

#include "bench_kit.h"

namespace bench_kit {

// Decodes the blocks handed over in pieces of `piece` bytes, as a player would; the seconds of this
// thread's processor time it took, and the sample frames made in *samples.
inline double DecodeImaWithLibavcodec(const std::vector<uint8_t>& coded, int rate, int channels, int blockAlign,
                                      size_t piece, size_t* samples) {
    const double start = ThreadSeconds();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = rate;
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->block_align = blockAlign;
    ctx->bits_per_coded_sample = 4;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    *samples = 0;
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        for (size_t at = 0; at + piece <= coded.size(); at += piece) {
            packet->data = const_cast<uint8_t*>(coded.data() + at);
            packet->size = int(piece);
            if (avcodec_send_packet(ctx, packet) < 0)
                break;
            while (avcodec_receive_frame(ctx, frame) == 0)
                *samples += size_t(frame->nb_samples);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return ThreadSeconds() - start;
}

}  // namespace bench_kit
