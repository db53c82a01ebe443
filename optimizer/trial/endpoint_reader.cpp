#include "optimizer/trial/endpoint_reader.h"

#include <cstdint>

#include "common/field_io.h"
#include "optimizer/input/exit_status.h"
#include "optimizer/report/console_stop.h"
#include "optimizer/report/report_output.h"

FileHandle openEndpointFile(const char* path) {
  FileHandle endpoint(path, "r");
  if (!endpoint) stopWithMessage("\n ** ERROR ** Unable to Open Endpoint file", kExitTrialFailed);
  std::setvbuf(endpoint.get(), nullptr, _IOFBF, 1 << 16);
  skipEndpointHeader(endpoint.get());
  return endpoint;
}

void skipEndpointHeader(std::FILE* endpoint) {
  int c;
  while ((c = readChar(endpoint)) == '@') {
    while ((c = readChar(endpoint)) != '\n' && c != EOF) {
    }
    if (c == EOF) return;
  }
  if (c != EOF) std::ungetc(c, endpoint);
}

void rewindEndpointFile(std::FILE* endpoint) {
  std::rewind(endpoint);
  skipEndpointHeader(endpoint);
}

namespace {

// The four leading integers; false when one of them cannot be read.
bool readEndCell(std::FILE* endpoint, EndpointRecord& record) {
  std::int32_t code = 0;
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t layer = 0;
  if (readIntField(endpoint, 0, &code) == FieldNone) return false;
  if (readIntField(endpoint, 0, &column) == FieldNone) return false;
  if (readIntField(endpoint, 0, &row) == FieldNone) return false;
  if (readIntField(endpoint, 0, &layer) == FieldNone) return false;
  record.column = column;
  record.row = row;
  record.layer = layer;
  return true;
}

// Four unused reals and the travel time. Returns the status of the last field.
FieldStatus readTravelTime(std::FILE* endpoint, EndpointRecord& record) {
  double unused = 0.0;
  for (int k = 0; k < 4; ++k) readRealField(endpoint, 0, &unused);
  double travelTime = 0.0;
  const FieldStatus status = readRealField(endpoint, 0, &travelTime);
  record.travelTime = travelTime;
  return status;
}

// The rest of the record's line. A record whose last field read already ended
// its line is complete: skipping then would swallow the next record.
void finishRecordLine(std::FILE* endpoint, FieldStatus lastField) {
  if (lastField != FieldEndsLine) skipRestOfLine(endpoint, 200);
}

}  // namespace

bool readEndpointRecord(std::FILE* endpoint, EndpointRecord& record) {
  if (!readEndCell(endpoint, record)) return false;
  finishRecordLine(endpoint, readTravelTime(endpoint, record));
  return true;
}

bool readEndpointRecordWithStart(std::FILE* endpoint, EndpointRecord& record,
                                 EndpointStart& start) {
  if (!readEndCell(endpoint, record)) return false;
  readTravelTime(endpoint, record);
  double unused = 0.0;
  for (int k = 0; k < 3; ++k) readRealField(endpoint, 0, &unused);
  std::int32_t column = 0;
  std::int32_t row = 0;
  std::int32_t layer = 0;
  readIntField(endpoint, 0, &column);
  readIntField(endpoint, 0, &row);
  finishRecordLine(endpoint, readIntField(endpoint, 0, &layer));
  start.column = column;
  start.row = row;
  start.layer = layer;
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
