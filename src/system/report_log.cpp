/*
 * Each call opens the log, writes and lets the handle go at once.
 */
#include "system/report_log.h"

#include <cstring>

#include "platform/dos_files.h"

// Opening with "wt" truncates the file; the returned handle is dropped at once, which closes it.
void reset_report_log() { dos::File::open(kReportLogPath, "wt"); }

void report_log(const char* text) {
  if (!text) return;
  auto f = dos::File::open(kReportLogPath, "at");
  if (!f) return;
  f->write(text, std::strlen(text));
}
