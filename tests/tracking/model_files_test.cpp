// Budget and head files that do not fit the model, or are cut short, are
// refused; the last saved step is the one tracked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/binary_io.h"
#include "simulators/tracking/pollock.h"
#include "tests/tracking/flow_fixture.h"

namespace {

// Uniform +x flow, 1 layer, 1 row, 4 columns of 10 m, constant-head ends.
FlowFixture makeLine(float flow) {
  FlowFixture f = makeFixture(1, {10, 10, 10, 10}, {10}, 10.0, 10.0);
  for (int j = 0; j < 3; ++j) f.flowRight[j] = flow;
  f.geometry.ibound[0] = -1;
  f.geometry.ibound[3] = -1;
  BudgetTerm& ch = addTerm(f, kConstantHeadTerm);
  ch.values[0] = flow;
  ch.values[3] = -flow;
  return f;
}

std::string readError(const FlowFixture& f, const std::string& path) {
  TrackingModel model;
  std::string error;
  EXPECT_TRUE(buildTrackingGrid(f.geometry, {}, {0.25}, model, error)) << error;
  EXPECT_FALSE(readBudgetIntoModel(path, 1e-3, model, error));
  return error;
}

TEST(TrackingBudget, MissingTruncatedOrMismatchedFilesAreRefused) {
  const FlowFixture f = makeLine(5.0f);
  EXPECT_NE(readError(f, tempPath("absent.cbc")).find("cannot open budget file"), std::string::npos);

  const std::string path = tempPath("line.cbc");
  writeFixtureBudget(f, path, BudgetForm::Full);
  // Cut the last record short.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::vector<char> bytes(4096);
  const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  const std::string cut = tempPath("cut.cbc");
  file = std::fopen(cut.c_str(), "wb");
  std::fwrite(bytes.data(), 1, size - 6, file);
  std::fclose(file);
  EXPECT_NE(readError(f, cut).find("is truncated"), std::string::npos);
  file = std::fopen(cut.c_str(), "wb");
  std::fwrite(bytes.data(), 1, 20, file);
  std::fclose(file);
  EXPECT_NE(readError(f, cut).find("truncated or unreadable header"), std::string::npos);
  file = std::fopen(cut.c_str(), "wb");
  std::fclose(file);
  EXPECT_NE(readError(f, cut).find("holds no budget terms"), std::string::npos);

  FlowFixture wider = makeFixture(1, {10, 10, 10, 10, 10}, {10}, 10.0, 10.0);
  EXPECT_NE(readError(wider, path).find("the model has 1, 1, 5"), std::string::npos);

  const std::string onlyHeads = tempPath("nofaces.cbc");
  {
    FileHandle out(onlyHeads.c_str(), "wb");
    BudgetWriteInfo info;
    info.text = kWellsTerm;
    info.columns = 4;
    info.rows = 1;
    info.layers = 1;
    ASSERT_TRUE(writeBudgetArray(out.get(), info, f.terms[0].values.data()));
  }
  EXPECT_NE(readError(f, onlyHeads).find("no 'FLOW RIGHT FACE'"), std::string::npos);

  FlowFixture diverged = f;
  diverged.flowRight[1] = std::nanf("");
  writeFixtureBudget(diverged, onlyHeads, BudgetForm::Compact);
  EXPECT_NE(readError(f, onlyHeads).find("not finite numbers"), std::string::npos);
  for (const std::string& p : {path, cut, onlyHeads}) std::remove(p.c_str());
}

TEST(TrackingBudget, LastSavedStepIsTracked) {
  // Step 1 carries 5 m3/d, step 2 carries 10: the particle must move at step 2's rate.
  const std::string first = tempPath("step1.cbc");
  const std::string second = tempPath("step2.cbc");
  writeFixtureBudget(makeLine(5.0f), first, BudgetForm::Compact, 1);
  writeFixtureBudget(makeLine(10.0f), second, BudgetForm::Compact, 2);
  const std::string both = tempPath("both.cbc");
  {
    FileHandle out(both.c_str(), "wb");
    for (const std::string& p : {first, second}) {
      FileHandle in(p.c_str(), "rb");
      int c;
      while ((c = std::fgetc(in.get())) != EOF) std::fputc(c, out.get());
    }
  }
  const FlowFixture f = makeLine(10.0f);
  TrackingModel model;
  std::string error;
  ASSERT_TRUE(buildTrackingGrid(f.geometry, {}, {0.25}, model, error)) << error;
  ASSERT_TRUE(readBudgetIntoModel(both, 1e-3, model, error)) << error;
  const ParticleEnd end = trackParticle(model, TrackOptions{}, ParticleStart{1, 1, 2, 0.0, 0.5, 0.5});
  // 20 m at 10 / (0.25 x 10 x 10) = 0.4 m/d.
  EXPECT_EQ(end.reason, EndReason::ConstantHead);
  EXPECT_NEAR(end.time, 50.0, 1e-9);
  for (const std::string& p : {first, second, both}) std::remove(p.c_str());
}

TEST(TrackingBudget, WaterIntoStorageIsNoSinkButAWellIs) {
  // Column 2 loses 1 m3/d of the 5 m3/d passing through it, to storage or to a well.
  for (const char* term : {kStorageTerm, kWellsTerm}) {
    FlowFixture f = makeLine(5.0f);
    f.flowRight[1] = 4.0f;
    f.flowRight[2] = 4.0f;
    f.terms[0].values[3] = -4.0f;
    addTerm(f, term).values[1] = -1.0f;
    const TrackingModel model = loadFixture(f, BudgetForm::Full);
    const ParticleEnd end = trackParticle(model, TrackOptions{}, ParticleStart{1, 1, 2, 0.0, 0.5, 0.5});
    if (std::string(term) == kStorageTerm) {
      EXPECT_EQ(end.reason, EndReason::ConstantHead);
      EXPECT_EQ(end.column, 4);
    } else {
      EXPECT_EQ(end.reason, EndReason::Sink);
      EXPECT_EQ(end.column, 2);
      EXPECT_EQ(end.time, 0.0);
    }
  }
}

// Damaged copies of a valid compact budget: flipped bytes or a cut anywhere.
// Each is refused or, where the damage hit only values, tracked without a
// crash or an endless walk.
TEST(TrackingBudget, DamagedFilesNeverCrashTheReaderOrTheTracker) {
  FlowFixture f = makeLine(5.0f);
  addTerm(f, kWellsTerm).values[2] = -1.0f;
  addTerm(f, kRechargeTerm).values[1] = 0.5f;
  const std::string path = tempPath("valid.cbc");
  writeFixtureBudget(f, path, BudgetForm::Compact);
  std::vector<unsigned char> valid;
  {
    FileHandle in(path.c_str(), "rb");
    int c;
    while ((c = std::fgetc(in.get())) != EOF) valid.push_back(static_cast<unsigned char>(c));
  }
  const std::string damagedPath = tempPath("damaged.cbc");
  unsigned state = 2024;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  int refused = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<unsigned char> damaged = valid;
    if (trial % 4 == 0) {
      damaged.resize(next() % damaged.size());
    } else {
      for (unsigned flips = 1 + next() % 4; flips > 0; --flips) {
        damaged[next() % damaged.size()] = static_cast<unsigned char>(next());
      }
    }
    {
      FileHandle out(damagedPath.c_str(), "wb");
      std::fwrite(damaged.data(), 1, damaged.size(), out.get());
    }
    TrackingModel model;
    std::string error;
    ASSERT_TRUE(buildTrackingGrid(f.geometry, {}, {0.25}, model, error));
    if (!readBudgetIntoModel(damagedPath, 1e-2, model, error)) {
      ++refused;
      EXPECT_FALSE(error.empty());
      continue;
    }
    const ParticleEnd end = trackParticle(model, TrackOptions{}, ParticleStart{1, 1, 2, 0.5, 0.5, 0.5});
    EXPECT_GE(end.time, 0.0);
    EXPECT_LE(end.steps, 10 * 4 + 100);
  }
  EXPECT_GT(refused, 50);  // a cut file is refused unless cut between records
  std::remove(path.c_str());
  std::remove(damagedPath.c_str());
}

TEST(TrackingHeads, HeadsAreReadAndBadFilesRefused) {
  FlowFixture f = makeFixture(2, {10, 10, 10}, {10, 10}, 20.0, 10.0);
  std::vector<float> heads(12);
  for (int c = 0; c < 12; ++c) heads[c] = 5.0f + static_cast<float>(c);
  const std::string path = tempPath("site.hds");
  writeFixtureHeads(f, heads, path);
  std::vector<float> read;
  std::string error;
  ASSERT_TRUE(readLastHeads(path, 2, 2, 3, read, error)) << error;
  EXPECT_EQ(read, heads);

  EXPECT_FALSE(readLastHeads(path, 1, 2, 3, read, error));  // layer 2 beyond the model
  EXPECT_NE(error.find("is for layer 2"), std::string::npos) << error;
  EXPECT_FALSE(readLastHeads(path, 2, 3, 3, read, error));  // wrong row count
  EXPECT_NE(error.find("not for a grid of 3 rows"), std::string::npos) << error;
  EXPECT_FALSE(readLastHeads(tempPath("absent.hds"), 2, 2, 3, read, error));
  EXPECT_NE(error.find("cannot open head file"), std::string::npos) << error;

  const std::string drawdown = tempPath("site.ddn");
  writeFixtureHeads(f, heads, drawdown, kDrawdownLabel);
  EXPECT_FALSE(readLastHeads(drawdown, 2, 2, 3, read, error));
  EXPECT_NE(error.find("holds drawdowns"), std::string::npos) << error;

  // Cut inside the second layer's values.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  std::vector<char> bytes(static_cast<std::size_t>(size));
  file = std::fopen(path.c_str(), "rb");
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size() - 4, file);
  std::fclose(file);
  EXPECT_FALSE(readLastHeads(path, 2, 2, 3, read, error));
  EXPECT_NE(error.find("layer 2 is truncated"), std::string::npos) << error;
  std::remove(path.c_str());
  std::remove(drawdown.c_str());
}

TEST(TrackingGrid, PorosityCountAndGeometryAreChecked) {
  FlowFixture f = makeFixture(2, {10, 10, 10}, {10, 10}, 20.0, 10.0);
  TrackingModel model;
  std::string error;
  EXPECT_FALSE(buildTrackingGrid(f.geometry, {}, {0.2, 0.3, 0.1}, model, error));
  EXPECT_NE(error.find("POROSITY holds 3 values"), std::string::npos) << error;
  std::vector<double> perCell(12, 0.2);
  perCell[7] = 0.35;  // layer 2, row 1, column 2
  ASSERT_TRUE(buildTrackingGrid(f.geometry, {}, perCell, model, error)) << error;
  EXPECT_DOUBLE_EQ(model.porosity[7], 0.35);
  ASSERT_TRUE(buildTrackingGrid(f.geometry, {}, {0.2, 0.3}, model, error)) << error;
  EXPECT_DOUBLE_EQ(model.porosity[7], 0.3);
  EXPECT_DOUBLE_EQ(model.porosity[2], 0.2);
  // Global coordinates: rows counted from the front edge of the last row.
  EXPECT_DOUBLE_EQ(model.yFront[0], 10.0);
  EXPECT_DOUBLE_EQ(model.yFront[1], 0.0);
  EXPECT_DOUBLE_EQ(model.cellTop[7], 10.0);
  EXPECT_DOUBLE_EQ(model.cellBottom[7], 0.0);
  f.geometry.delr[1] = 0.0;
  EXPECT_FALSE(buildTrackingGrid(f.geometry, {}, {0.2}, model, error));
  EXPECT_NE(error.find("DELR"), std::string::npos);
}

}  // namespace
