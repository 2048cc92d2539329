// The bench's "box": bench.ini [Ports] LPTn=box puts one behind that port. [Box] ECR=0 makes the
// port one without an ECR; [Box] Pulse=7 gives the revision whose field pulse is on status bit 7.
#include "devices/Box.h"
#include "plat/IniFile.h"

namespace devices {
namespace {

struct Registration {
    Registration() {
        plat::RegisterPortIoKind("box", [](const std::string&, uint16_t) -> std::shared_ptr<plat::PortIo> {
            bool ecr = plat::BenchSetting("Box", "ECR", "1") != "0";
            auto line = plat::BenchSetting("Box", "Pulse", "4") == "7" ? Box::PulseLine::Bit7
                                                                       : Box::PulseLine::Bit4;
            return std::make_shared<Box>(ecr, line);
        });
    }
};
const Registration registration;

}  // namespace
}  // namespace devices
