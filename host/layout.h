/*
** layout.h: where things are in what the host hands the module.
**
** The module, the emulated host library, the test and fuzz hosts all lay
** out or read the same block, table and offsets; they take them from here
** so that a host built for the tests cannot drift from the one the module
** expects.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* The host block: pointer-sized slots. */
enum HostBlockSlot : int {
  kBlockSlotPrimary = 0,      /* the primary data area */
  kBlockSlotOffsets = 1,      /* the offset area */
  kBlockSlotPanelTable = 6,   /* the simulator's panel function table */
};

/* The two entries of the panel function table the module calls. */
enum PanelTableSlot : int {
  kPanelSlotRegister = 38,
  kPanelSlotRefresh = 40,
};

/* Each data area is this large. */
inline constexpr uint32_t kAreaSize = 0x10000;

/* Primary data area. */
inline constexpr uint32_t kTitleOffset = 0x3D00;      /* the aircraft title, NUL-terminated */
inline constexpr uint32_t kAltitudeFraction = 0x0570; /* altitude, 32.32 fixed point: low half */
inline constexpr uint32_t kAltitudeWhole = 0x0574;    /* ... and high half */

/* A 16-bit word the host or the panel fills with this holds no value: it
** is passed on as it is, never scaled, and a display shows it blank. */
inline constexpr uint32_t kNoValueWord = 0xFFFF;

/* Offset area. */
inline constexpr uint32_t kOffsetPressure = 0x0330;   /* barometric pressure word */
inline constexpr uint32_t kOffsetVmcpMode = 0x0500;   /* non-zero while the VMCP panel is on */
inline constexpr uint32_t kOffsetVmcpFlags = 0x051C;  /* which VMCP words hold no value */
inline constexpr uint32_t kOffsetCycleGate = 0x3364;  /* holds the cycles back while non-zero */

}  // namespace tvx
