#include "optimizer/input/setup.h"

#include "optimizer/input/banner.h"

SetupResult runSetup(TalverinState& state) {
  writeConsoleBanner();

  state.reportFile = FileHandle("talverin.out", "w");
  if (!state.reportFile) {
    std::printf("\n ** ERROR ** Unable to Create talverin.out file");
    return SetupResult{false, 1};
  }
  state.summaryFile = FileHandle("TalveSummary.out", "w");
  if (!state.summaryFile) {
    std::printf("\n ** ERROR ** Unable to Create TalveSummary.out file");
    return SetupResult{false, 1};
  }
  writeReportBanner(state.reportFile.get());

  // Names are case-sensitive here: the upper-case name first, as documented.
  FileHandle control("TALVERIN.DAT", "r");
  if (!control) control = FileHandle("talverin.dat", "r");
  if (!control) {
    std::printf("\n ** ERROR ** Unable to Open talverin.dat file");
    return SetupResult{false, 0};
  }
  return readControlFile(state, control.get());
}
