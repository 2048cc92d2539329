// Video settings: standard, format, mode and sync through the device shadows, fades and position.
#include "KestorHardware.h"

#include "KestorSettings.h"

namespace {

// Writes the registers of a new set that differ from the shadow (or all of them) while the box is
// open; the caller then makes the new set its shadow.
void SendRegisters(KestorHardware* engine, const KestorDevice& shadow, KestorDevice& device, int& sendAll,
                   int extra) {
    // The flag is the caller's own member. While the box is closed the return below leaves it set,
    // so a full send asked for then is carried out by the first send after opening.
    sendAll = sendAll || extra;
    if (!engine->IsOpen())
        return;
    const char* name = device.GetRuntimeClass()->m_lpszClassName;
    if (sendAll)
        KestorTrace("%s ", name);
    const DWORD* next = device.GetRegisters();
    const DWORD* last = shadow.GetRegisters();
    const int first = device.GetFirstRegister();
    for (int i = 0; i < device.GetCount(); ++i) {
        if (sendAll || next[i] != last[i]) {
            if (!sendAll)
                KestorTrace("%s: %02X, %03X\n", name, first + i, static_cast<unsigned>(next[i]));
            device.WriteRegister(engine, first + i, static_cast<int>(next[i]));
        }
    }
    if (sendAll)
        KestorTrace("loaded\n");
    sendAll = 0;
}

}  // namespace

// The shadow is replaced even while the box is closed, so a setting made then is not lost. The
// copy is needed because writing registers takes a non-const device.
void KestorHardware::SendDecoder(const Decoder& device, int sendAll) {
    Decoder next(device);
    SendRegisters(this, m_decoder, next, m_decoderSendAll, sendAll);
    m_decoder = next;
}

void KestorHardware::SendEncoder(const Encoder7125& device, int sendAll) {
    Encoder7125 next(device);
    SendRegisters(this, m_encoder, next, m_encoderSendAll, sendAll);
    m_encoder = next;
}

void KestorHardware::SendMixer(const Corvane& device, int sendAll) {
    Corvane next(device);
    SendRegisters(this, m_mixer, next, m_mixerSendAll, sendAll);
    m_mixer.CopyFrom(next);
}

Corvane KestorHardware::DefaultMixer(int mode) const {
    Corvane mixer;
    mixer.SetStandard(m_standard);
    mixer.SetFormat(m_format);
    mixer.SetMode(mode);
    return mixer;
}

// m_standard has to change before Close, which rebuilds the decoder and encoder shadows from it.
// The image path is dropped because DownloadRbf would prefer that file to the new standard's own
// base image. An open box is reopened, since the two standards use different images, 5000 and
// 5001; a closed one only has its shadows changed.
int KestorHardware::SetVideoStandard(int standard) {
    m_standard = standard;
    m_imagePath.Empty();
    m_decoder.SetStandard(standard);
    m_encoder.SetStandard(standard);
    m_mixer.SetStandard(standard);
    if (!m_open)
        return 1;
    Close();
    return Open(1);
}

// Unlike the other settings this does not call EnsureImage: TryOpen uses it halfway through
// opening, and opening from here would recurse.
int KestorHardware::SetVideoFormat(int format) {
    m_format = format;
    Decoder decoder(m_decoder);
    decoder.SetFormat(format);
    SendDecoder(decoder, 0);
    Encoder7125 encoder(m_encoder);
    encoder.SetFormat(format);
    SendEncoder(encoder, 0);
    Corvane mixer(m_mixer);
    mixer.SetFormat(format);
    SendMixer(mixer, 0);
    return 1;
}

int KestorHardware::SetVideoMode(int mode) {
    EnsureImage(4);
    m_mode = mode;
    // A list with register words changes the mixer by itself, so a plain still replaces it first.
    // Loading the still also updates the mixer shadow, so the copy below is taken afterwards.
    if (m_fieldList.HasRegisterWords())
        LoadStill(0, 0, 0, 0);
    Corvane mixer(m_mixer);
    mixer.SetMode(mode);
    SendMixer(mixer, 0);
    Encoder7125 encoder(m_encoder);
    encoder.SetMode(mode);
    SendEncoder(encoder, 0);
    Decoder decoder(m_decoder);
    decoder.SetMode(mode);
    SendDecoder(decoder, 0);
    if (mode == KR_GRAPHIC_OVER_VIDEO) {
        // A mask or 32-bit picture loaded earlier is kept; the uniform plane is written only when
        // there is no alpha yet.
        if (!m_alphaSet)
            SetAlpha(255);
        m_overlay = 1;
    } else if (mode == KR_GRAPHIC_ONLY) {
        m_overlay = 0;
    }
    return 1;
}

int KestorHardware::SetVideoSync(int sync) {
    const int old = m_sync;
    m_sync = sync;
    if (!m_open)
        return 1;  // opening sets the sync back to live anyway
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetSync(sync);
    // Outside review, a list of more than two fields supplies the whole mixer set, in place of the
    // one prepared above.
    if (sync != KR_REVIEW && m_fieldList.GetFieldCount() > 2)
        mixer.CopyFrom(m_fieldList.GetReferenceShell());
    SendMixer(mixer, 0);
    Decoder decoder(m_decoder);
    decoder.SetSync(sync);
    SendDecoder(decoder, 0);
    Encoder7125 encoder(m_encoder);
    encoder.SetSync(sync);
    SendEncoder(encoder, 0);
    // Only a change into or out of review needs the switch; moving between two other syncs does
    // not. Register 0 is then written directly, because SendMixer has already stored its value in
    // the shadow and would skip it as unchanged.
    if ((old == KR_REVIEW) != (sync == KR_REVIEW)) {
        SendPacket(2, 0, 0x0C);
        SetDisplayMode(0);
        KestorTrace("Corvane: %02X, %03X\n", 0, static_cast<unsigned>(mixer.GetRegisters()[0]));
        WriteMixerRegister(0, static_cast<int>(mixer.GetRegisters()[0]));
    }
    return 1;
}

int KestorHardware::SetGraphicFade(int level) {
    EnsureImage(4);
    Corvane mixer(m_mixer);
    // Maps 0 to 1000 onto 0 to 128, rounding down: 500 gives 64, and anything below 8 gives 0.
    mixer.SetGraphicLevel(level * 128 / 1000);
    SendMixer(mixer, 0);
    return 1;
}

int KestorHardware::SetImageFade(int level) {
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetImageLevel(level * 128 / 1000);
    SendMixer(mixer, 0);
    return 1;
}

int KestorHardware::SetPosition(int x, int y) {
    const int doubling = m_fieldList.GetLineDoubling();
    // Nothing is sent when the loaded still already sits at this position. Otherwise both the
    // mixer and the list are moved, keeping the current line doubling.
    if (m_fieldList.IsStill(0, doubling, x, y))
        return 1;
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetPosition(x, y, 1);
    SendMixer(mixer, 0);
    LoadStill(0, doubling, x, y);
    return 1;
}

int KestorHardware::SetEncoderBars(int on) {
    EnsureImage(4);
    Encoder7125 encoder(m_encoder);
    encoder.SetColorBars(on);
    SendEncoder(encoder, 0);
    return 1;
}

// Goes straight to the chip and leaves m_encoder unchanged, so a later SendEncoder still compares
// with the old value.
int KestorHardware::SendEncoderCommand(int subaddress, int value) {
    SendI2C(Encoder7125::kI2cAddress, subaddress, value);
    return 1;
}

// Bypasses the m_decoder shadow in the same way.
int KestorHardware::SendDecoderCommand(int subaddress, int value) {
    SendI2C(Decoder::kI2cAddress, subaddress, value);
    return 1;
}
