// load_probe LIBRARY: loads a shared library in a process of its own, where
// nothing else has been loaded, and says why when it cannot.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (!dlopen(argv[1], RTLD_NOW | RTLD_LOCAL)) {
    std::puts(dlerror());
    return 1;
  }
  return 0;
}
