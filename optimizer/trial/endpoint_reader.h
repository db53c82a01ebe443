#pragma once
// The MODPATH endpoint file as the evaluations read it: one record per
// particle, in particle order, from the first line on. A record is read in
// free format as four integers (zone code, end column, end row, end layer),
// five reals (the fifth is the travel time), and the rest of its line skipped.
#include <cstdio>

#include "common/file_handle.h"
#include "optimizer/input/talverin_state.h"

inline constexpr char kEndpointFileName[] = "endpoint";

struct EndpointRecord {
  int column = 0;
  int row = 0;
  int layer = 0;
  double travelTime = 0.0;
};

// Opens "endpoint" (or the file at path, for a trial run in a job folder) for
// reading with a large buffer, positioned at the first record; ends the
// program with "\n ** ERROR ** Unable to Open Endpoint file" (exit status 4)
// when it cannot.
FileHandle openEndpointFile(const char* path = kEndpointFileName);

// MODPATH 5 begins its endpoint file with "@ [ MODPATH 5.0 ..." and may add
// further '@' lines. They are never particle records: taken as one, every
// particle would be judged on its neighbour's record. Skips them.
void skipEndpointHeader(std::FILE* endpoint);

// Back to the first record (past any '@' header lines).
void rewindEndpointFile(std::FILE* endpoint);

// False when one of the four leading integers could not be read (end of file):
// the reading of the file stops there. The real fields are not tested.
bool readEndpointRecord(std::FILE* endpoint, EndpointRecord& record);

// The cell where a particle started, read behind three more unused reals
// (fields 13 to 15 of the record); used for the travel-time file.
struct EndpointStart {
  int column = 0;
  int row = 0;
  int layer = 0;
};

// As readEndpointRecord, with the start cell of the particle.
bool readEndpointRecordWithStart(std::FILE* endpoint, EndpointRecord& record,
                                 EndpointStart& start);

// Console and report warning when the file held fewer records than particles
// (as after a failed MODPATH run); nothing when all were read.
void warnIfEndpointShort(TalverinState& state, int recordsRead);
