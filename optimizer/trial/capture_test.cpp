#include "optimizer/trial/capture_test.h"

bool endsInCaptureCell(const TalverinState& state, const Particle& particle,
                       const EndpointRecord& record) {
  for (const CaptureCell& cell : state.captureCells) {
    if (cell.layer == record.layer && cell.row == record.row && cell.column == record.column &&
        inTime(particle, record)) {
      return true;
    }
  }
  return false;
}

bool passesZoneRule(const TalverinState& state, int particleZone, int wellZone) {
  if (state.settings.sameZoneCapture == 0) return true;
  if (particleZone == wellZone) return true;
  const bool hasCandidates =
      particleZone >= 0 && particleZone < static_cast<int>(state.zoneCandidateCount.size()) &&
      state.zoneCandidateCount[static_cast<std::size_t>(particleZone)] != 0;
  if (hasCandidates) return false;
  return particleZone == wellZone + 1 || particleZone == wellZone - 1;
}

bool screenCaptures(const TalverinState& state, const Particle& particle,
                    const EndpointRecord& record, int topLayer, int bottomLayer, int row,
                    int column, int zone) {
  return record.column == column && record.row == row && topLayer <= record.layer &&
         record.layer <= bottomLayer && inTime(particle, record) &&
         passesZoneRule(state, particle.zone, zone);
}

int capturingWell(const TalverinState& state, const Particle& particle,
                  const EndpointRecord& record, int wellCount) {
  const int n = wellsInSet(state.wellSet, wellCount);
  for (int j = 0; j < n; ++j) {
    const WellSetEntry& w = state.wellSet.entries[static_cast<std::size_t>(j)];
    if (screenCaptures(state, particle, record, w.topLayer, w.bottomLayer, w.row, w.column,
                       w.zone)) {
      return j;
    }
  }
  return -1;
}

int capturingWellMode2(const TalverinState& state, const Particle& particle,
                       const EndpointRecord& record, int wellCount) {
  const int n = wellsInSet(state.wellSet, wellCount);
  for (int j = 0; j < n; ++j) {
    const WellSetEntry& w = state.wellSet.entries[static_cast<std::size_t>(j)];
    if (w.column == record.column && w.row == record.row && w.topLayer == record.layer &&
        inTime(particle, record)) {
      return j;
    }
  }
  return -1;
}
