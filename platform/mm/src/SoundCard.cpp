// The card and the CD drive of the bench. The simulators live in a library of their own.
#include "plat/SoundCard.h"

#include "KindRegistry.h"
#include "plat/CdDrive.h"

namespace plat {
namespace {

mm::KindRegistry<SoundCard>& Cards() {
    static auto* r = new mm::KindRegistry<SoundCard>("Sound card", "Card");
    return *r;
}

mm::KindRegistry<CdDrive>& Drives() {
    static auto* r = new mm::KindRegistry<CdDrive>("CD", "Kind");
    return *r;
}

}  // namespace

void RegisterSoundCardKind(std::string kind, SoundCardMaker maker) { Cards().Register(std::move(kind), std::move(maker)); }
std::shared_ptr<SoundCard> CurrentSoundCard() { return Cards().Current(); }
void AttachSoundCard(std::shared_ptr<SoundCard> card) { Cards().Attach(std::move(card)); }

void RegisterCdDriveKind(std::string kind, CdDriveMaker maker) { Drives().Register(std::move(kind), std::move(maker)); }
std::shared_ptr<CdDrive> CurrentCdDrive() { return Drives().Current(); }
void AttachCdDrive(std::shared_ptr<CdDrive> drive) { Drives().Attach(std::move(drive)); }

}  // namespace plat
