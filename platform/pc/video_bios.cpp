#include "platform/pc/video_bios.h"

#include "platform/dos/interrupts.h"
#include "platform/dos/text_screen.h"
#include "platform/pc/video_adapters.h"

namespace {
constexpr std::uint16_t egaRowsMinusOne = 24;

// What each adapter's BIOS answers. Equipment word bits 4-5: 10b 80x25 colour, 11b 80x25
// monochrome; bit 0: a diskette drive. MDA and CGA have no EGA functions (12h, 11h/30h) and leave
// the registers of such a call as they were.
struct AdapterBios {
    std::uint16_t equipmentWord;
    bool egaFunctions;
    std::uint8_t display;  // EGA information BH: 0 colour, 1 monochrome
    std::uint16_t fontHeight;
};
constexpr AdapterBios mdaBios{0x0031, false, 0, 0};
constexpr AdapterBios cgaBios{0x0021, false, 0, 0};
constexpr AdapterBios egaMonoBios{0x0031, true, 1, 14};
constexpr AdapterBios vgaBios{0x0021, true, 0, 16};

AdapterBios bios = vgaBios;

void VideoBios(RegisterRecord& r) {
    switch (r.ah()) {
        case video::setCursorType: SetCursorShape(r.ch(), r.cl()); break;
        case video::characterGenerator:
            if (bios.egaFunctions && r.al() == video::fontInformation) {
                r.cx = bios.fontHeight;
                r.setDl(static_cast<std::uint8_t>(egaRowsMinusOne));
            }
            break;
        case video::alternateSelect:
            if (bios.egaFunctions && r.bl() == video::egaInformation) {
                r.setBh(bios.display);
                r.setBl(3);     // 256 KB of video memory
                r.cx = 0x0009;  // feature bits 0, switch settings 9
            }
            break;
        default: break;
    }
}

void EquipmentList(RegisterRecord& r) { r.ax = bios.equipmentWord; }

AdapterBios BiosOf(DisplayAdapter adapter) {
    switch (adapter) {
        case DisplayAdapter::mda: return mdaBios;
        case DisplayAdapter::cga: return cgaBios;
        case DisplayAdapter::egaMono: return egaMonoBios;
        case DisplayAdapter::vga: break;
    }
    return vgaBios;
}
}  // namespace

void BootVideoBiosOf(DisplayAdapter adapter) {
    bios = BiosOf(adapter);
    SetSoftwareInterrupt(video::interrupt, &VideoBios);
    SetSoftwareInterrupt(video::equipmentInterrupt, &EquipmentList);
}

void BootVideoBios() { BootVideoBiosOf(DisplayAdapter::vga); }
