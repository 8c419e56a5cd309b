/*
 * Sounds the speaker and reads the first printer's status bits through the platform.
 */
#include "system/pc_devices.h"

#include "platform/platform.h"

void beep() { platform::speaker_tone(512, 100); }

bool printer_ready() { return (platform::printer_status() & (0x01 | 0x08 | 0x20)) == 0; }
