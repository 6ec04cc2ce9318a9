// How a lower layer reaches an object that a layer above it owns: the state of
// a form, the stage report, a control of another subsystem's window. The owner
// is connected once (console/links.cpp); every use asks the source anew, so a
// form is still created, and loaded, the moment it is first used.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

template <class T>
class Link {
public:
  using Source = T& (*)();
  static void Connect(Source source) { source_ = source; }
  static T& Get() {
    if (!source_) {
      // A program built without its console: nothing could report or answer.
      std::fprintf(stderr, "strell-dvd: nothing connected for %s\n", typeid(T).name());
      std::abort();
    }
    return source_();
  }

private:
  static inline Source source_ = nullptr;
};
