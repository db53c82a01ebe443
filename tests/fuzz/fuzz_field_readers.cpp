// libFuzzer target: the field readers on arbitrary bytes with widths chosen by
// the input itself.
#include <cstdint>
#include <cstdio>

#include "common/field_io.h"
#include "common/file_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  FileHandle f(std::tmpfile());
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f.get());
  std::rewind(f.get());
  // The first byte picks the sequence of field widths (0 = free format).
  const int widthSeed = data[0];
  for (int k = 0; k < 64; ++k) {
    const int width = (widthSeed + 37 * k) % 3 == 0 ? 0 : (widthSeed * (k + 1)) % 120;
    std::int32_t i = 0;
    double r = 0.0;
    FieldStatus s = (k % 2 == 0) ? readIntField(f.get(), width, &i)
                                 : readRealField(f.get(), width, &r);
    if (k % 7 == 3) skipCommentLines(f.get());
    if (k % 11 == 5) skipRestOfLine(f.get(), 200);
    if (s == FieldNone && std::feof(f.get())) break;
  }
  char line[50];
  readLinePiece(f.get(), line, 50);
  stripNewlines(line, 50);
  return 0;
}
