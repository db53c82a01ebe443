// talvemod.exe: steady-state groundwater flow from a MODFLOW-2005 name file
// (first argument, or talvemod.nam in the working directory).
#include <cstdio>

#include "simulators/flow/flow_run.h"

int main(int argc, char** argv) {
  const char* nameFile = argc > 1 ? argv[1] : tflow::kDefaultNameFile;
  return tflow::runFlowProgram(nameFile, stdout, stderr);
}
