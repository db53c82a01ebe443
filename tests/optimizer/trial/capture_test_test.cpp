// The capture test as a table: travel-time limit, layer range, zone rule,
// capture cells, Mode 2 single-layer wells.
#include <gtest/gtest.h>

#include "optimizer/trial/capture_test.h"
#include "trial_test_support.h"

using namespace trialtest;

namespace {

struct CaptureCase {
  const char* name;
  int sameZone;
  int zone2Candidates;  // candidates in zone 2 (the particles' zone below)
  int wellTop, wellBottom, wellZone;
  int particleZone;
  double limit;
  EndpointRecord end;  // column, row, layer, travel time
  bool expected;
};

// The well stands at row 5, column 6.
const CaptureCase kCases[] = {
    {"in time at the limit", 0, 0, 1, 1, 1, 1, 25.5, {6, 5, 1, 25.5}, true},
    {"just above the limit", 0, 0, 1, 1, 1, 1, 25.5, {6, 5, 1, 25.500001}, false},
    {"other column", 0, 0, 1, 1, 1, 1, 99, {7, 5, 1, 1}, false},
    {"other row", 0, 0, 1, 1, 1, 1, 99, {6, 4, 1, 1}, false},
    {"bottom of the screen", 0, 0, 2, 3, 1, 1, 99, {6, 5, 3, 1}, true},
    {"top of the screen", 0, 0, 2, 3, 1, 1, 99, {6, 5, 2, 1}, true},
    {"below the screen", 0, 0, 2, 3, 1, 1, 99, {6, 5, 4, 1}, false},
    {"above the screen", 0, 0, 2, 3, 1, 1, 99, {6, 5, 1, 1}, false},
    {"zone rule: same zone", 1, 3, 1, 1, 2, 2, 99, {6, 5, 1, 1}, true},
    {"zone rule: adjacent zone, particle zone has no candidates", 1, 0, 1, 1, 3, 2, 99,
     {6, 5, 1, 1}, true},
    {"zone rule: adjacent lower zone, no candidates", 1, 0, 1, 1, 1, 2, 99, {6, 5, 1, 1}, true},
    {"zone rule: adjacent zone, particle zone has candidates", 1, 1, 1, 1, 3, 2, 99,
     {6, 5, 1, 1}, false},
    {"zone rule: far zone", 1, 0, 1, 1, 4, 2, 99, {6, 5, 1, 1}, false},
    {"zone rule off: far zone", 0, 1, 1, 1, 4, 2, 99, {6, 5, 1, 1}, true},
};

TEST(CaptureTest, Mode1WellTable) {
  for (const CaptureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TalverinState state;
    state.settings.sameZoneCapture = c.sameZone;
    state.zoneCandidateCount = {0, 1, c.zone2Candidates, 0, 1};
    state.wellSet.entries = {mode1Well(c.wellTop, c.wellBottom, 5, 6, {-1}, -1, c.wellZone)};
    const Particle p = particle(1.0, c.limit, c.particleZone);
    EXPECT_EQ(capturingWell(state, p, c.end, 1) == 0, c.expected);
  }
}

TEST(CaptureTest, FirstWellInSetOrderCapturesAndOnlyWellsInTheTrialCount) {
  TalverinState state;
  state.wellSet.entries = {mode1Well(1, 1, 1, 1, {-1}, -1), mode1Well(1, 2, 5, 6, {-1}, -1),
                           mode1Well(2, 2, 5, 6, {-1}, -1)};
  const Particle p = particle(1.0, 10.0);
  EXPECT_EQ(capturingWell(state, p, {6, 5, 2, 1.0}, 3), 1);
  EXPECT_EQ(capturingWell(state, p, {6, 5, 2, 1.0}, 1), -1);
  EXPECT_EQ(capturingWell(state, p, {6, 5, 2, 1.0}, 99), 1);  // never past the set
}

TEST(CaptureTest, CaptureCells) {
  TalverinState state;
  state.captureCells = {CaptureCell{2, 3, 4}, CaptureCell{1, 7, 7}};
  struct Case {
    EndpointRecord end;
    bool expected;
  };
  const Case cases[] = {
      {{4, 3, 2, 10.0}, true},   // second entry of the list is not needed
      {{7, 7, 1, 10.0}, true},   // second cell
      {{4, 3, 1, 10.0}, false},  // other layer
      {{4, 3, 2, 10.5}, false},  // late
      {{3, 4, 2, 1.0}, false},   // row and column swapped
  };
  const Particle p = particle(-3.0, 10.0);  // weight plays no part
  for (const Case& c : cases) EXPECT_EQ(endsInCaptureCell(state, p, c.end), c.expected);
}

TEST(CaptureTest, Mode2WellsCaptureInTheirOwnLayerOnly) {
  TalverinState state;
  state.settings.sameZoneCapture = 1;  // no zone rule in Mode 2
  state.zoneCandidateCount = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  WellSetEntry w = mode1Well(2, 3, 5, 6, {}, -10, 9);
  state.wellSet.entries = {w};
  const Particle p = particle(1.0, 5.0, 1);
  EXPECT_EQ(capturingWellMode2(state, p, {6, 5, 2, 5.0}, 1), 0);
  EXPECT_EQ(capturingWellMode2(state, p, {6, 5, 3, 1.0}, 1), -1);  // bottomLayer plays no part
  EXPECT_EQ(capturingWellMode2(state, p, {6, 5, 2, 5.01}, 1), -1);
  EXPECT_EQ(capturingWellMode2(state, p, {6, 5, 2, 1.0}, 0), -1);
}

}  // namespace
