/*
** joystick.h: button scanning, axis reading and their actions.
*/
#pragma once
#include <cstdint>

namespace tvx {

struct EventDef;

extern uint32_t PrevButtons[16];

int ScanButtons();
void ReadAxisActions();
void ReadAxisEvents();
void WriteHostValue(const EventDef& row, uint32_t x);

void joystickResetState();

}  // namespace tvx
