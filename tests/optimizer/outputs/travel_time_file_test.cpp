// ttime.ddn decoded record by record: header fields, fill values, the last
// particle of a cell wins, start cells outside the grid, short endpoint files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/file_handle.h"
#include "optimizer/outputs/output_test_support.h"
#include "optimizer/outputs/travel_time_file.h"
#include "optimizer/trial/endpoint_reader.h"
#include "optimizer/trial/trial_test_support.h"

using namespace trialtest;
using outputtest::decodeRecords;
using outputtest::DecodedRecord;

namespace {

// An endpoint line as mptalve.exe writes it: end cell, end point, travel
// time, start point, start cell.
std::string endpointRecord(int startColumn, int startRow, int startLayer, double travelTime) {
  char line[300];
  std::snprintf(line, sizeof line,
                "1 4 4 2 1.500000000E+02 2.500000000E+02 5.000000000E+00 5.000000000E-01 %.9E "
                "1.250000000E+01 7.500000000E+00 5.000000000E-01 %d %d %d\n",
                travelTime, startColumn, startRow, startLayer);
  return line;
}

TalverinState gridState(int particles) {
  TalverinState s;
  s.grid.rows = 2;
  s.grid.columns = 3;
  s.grid.layers = 3;
  s.travelTimeGrid.assign(6, 0.0);
  s.captureStatusGrid.assign(6, 0.0f);
  s.particles.assign(static_cast<std::size_t>(particles), particle(1, 100));
  return s;
}

std::vector<DecodedRecord> writeAndDecode(TalverinState& s, double fill) {
  FileHandle endpoint = openEndpointFile();
  EXPECT_TRUE(writeTravelTimeFile(s, endpoint.get(), fill));
  const std::string bytes = readFileText(kTravelTimeFileName);
  EXPECT_EQ(bytes.size(), 3u * (44 + 4 * 2 * 3));  // three layers of 2 x 3 cells
  return decodeRecords(bytes, 2, 3);
}

TEST(TravelTimeFile, HeadersOfEveryLayer) {
  ScratchDir dir;
  writeFileText("endpoint", "");
  TalverinState s = gridState(0);
  const std::vector<DecodedRecord> records = writeAndDecode(s, -1.0);
  ASSERT_EQ(records.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const DecodedRecord& r = records[static_cast<std::size_t>(k)];
    EXPECT_EQ(r.timeStep, 1);
    EXPECT_EQ(r.stressPeriod, 1);
    EXPECT_EQ(r.periodTime, 1.0f);
    EXPECT_EQ(r.totalTime, 1.0f);
    EXPECT_EQ(r.label, "TRAVEL TIME     ");
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.layer, k + 1);
    EXPECT_EQ(r.values, std::vector<float>(6, -1.0f));  // no particles: fill only
  }
}

TEST(TravelTimeFile, CellsTakeTheLastParticleThatStartedThere) {
  struct Case {
    const char* name;
    double fill;
  };
  for (const Case& c : {Case{"polished final", -1.0}, Case{"plain final", -999.0}}) {
    ScratchDir dir;
    // Five particles, four records: two in cell (1,2) of layer 1, one whose
    // start column lies outside the grid, one in (2,3) of layer 3.
    writeFileText("endpoint", endpointRecord(2, 1, 1, 5.0) + endpointRecord(2, 1, 1, 7.5) +
                                  endpointRecord(9, 1, 1, 11.0) + endpointRecord(3, 2, 3, 13.0));
    TalverinState s = gridState(5);
    const std::vector<DecodedRecord> records = writeAndDecode(s, c.fill);
    ASSERT_EQ(records.size(), 3u) << c.name;
    const float f = static_cast<float>(c.fill);
    EXPECT_EQ(records[0].values, (std::vector<float>{f, 7.5f, f, f, f, f})) << c.name;
    EXPECT_EQ(records[1].values, (std::vector<float>(6, f))) << c.name;
    EXPECT_EQ(records[2].values, (std::vector<float>{f, f, f, f, f, 13.0f})) << c.name;
  }
}

TEST(TravelTimeFile, ReadsNoMoreRecordsThanParticles) {
  ScratchDir dir;
  writeFileText("endpoint", endpointRecord(1, 1, 1, 2.0) + endpointRecord(1, 2, 1, 3.0) +
                                endpointRecord(1, 1, 1, 4.0));
  TalverinState s = gridState(2);
  const std::vector<DecodedRecord> records = writeAndDecode(s, -1.0);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].values, (std::vector<float>{2, -1, -1, 3, -1, -1}));
}

TEST(TravelTimeFile, EveryPassStartsAtTheFirstRecord) {
  ScratchDir dir;
  // The polished final reads the file once before; the file is handed over
  // rewound, and each layer's pass rewinds it again.
  writeFileText("endpoint", "@ [ MODPATH 5.0 ]\n" + endpointRecord(3, 2, 2, 6.0) +
                                endpointRecord(1, 1, 3, 8.0));
  TalverinState s = gridState(2);
  const std::vector<DecodedRecord> records = writeAndDecode(s, -1.0);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].values, (std::vector<float>{-1, -1, -1, -1, -1, 6}));
  EXPECT_EQ(records[2].values, (std::vector<float>{8, -1, -1, -1, -1, -1}));
}

TEST(TravelTimeFile, CannotBeCreated) {
  ScratchDir dir;
  writeFileText("endpoint", endpointRecord(1, 1, 1, 2.0));
  ::mkdir(kTravelTimeFileName, 0755);
  TalverinState s = gridState(1);
  FileHandle endpoint = openEndpointFile();
  EXPECT_FALSE(writeTravelTimeFile(s, endpoint.get(), -1.0));
}

}  // namespace
