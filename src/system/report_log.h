// The start-up log DATAFILE\REPORT.TXT: emptied at every start, then one text appended at a
// time by opening the file for appending and closing it again, so that it survives a crash.
#pragma once

inline constexpr const char* kReportLogPath = "DATAFILE\\REPORT.TXT";

// Creates or empties the log. Never fails visibly.
void reset_report_log();
// Appends `text` as it is (nothing for null); a log that cannot be opened is skipped.
void report_log(const char* text);
