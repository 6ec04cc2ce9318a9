// A trap shows the system's own message; the exception's text goes to standard
// error beside it, for the production log and an operator's bug report.
#pragma once
#include <cstdio>
#include <exception>

inline void NoteTrapCause(const char* where, const std::exception& e) {
  std::fprintf(stderr, "strell-dvd: %s: %s\n", where, e.what());
}

// Runs a step whose failure is passed over: its cause goes to standard error
// under `where` and the caller goes on.
template <class F>
void PassOverFailure(const char* where, F f) {
  try {
    f();
  } catch (const std::exception& e) {
    NoteTrapCause(where, e);
  }
}
