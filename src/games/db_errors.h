// The small error codes of the collection layer (0 is success). Database tools turn them into
// messages through their table.
#pragma once

enum DbError : int {
  kDbOk = 0,
  kDbOffBoardMove = 4,         // a move from or to an off-board square
  kDbTooManyMoves = 5,      // foreign record with too many move bytes
  kDbNoMemory = 7,          // out of memory, or no room in a buffer
  kDbIndexCreate = 9,
  kDbDataOpen = 10,
  kDbIndexOpen = 11,
  kDbDataCreate = 12,
  kDbWriteNothing = 14,
  kDbWriteShort = 15,
  kDbSeek = 16,
  kDbBadRecord = 17,        // bad frame, unsupported format, bad move code or marker
  kDbRead = 18,
  kDbNotCollection = 20,
  kDbPositionRefused = 21,  // a position refused or not wanted; a game number out of range
  kDbRecordTooLong = 22,    // a record too long, or its position refused
  kDbPositionMemory = 23,
  kDbRefused = 24,          // refused by the header flag
  kDbLocked = 25,           // description locked, or a bad comment entry
  kDbMissing = 27,          // collection does not exist
  kDbEnd = 28,              // end of the data
  kDbNoWriter = 42,         // the format has no writer
};
