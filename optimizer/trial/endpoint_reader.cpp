#include "optimizer/trial/endpoint_reader.h"

#include <cstdint>

#include "common/field_io.h"
#include "optimizer/trial/console_stop.h"
#include "optimizer/trial/report_output.h"

FileHandle openEndpointFile() {
  FileHandle endpoint(kEndpointFileName, "r");
  if (!endpoint) stopWithMessage("\n ** ERROR ** Unable to Open Endpoint file", 0);
  std::setvbuf(endpoint.get(), nullptr, _IOFBF, 1 << 16);
  return endpoint;
}

bool readEndpointRecord(std::FILE* endpoint, EndpointRecord& record) {
  std::int32_t code = 0;
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t layer = 0;
  if (readIntField(endpoint, 0, &code) == FieldNone) return false;
  if (readIntField(endpoint, 0, &column) == FieldNone) return false;
  if (readIntField(endpoint, 0, &row) == FieldNone) return false;
  if (readIntField(endpoint, 0, &layer) == FieldNone) return false;
  double value = 0.0;
  for (int k = 0; k < 4; ++k) readRealField(endpoint, 0, &value);
  double travelTime = 0.0;
  const FieldStatus last = readRealField(endpoint, 0, &travelTime);
  // The travel time may end its line; the rest is skipped only when it did not.
  if (last != FieldEndsLine) skipRestOfLine(endpoint, 200);
  record.column = column;
  record.row = row;
  record.layer = layer;
  record.travelTime = travelTime;
  return true;
}

void warnIfEndpointShort(TalverinState& state, int recordsRead) {
  const int particles = static_cast<int>(state.particles.size());
  if (recordsRead >= particles) return;
  std::printf("\n ** WARNING ** Endpoint file: only %d of %d particle records could be read",
              recordsRead, particles);
  reportPrintf(state,
               "\n ** WARNING ** Endpoint file: only %d of %d particle records could be read",
               recordsRead, particles);
}
