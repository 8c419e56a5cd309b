// The PC speaker beep and the printer's readiness.
#pragma once

// The speaker at 512 Hz for 100 ms.
void beep();
// True when the first printer reports none of time-out (0x01), I/O error (0x08) and out of
// paper (0x20).
bool printer_ready();
