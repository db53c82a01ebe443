// PLACEHOLDER until the final stage is built: the search's closing report ends the run.
#include "optimizer/final/final_stage.h"

int runMode1Final(TalverinState&, int, const ModelPrograms&) { return 0; }
