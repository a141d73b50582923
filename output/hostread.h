/*
** hostread.h: KOVREL_READ_nn host reads and the panel identification.
*/
#pragma once
#include <cstdint>

namespace tvx {

/* Read slot n through the host and pack it into four PH data bytes (byte 0
** lowest); *orig receives the value read. */
uint32_t ReadHostSlot(int slot, double* orig);

/* PH 0, sent at once: negative code = the configured PanelId, else the
** code itself.  false when the card had no time for it in this call (it
** is then neither sent nor logged). */
bool SendPanelId(int32_t code);

}  // namespace tvx
