#include "platform/pc/video_bios.h"

#include "platform/dos/interrupts.h"
#include "platform/dos/text_screen.h"

namespace {
constexpr std::uint16_t vgaFontHeight = 16;
constexpr std::uint16_t vgaRowsMinusOne = 24;

// Equipment word: bits 4-5 = 10b, 80x25 colour; one diskette drive.
constexpr std::uint16_t equipmentWord = 0x0021;

void VideoBios(RegisterRecord& r) {
    switch (r.ah()) {
        case video::setCursorType: SetCursorShape(r.ch(), r.cl()); break;
        case video::characterGenerator:
            if (r.al() == video::fontInformation) {
                r.cx = vgaFontHeight;
                r.setDl(static_cast<std::uint8_t>(vgaRowsMinusOne));
            }
            break;
        case video::alternateSelect:
            if (r.bl() == video::egaInformation) {
                r.setBh(0);     // colour display
                r.setBl(3);     // 256 KB of video memory
                r.cx = 0x0009;  // feature bits 0, switch settings 9
            }
            break;
        default: break;
    }
}

void EquipmentList(RegisterRecord& r) { r.ax = equipmentWord; }
}  // namespace

void BootVideoBios() {
    SetSoftwareInterrupt(video::interrupt, &VideoBios);
    SetSoftwareInterrupt(video::equipmentInterrupt, &EquipmentList);
}
