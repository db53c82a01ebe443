// PLACEHOLDER until the restart file is built: restart is refused at the search start.
#include "optimizer/mode1/restart_file.h"

#include "optimizer/trial/console_stop.h"

void writeRestartMode1(TalverinState&, int) {}

int readRestartMode1(TalverinState&) {
  stopWithMessage("\n ** ERROR ** Restarting is not available yet; set restart to 0", 1);
}
