// libFuzzer target: any bytes as a control file must neither crash set-up nor
// write outside an array.
#include <cstdint>
#include <cstdio>

#include "optimizer/input/setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileHandle control(std::tmpfile());
  if (!control) return 0;
  std::fwrite(data, 1, size, control.get());
  std::rewind(control.get());
  TalverinState state;
  state.reportFile = FileHandle(std::fopen("/dev/null", "w"));
  try {
    readControlFile(state, control.get());
  } catch (const std::bad_alloc&) {
    // Refused sizes never get here; this keeps the fuzzer going if one does.
  }
  return 0;
}
