// The interrupt controller (port 20h): lines 0-7 map to vectors 8-15. A raised line is held
// pending while interrupts are disabled or while that line is in service, and goes to its
// vector as soon as it can. The end-of-interrupt command (20h to port 20h) ends service.
#pragma once
#include <cstdint>

void RaiseInterruptLine(uint8_t line);
// How many end-of-interrupt commands the controller has received (for tests).
uint32_t EndOfInterruptCount();
