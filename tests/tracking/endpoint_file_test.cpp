// The endpoint file as the optimizer reads it: free-format tokens, end cell in
// fields 2-4, travel time in field 9, start cell in fields 13-15.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/field_io.h"
#include "simulators/tracking/endpoint_file.h"
#include "tests/tracking/flow_fixture.h"

namespace {

ParticleEnd sampleEnd(double time) {
  ParticleEnd e;
  e.zone = 2;
  e.column = 9999;
  e.row = 1234;
  e.layer = 3;
  e.x = 152345.678901;
  e.y = 0.001;
  e.z = -123.456;
  e.localZ = 1.0;
  e.time = time;
  e.startX = 1.5;
  e.startY = 98765.4321;
  e.startLocalZ = 0.25;
  e.startColumn = 12;
  e.startRow = 400;
  e.startLayer = 2;
  return e;
}

TEST(EndpointFile, RecordsReadBackWithTheOptimizersFieldReaders) {
  const std::vector<double> times = {0.0, 1.0 / 3.0, 123456.789, 2.5e-7, 9.87654321e12};
  std::vector<ParticleEnd> ends;
  for (double t : times) ends.push_back(sampleEnd(t));
  const std::string path = tempPath("endpoint");
  std::string error;
  ASSERT_TRUE(writeEndpointFile(path, ends, error)) << error;
  EXPECT_EQ(std::fopen((path + ".tmp").c_str(), "rb"), nullptr);  // no temporary left

  FileHandle file(path.c_str(), "rb");
  ASSERT_TRUE(file);
  for (double t : times) {
    std::int32_t zone = 0, column = 0, row = 0, layer = 0;
    ASSERT_EQ(readIntField(file.get(), 0, &zone), FieldSeparated);
    ASSERT_EQ(readIntField(file.get(), 0, &column), FieldSeparated);
    ASSERT_EQ(readIntField(file.get(), 0, &row), FieldSeparated);
    ASSERT_EQ(readIntField(file.get(), 0, &layer), FieldSeparated);
    double reals[5] = {};
    for (double& r : reals) ASSERT_EQ(readRealField(file.get(), 0, &r), FieldSeparated);
    EXPECT_EQ(zone, 2);
    EXPECT_EQ(column, 9999);
    EXPECT_EQ(row, 1234);
    EXPECT_EQ(layer, 3);
    EXPECT_NEAR(reals[0], 152345.678901, 1e-4);
    EXPECT_NEAR(reals[2], -123.456, 1e-9);
    EXPECT_DOUBLE_EQ(reals[3], 1.0);
    // Travel time survives the round trip far beyond 6 significant figures.
    EXPECT_NEAR(reals[4], t, 1e-9 * t);
    double start[3] = {};
    for (double& r : start) ASSERT_EQ(readRealField(file.get(), 0, &r), FieldSeparated);
    std::int32_t startCell[3] = {};
    ASSERT_EQ(readIntField(file.get(), 0, &startCell[0]), FieldSeparated);
    ASSERT_EQ(readIntField(file.get(), 0, &startCell[1]), FieldSeparated);
    ASSERT_EQ(readIntField(file.get(), 0, &startCell[2]), FieldEndsLine);
    EXPECT_DOUBLE_EQ(start[0], 1.5);
    EXPECT_NEAR(start[1], 98765.4321, 1e-5);
    EXPECT_DOUBLE_EQ(start[2], 0.25);
    EXPECT_EQ(startCell[0], 12);
    EXPECT_EQ(startCell[1], 400);
    EXPECT_EQ(startCell[2], 2);
  }
  std::int32_t extra = 0;
  EXPECT_EQ(readIntField(file.get(), 0, &extra), FieldNone);
  file.close();
  std::remove(path.c_str());
}

TEST(EndpointFile, RestOfLineAfterTheTravelTimeFitsTheOptimizersSkip) {
  std::string line;
  formatEndpointRecord(sampleEnd(1.0e30), line);
  // Nine tokens, then the rest of the line must end within 200 characters.
  std::size_t position = 0;
  for (int token = 0; token < 9; ++token) {
    position = line.find_first_not_of(' ', position);
    position = line.find(' ', position);
  }
  EXPECT_LT(line.size() - position, 200u);
  std::size_t start = 0;
  int tokens = 0;
  while ((start = line.find_first_not_of(" \n", start)) != std::string::npos) {
    const std::size_t stop = line.find_first_of(" \n", start);
    EXPECT_LE(stop - start, 79u);
    start = stop;
    ++tokens;
  }
  EXPECT_EQ(tokens, 15);
}

TEST(EndpointFile, UnwritableFolderLeavesNoFile) {
  const std::string path = tempPath("no-such-folder") + "/endpoint";
  std::string error;
  EXPECT_FALSE(writeEndpointFile(path, {sampleEnd(1.0)}, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
  EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
}

}  // namespace
