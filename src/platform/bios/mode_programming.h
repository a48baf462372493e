#pragma once
#include <cstdint>

#include "platform/bios/bios_modes.h"
#include "platform/ports.h"

// What the video BIOS's parameter tables do on each adapter: load the registers of a mode
// through the port bus (each adapter's row in platform/adapter_table.cpp names its loader).
// Clearing video memory, the palette registers, the DAC and the BIOS data area are the mode
// set's own work (video_bios_mode.cpp).
namespace platform {

// EGA, VGA and SVGA: sequencer, CRT controller, graphics controller and the attribute
// controller's mode registers for every mode of their tables. The SVGA's also turn its
// extensions on for the VESA modes and off for the others, and put both windows at 0.
void ega_load_mode_registers(PortBus& ports, const BiosMode& mode);
void vga_load_mode_registers(PortBus& ports, const BiosMode& mode);
void svga_load_mode_registers(PortBus& ports, const BiosMode& mode);
// The SVGA's 64 KB windows at A000: window 0 (A) takes writes, window 1 (B) serves reads.
void vga_set_window(PortBus& ports, uint8_t window, uint16_t position);
uint16_t vga_window(PortBus& ports, uint8_t window);

// CGA: CRT controller, mode control (0x3D8) and colour select (0x3D9) of modes 0-6.
void cga_load_mode_registers(PortBus& ports, const BiosMode& mode);

// Hercules card in BIOS mode 7: the text state a BIOS leaves (80 x 25, video on).
void hercules_load_text_registers(PortBus& ports);

}  // namespace platform
