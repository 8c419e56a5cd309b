// The up-call tables: entries a lower layer calls and a higher one fills at start-up. An entry
// nobody filled is an internal error naming it; tests and chesstool fill the tables with
// headless recorders the way the program fills them with the real routines. The few entries a
// table marks "optional" are called through call_optional and may stay empty.
#pragma once

#include <string>
#include <utility>

#include "system/program_exit.h"

[[noreturn]] inline void missing_upcall(const char* table, const char* entry) {
  const std::string text = std::string("up-call not installed: ") + table + "." + entry;
  internal_error(text.c_str());
}

// The filled entry; a missing one stops the program.
template <class Fn>
Fn* required_upcall(Fn* entry, const char* table, const char* name) {
  if (!entry) missing_upcall(table, name);
  return entry;
}

// An optional entry: called when filled (the result type's default otherwise).
template <class Fn, class... Args>
auto call_optional(Fn* entry, Args&&... args) {
  using Result = decltype(entry(std::forward<Args>(args)...));
  if (!entry) return Result();
  return entry(std::forward<Args>(args)...);
}

// Calls entry `name` of `table`, the table's name given as text.
#define CALL_UPCALL(table, table_name, name) (*required_upcall((table).name, table_name, #name))
