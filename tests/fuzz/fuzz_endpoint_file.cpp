// libFuzzer target: talverin's endpoint reader on any bytes, with and without
// the start cells, after the '@' header lines and again after a rewind.
#include <cstdint>
#include <cstdio>

#include "common/file_handle.h"
#include "optimizer/trial/endpoint_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FileHandle file(std::tmpfile());
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file.get());
  std::rewind(file.get());
  skipEndpointHeader(file.get());
  EndpointRecord record;
  // Each record takes at least a few bytes, so the file bounds the loops.
  for (std::size_t n = 0; n <= size && readEndpointRecord(file.get(), record); ++n) {
  }
  rewindEndpointFile(file.get());
  EndpointStart start;
  for (std::size_t n = 0; n <= size && readEndpointRecordWithStart(file.get(), record, start); ++n) {
  }
  return 0;
}
