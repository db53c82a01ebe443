// talverin: pump-and-treat well-field optimizer.
#include <cstdio>
#include <new>

#include "optimizer/input/setup.h"

int main() {
  TalverinState state;
  try {
    const SetupResult setup = runSetup(state);
    if (!setup.proceed) return setup.exitCode;
  } catch (const std::bad_alloc&) {
    std::printf("\n ** ERROR ** Not enough memory for the lists of the control file");
    return 1;
  }
  // The searches hand over here once they are built; set-up alone ends normally.
  return 0;
}
