// The audio renderer's volume step: PCM samples scaled by a gain per channel.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dshow_impl {

// Every sample of the block scaled by its gain and rounded half away from zero (std::lround of the
// product in double precision): 16-bit samples (an odd last byte stays as it is) or 8-bit ones
// around 128. Samples at even places take evenGain, at odd places oddGain (left and right of
// stereo; the same gain twice for mono).
void ApplyPcmGain(uint8_t* pcm, size_t bytes, int bitsPerSample, double evenGain, double oddGain);

// The forms this processor has, for comparing them: 0 the plain one, 1 with AVX2, 2 with AVX-512;
// the best of them is the one ApplyPcmGain takes. A form the processor lacks works as the plain one.
int BestPcmGainForm();
void ApplyPcmGainWith(int form, uint8_t* pcm, size_t bytes, int bitsPerSample, double evenGain, double oddGain);

// The plain form, in the processor's basic vector set where the compiler can make it so (gains
// within +-65535), one sample at a time otherwise; the forms with AVX2 and AVX-512 are held to it.
void ApplyPcmGainPlain(uint8_t* pcm, size_t bytes, int bitsPerSample, double evenGain, double oddGain);

}  // namespace dshow_impl
