// Looks up the type that the probe library's unnamed file registers: linked whole, it is found;
// linked in part, the look-up ends the program with the line that names the library.
#include <cstdio>

#include "engine/core/component.h"

int ProbeNamedFileAnswer();

int main() {
  if (ProbeNamedFileAnswer() != 42) return 2;
  if (engine::ComponentRegistry::Find("Probe.Registered")) {
    std::puts("found Probe.Registered");
    return 0;
  }
  std::puts("Probe.Registered not found, and nothing said why");
  return 1;
}
