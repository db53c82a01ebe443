#pragma once
// The endpoint file: one line per particle in release order, no header, the
// fifteen leading fields of a MODPATH endpoint record as blank-separated tokens.
// Records go to path + ".tmp", which is renamed onto path once complete, so a
// failed run never leaves a half-written file under the real name.
#include <string>
#include <vector>

#include "common/file_handle.h"
#include "simulators/tracking/pollock.h"

struct EndpointWriter {
  std::string path;
  std::string temporary;
  FileHandle file;
  std::string line;  // reused for every record
  bool writeFailed = false;
};

// Formats one record (with its newline) into line.
void formatEndpointRecord(const ParticleEnd& end, std::string& line);

bool openEndpointWriter(EndpointWriter& writer, const std::string& path, std::string& error);
void writeEndpointRecord(EndpointWriter& writer, const ParticleEnd& end);
// Closes and renames the file; on any write error removes it and returns false.
bool finishEndpointFile(EndpointWriter& writer, std::string& error);

// All records at once.
bool writeEndpointFile(const std::string& path, const std::vector<ParticleEnd>& ends,
                       std::string& error);
