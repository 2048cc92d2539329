// The bench's sound card: [Sound card] Card=simulated (the default) puts the simulated card in the
// machine; its other keys choose the variant (see SoundCard::FromBench).
#include "devices/SoundCard.h"

namespace devices {
namespace {

struct Registration {
    Registration() {
        plat::RegisterSoundCardKind("simulated", [] {
            return std::make_shared<SoundCard>(SoundCard::FromBench());
        });
    }
};
const Registration registration;

}  // namespace
}  // namespace devices
