// The bench's "deckcable": bench.ini [Ports] COMn=deckcable puts the deck cable on that serial
// port, with the decks and tapes of the bench's [Source deck] and [Record deck] sections.
#include "devices/DeckCable.h"
#include "plat/PortIo.h"

namespace devices {
namespace {

struct Registration {
    Registration() {
        plat::RegisterSerialDeviceKind("deckcable", [](const std::string&) -> std::shared_ptr<plat::PortDevice> {
            return DeckCable::Make(DeckCable::FromBench());
        });
    }
};
const Registration registration;

}  // namespace
}  // namespace devices
