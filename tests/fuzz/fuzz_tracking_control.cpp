// libFuzzer target: any bytes as the tracker's control file must be read or
// refused with a message, never crash.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "simulators/tracking/tracking_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enterFuzzFolder();
  writeWholeFile("mptalve.dat", data, size);
  TrackingControl control;
  std::string error;
  readTrackingControl("mptalve.dat", control, error);
  return 0;
}
