// A real parallel port through ppdev. Only the three standard registers are reachable; the data
// direction (control bit 5) goes through its own request.
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "plat/PortIo.h"

namespace plat {
namespace {

// Turns register reads at offsets 0 to 2 and writes at 0 and 2 into ioctl calls on one descriptor.
// OpenPpdevPort claims the port before handing the descriptor over, and the destructor releases
// that claim before closing. The last control byte written is kept for later reads and direction
// changes.
class PpdevPort : public PortIo {
public:
    explicit PpdevPort(int fd) : fd_(fd) {}
    ~PpdevPort() override {
        ioctl(fd_, PPRELEASE);
        close(fd_);
    }

    uint8_t In(uint16_t offset) override {
        // Stays 0xFF for an offset without a register.
        unsigned char v = 0xFF;
        switch (offset) {
        case 0:
            ioctl(fd_, PPRDATA, &v);
            break;
        case 1:
            ioctl(fd_, PPRSTATUS, &v);
            break;
        case 2:
            ioctl(fd_, PPRCONTROL, &v);
            // The driver supplies only the low four bits; the rest repeat the last write: after
            // 0x2C, a driver value of 0x0C reads back as 0x2C.
            v = static_cast<unsigned char>((v & 0x0F) | (control_ & 0xF0));
            break;
        default:
            break;  // no ECR, no FIFO
        }
        return v;
    }

    void Out(uint16_t offset, uint8_t value) override {
        if (offset == 0) {
            unsigned char v = value;
            ioctl(fd_, PPWDATA, &v);
        } else if (offset == 2) {
            int reverse = (value & 0x20) ? 1 : 0;
            if (reverse != ((control_ & 0x20) ? 1 : 0))
                ioctl(fd_, PPDATADIR, &reverse);
            unsigned char v = value & 0x0F;
            ioctl(fd_, PPWCONTROL, &v);
            control_ = value;
        }
    }

private:
    int fd_;
    uint8_t control_ = 0;
};

}  // namespace

std::shared_ptr<PortIo> OpenPpdevPort(const std::string& devicePath) {
    int fd = open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Exclusive access has to be requested before the claim, which is when ppdev applies it.
    if (ioctl(fd, PPEXCL) != 0 || ioctl(fd, PPCLAIM) != 0) {
        close(fd);
        return nullptr;
    }
    int mode = IEEE1284_MODE_BYTE;
    ioctl(fd, PPSETMODE, &mode);
    return std::make_shared<PpdevPort>(fd);
}

}  // namespace plat
