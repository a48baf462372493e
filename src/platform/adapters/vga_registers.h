#pragma once
#include <cstdint>

// The EGA/VGA register file by name: the ports, the index of every register of the sequencer,
// graphics controller, CRT controller and attribute controller, and the bits the model uses.
namespace platform {

constexpr uint8_t kVgaAllPlanes = 0x0F;  // a mask of the four planes (map mask, set/reset, ...)

namespace vga_port {
constexpr uint16_t kAttribute = 0x3C0;      // index and data through the flip-flop
constexpr uint16_t kAttributeRead = 0x3C1;  // the data (VGA)
constexpr uint16_t kMiscWrite = 0x3C2;      // write: misc output; read: input status 0
constexpr uint16_t kSequencerIndex = 0x3C4, kSequencerData = 0x3C5;
constexpr uint16_t kPelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;  // read: the DAC state
constexpr uint16_t kDacWriteIndex = 0x3C8, kDacData = 0x3C9;
constexpr uint16_t kFeatureRead = 0x3CA;
constexpr uint16_t kMiscRead = 0x3CC;
constexpr uint16_t kGraphicsIndex = 0x3CE, kGraphicsData = 0x3CF;
// The CRT controller and input status 1, from 0x3D0 or 0x3B0 as misc output bit 0 selects.
constexpr uint16_t kColourBase = 0x3D0, kMonoBase = 0x3B0;
constexpr uint16_t kCrtcIndex = 0x4, kCrtcData = 0x5, kInputStatus1 = 0xA;  // from the base
constexpr uint16_t kColourCrtcIndex = kColourBase + kCrtcIndex, kMonoCrtcIndex = kMonoBase + kCrtcIndex;
constexpr uint16_t kColourInputStatus1 = kColourBase + kInputStatus1, kMonoInputStatus1 = kMonoBase + kInputStatus1;
}  // namespace vga_port

namespace vga_misc {
constexpr uint8_t kColourPorts = 0x01;    // CRT controller at 0x3D4, else 0x3B4
constexpr uint8_t kNegativeVSync = 0x80;  // the EGA's 350-line monitor
constexpr uint8_t kInputStatus0 = 0x10;   // switch sense high, no retrace interrupt
}  // namespace vga_misc

namespace vga_status {  // input status 1
constexpr uint8_t kNotDisplaying = 0x01, kVerticalRetrace = 0x08;
}  // namespace vga_status

namespace vga_dac {
constexpr uint8_t kStateWriting = 0x00, kStateReading = 0x03;  // the DAC state port
constexpr uint8_t kLevel = 0x3F;                               // six bits a colour component
}  // namespace vga_dac

namespace vga_seq {
constexpr uint8_t kReset = 0x00, kClockingMode = 0x01, kMapMask = 0x02, kCharacterMap = 0x03, kMemoryMode = 0x04;
constexpr uint8_t kLastStandard = kMemoryMode;
// The SVGA extensions (see vga.h).
constexpr uint8_t kExtendedMode = 0x10, kWindowA = 0x11, kWindowB = 0x13;  // windows: low, then high byte
constexpr uint8_t kLineWidth = 0x15;                                       // low, then high byte
constexpr uint8_t kStartHigh = 0x17;                                       // bits 0-3: start address bits 16-19
constexpr uint8_t kStartHighBits = 0x0F;
constexpr uint8_t kFirstExtension = kExtendedMode, kLastExtension = kStartHigh;

constexpr uint8_t kSynchronousReset = 0x01, kRunning = 0x03;           // reset register values
constexpr uint8_t kEightDotCharacters = 0x01, kScreenOff = 0x20;       // clocking mode
constexpr uint8_t kSequential = 0x04, kChain4 = 0x08;                  // memory mode; sequential: odd/even off
constexpr uint8_t kExtendedAddressing = 0x01, kFullRatePixels = 0x02;  // extended mode
}  // namespace vga_seq

namespace vga_gc {
constexpr uint8_t kSetReset = 0x00, kEnableSetReset = 0x01, kColourCompare = 0x02, kDataRotate = 0x03, kReadMap = 0x04,
                  kMode = 0x05, kMiscellaneous = 0x06, kColourDontCare = 0x07, kBitMask = 0x08;
constexpr uint8_t kLast = kBitMask;

constexpr uint8_t kRotateCount = 0x07, kFunctionShift = 3;  // data rotate: count, logical function bits 3-4
constexpr uint8_t kFunctionBits = 0x1F;                     // count and function together
constexpr uint8_t kWriteMode = 0x03, kReadCompare = 0x08, kOddEvenReads = 0x10, kShiftInterleave = 0x20,
                  kShift256 = 0x40;                                                        // mode
constexpr uint8_t kWriteData = 0, kWriteLatches = 1, kWriteColour = 2, kWriteMasked = 3;   // write modes
constexpr uint8_t kFunctionMove = 0, kFunctionAnd = 1, kFunctionOr = 2, kFunctionXor = 3;  // logical functions
constexpr uint8_t kMemoryMapShift = 2;  // miscellaneous bits 2-3: where A000-BFFF show the memory
}  // namespace vga_gc

namespace vga_crtc {
// 0x00-0x0F are the 6845's registers too: the CGA's and the Hercules card's go by the same names.
constexpr uint8_t kHorizontalTotal = 0x00, kHorizontalDisplayEnd = 0x01, kHorizontalBlankStart = 0x02,
                  kHorizontalBlankEnd = 0x03, kHorizontalRetraceStart = 0x04, kHorizontalRetraceEnd = 0x05,
                  kVerticalTotal = 0x06, kOverflow = 0x07, kPresetRowScan = 0x08, kMaxScanLine = 0x09,
                  kCursorStart = 0x0A, kCursorEnd = 0x0B, kStartHigh = 0x0C, kStartLow = 0x0D, kCursorHigh = 0x0E,
                  kCursorLow = 0x0F, kVerticalRetraceStart = 0x10, kVerticalRetraceEnd = 0x11,
                  kVerticalDisplayEnd = 0x12, kOffset = 0x13, kUnderline = 0x14, kVerticalBlankStart = 0x15,
                  kVerticalBlankEnd = 0x16, kModeControl = 0x17, kLineCompare = 0x18;
constexpr uint8_t kLast = kLineCompare;

constexpr uint8_t kDisplayEndBit8 = 0x02, kLineCompareBit8 = 0x10, kDisplayEndBit9 = 0x40;  // overflow
constexpr uint8_t kScanLines = 0x1F, kDoubleScan = 0x80;                                    // max scan line
constexpr uint8_t kProtect = 0x80;  // vertical retrace end: registers 0-7 read-only
constexpr uint8_t kLastProtected = kOverflow;
constexpr uint8_t kUnderlineRow = 0x1F, kDoubleWords = 0x40;             // underline location
constexpr uint8_t kNoBank13 = 0x01, kNoBank14 = 0x02, kByteMode = 0x40;  // mode control; clear: row scan in bit 13/14
}  // namespace vga_crtc

namespace vga_attr {
constexpr uint8_t kLastPalette = 0x0F;
constexpr uint8_t kModeControl = 0x10, kOverscan = 0x11, kColourPlaneEnable = 0x12, kHorizontalPanning = 0x13,
                  kColourSelect = 0x14;
constexpr uint8_t kLastEga = kHorizontalPanning, kLast = kColourSelect;

constexpr uint8_t kIndex = 0x1F, kPaletteOn = 0x20;  // index port: register, bit 5 the palette feeds the screen
constexpr uint8_t kGraphics = 0x01, kMonochrome = 0x02, kLineGraphics = 0x04, kBlink = 0x08,
                  kPaletteBits54 = 0x80;  // mode control
constexpr uint8_t kPanning = 0x07;
constexpr uint8_t kSelect54 = 0x03, kSelect76 = 0x0C;  // colour select
}  // namespace vga_attr

}  // namespace platform
