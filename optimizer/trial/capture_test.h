#pragma once
// Whether a particle was caught, from its endpoint record: by a capture cell,
// or by a well whose cell it ended in, both within the particle's travel-time
// limit (t equal to the limit still counts).
#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/endpoint_reader.h"

inline bool inTime(const Particle& particle, const EndpointRecord& record) {
  return record.travelTime <= particle.travelTime;
}

// The first capture cell holding the end cell, reached in time.
bool endsInCaptureCell(const TalverinState& state, const Particle& particle,
                       const EndpointRecord& record);

// With sameZoneCapture on, a well captures a particle of its own zone, or of an
// adjacent zone number that has no candidate wells of its own. Always passes
// with sameZoneCapture off.
bool passesZoneRule(const TalverinState& state, int particleZone, int wellZone);

// A Mode 1 screen (well or candidate) at (row, column) over topLayer..bottomLayer.
bool screenCaptures(const TalverinState& state, const Particle& particle,
                    const EndpointRecord& record, int topLayer, int bottomLayer, int row,
                    int column, int zone);

// Index of the first of the set wells 0..wellCount-1 that captures the
// particle (Mode 1: layer range and zone rule), or -1.
int capturingWell(const TalverinState& state, const Particle& particle,
                  const EndpointRecord& record, int wellCount);

// Mode 2: wells are single-layer (their topLayer) and have no zone rule.
int capturingWellMode2(const TalverinState& state, const Particle& particle,
                       const EndpointRecord& record, int wellCount);
