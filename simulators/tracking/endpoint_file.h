#pragma once
// The endpoint file: one line per particle in release order, no header, the
// fifteen leading fields of a MODPATH endpoint record as blank-separated tokens.
#include <string>
#include <vector>

#include "simulators/tracking/pollock.h"

// Formats one record (with its newline) into line.
void formatEndpointRecord(const ParticleEnd& end, std::string& line);

// Writes all records to path + ".tmp" and renames it onto path once complete,
// so a failed run never leaves a half-written file under the real name.
bool writeEndpointFile(const std::string& path, const std::vector<ParticleEnd>& ends,
                       std::string& error);
