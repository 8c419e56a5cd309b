// The CD-ROM drive of chess-cd: a drive letter mapped onto the host directory that holds the
// disc's files.
#pragma once

namespace dos {

// Maps `drive` onto the host directory named by $CHESS_CDROM when that is set and the drive
// is not mapped yet (C:, the game directory, is never remapped). True when the drive exists.
bool map_cdrom_drive(char drive);

}  // namespace dos
