// Whole runs of keldoran on head-save and drawdown-save files made here.
#include <gtest/gtest.h>

#include "tests/targets/run_support.h"

namespace {

using namespace keldoran_test;

// Heads follow h = 100 L + x + 2 y in layer L, which bilinear interpolation
// reproduces exactly.
double steadyHead(int layer, int row, int column, double) {
  return 100.0 * layer + kX[column - 1] + 2.0 * kY[row - 1];
}

std::string steadyControl(int writeHeads) {
  return std::string("keldoran v2.1 steady-state test\n3\n4\n3\n1\n-999.0\n-888.0\nheads.hds\n") +
         kGridLines +
         "6\n"
         "first target\nA1    0.0 0.0 1 100.0 -1.0 0 0\n"
         "second target\nA2    10.0 0.0 1 110.0 -2.0 0 0\n"
         "third target\nA3    0.0 5.0 1 110.0 -3.0 0 0\n"
         "difference\nD1    25.0 10.0 2 -100.0 -4.0 1 3\n"
         "layer three\nB3    20.0 5.0 3 330.0 -5.0 0 0\n"
         "outside\nOUT   50.0 5.0 1 0.0 -6.0 0 0\n"
         "2\n0\n0\n0\n" +
         std::to_string(writeHeads) +
         "\n1 1\n"
         "1 2 3\n"
         "1 2 1\n";
}

const char kNoPlane[] =
    "\n ** WARNING ** Gradient target 2: its head targets give no plane; the no-flow value is "
    "written";
const char kNotAllLayers[] = "\n\n ** WARNING ** Not all layers found in headsave file!";

// Gradient of the plane through A1, A2 and A3 (h = 100 + x + 2y): the head
// falls along (-1, -2): magnitude sqrt 5, direction atan(2) K + 180.
const char kGradientLines[] =
    " o   7 Computed Value = 2.236068\n"
    " o   8 Computed Value = 243.434949\n"
    " o   9 Computed Value = -999.000000\n"
    " o  10 Computed Value = -999.000000\n";

TEST(KeldoranSteadyRun, LayerCountCases) {
  struct Case {
    const char* what;
    std::vector<int> layers;  // layer numbers of the records, in file order
    std::string console;
    std::string results;
  };
  const std::string headsAllLayers =
      " A1     Computed Value= 100.000000\n"
      " A2     Computed Value= 110.000000\n"
      " A3     Computed Value= 110.000000\n";
  const Case cases[] = {
      {"layers 1 to 3", {1, 2, 3}, kNoPlane,
       "ZR Processing Complete\n" + headsAllLayers +
           " D1     Computed Value= -100.000000\n"  // 245 - 345
           " B3     Computed Value= 330.000000\n"
           " OUT    Computed Value= -6.000000\n" +  // no-flow: substitute
           kGradientLines},
      {"layers 1 and 2: the last attempt fails, no warning", {1, 2}, kNoPlane,
       "ZR Processing Complete\n" + headsAllLayers +
           " D1     Computed Value= 245.000000\n"
           " B3     Computed Value= 0.000000\n"
           " OUT    Computed Value= -6.000000\n" +
           kGradientLines},
      {"layer 1 only", {1}, std::string(kNotAllLayers) + kNoPlane,
       "ZR Processing Complete\n" + headsAllLayers +
           " D1     Computed Value= 0.000000\n"
           " B3     Computed Value= 0.000000\n"
           " OUT    Computed Value= -6.000000\n" +
           kGradientLines},
      {"first record is layer 3", {3, 1, 2}, std::string(kNotAllLayers) + kNoPlane,
       "ZR Processing Complete\n"
       " A1     Computed Value= 0.000000\n"
       " A2     Computed Value= 0.000000\n"
       " A3     Computed Value= 0.000000\n"
       " D1     Computed Value= -345.000000\n"
       " B3     Computed Value= 330.000000\n"
       " OUT    Computed Value= 0.000000\n"  // never interpolated
       " o   7 Computed Value = 0.000000\n"
       " o   8 Computed Value = 270.000000\n"
       " o   9 Computed Value = -999.000000\n"
       " o  10 Computed Value = -999.000000\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFileText(dir.file("keldoran.dat"), steadyControl(1));
    std::vector<LayerRecord> records;
    for (int l : c.layers) records.push_back({l, 1.0, kColumns, kRows});
    writeSaveFile(dir.file("heads.hds"), "HEAD", records, steadyHead);
    const RunResult run = runKeldoranIn(dir);
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.console, banner() + c.console) << c.what;
    EXPECT_EQ(readFileText(dir.file("keldoran.out")), c.results) << c.what;
  }
}

TEST(KeldoranSteadyRun, RealizationBlocksAndNumbering) {
  const std::string heads =
      " A1     Computed Value= 100.000000\n"
      " A2     Computed Value= 110.000000\n"
      " A3     Computed Value= 110.000000\n"
      " D1     Computed Value= -100.000000\n"
      " B3     Computed Value= 330.000000\n"
      " OUT    Computed Value= -6.000000\n";
  const std::string body = "ZR Processing Complete\n" + heads + kGradientLines;
  struct Step {
    const char* args;
    std::string fileAfter;
  };
  // One results file through a sequence of runs.
  const Step steps[] = {
      {"1", "Realization Number: 1\n" + body},
      {"2", "Realization Number: 1\n" + body + "Realization Number: 2\n" + body},
      {"3", "Realization Number: 1\n" + body + "Realization Number: 2\n" + body +
                "Realization Number: 3\n" + body},
      {"0", "Realization Number: 0\n" + body},
      {"", body},
      {"2", body + "Realization Number: 2\n" + body},
      {"-4", "Realization Number: -4\n" + body},
  };
  TempDir dir;
  writeFileText(dir.file("keldoran.dat"), steadyControl(1));
  writeSaveFile(dir.file("heads.hds"), "HEAD", groups({1.0}, 3), steadyHead);
  for (const Step& s : steps) {
    const RunResult run = runKeldoranIn(dir, s.args);
    EXPECT_EQ(run.status, 0) << s.args;
    EXPECT_EQ(readFileText(dir.file("keldoran.out")), s.fileAfter) << "after argument " << s.args;
  }

  // Without writeHeads the numbering starts at 1 and no head line is written.
  writeFileText(dir.file("keldoran.dat"), steadyControl(0));
  const RunResult run = runKeldoranIn(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFileText(dir.file("keldoran.out")),
            "ZR Processing Complete\n"
            " o   1 Computed Value = 2.236068\n"
            " o   2 Computed Value = 243.434949\n"
            " o   3 Computed Value = -999.000000\n"
            " o   4 Computed Value = -999.000000\n");
}

TEST(KeldoranSteadyRun, NamesSubstitutesAndDrawdowns) {
  // Header without "keldoran v2": no substitute item, substitute 0. A name line
  // of two characters keeps its newline, which lands inside the result line.
  // One layer, drawdowns in steady state read from their own file.
  const std::string control = std::string("keldoran plain\n3\n4\n1\n1\n-999.0\n-888.0\nh.hds\n") +
                              kGridLines +
                              "4\n"
                              "label\nAB\n25.0 10.0 1 0.0\n"
                              "label\nFAR   99.0 0.0 1 0.0\n"
                              "label\nBIG   0.0 0.0 1 0.0\n"
                              "label\nEXACT 40.0 0.0 1 0.0\n"
                              "0\n0\n0\n2\n1\n"
                              "dd.ddn\n"
                              "label\nDD1   25.0 10.0 1 0.0\n"
                              "label\nDD2   99.0 0.0 1 0.0\n";
  TempDir dir;
  writeFileText(dir.file("keldoran.dat"), control);
  // Cell (row 3, column 1) holds 2e7, beyond the largest head written as is;
  // cell (row 3, column 4) holds exactly 1e7, which is written.
  writeSaveFile(dir.file("h.hds"), "HEAD", groups({1.0}, 1), [](int l, int r, int c, double t) {
    if (r == 3 && c == 1) return 2e7;
    if (r == 3 && c == 4) return 1e7;
    return steadyHead(l, r, c, t);
  });
  writeSaveFile(dir.file("dd.ddn"), "DRAWDOWN", groups({1.0}, 1),
                [](int, int r, int c, double) { return 0.5 * r + 0.25 * c; });
  const RunResult run = runKeldoranIn(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, banner());
  // DD1 at (25, 10): columns 3-4 (c = 0.25), rows 2 and 1 (d = 0.5):
  // row 2 gives 1.75 + 0.25 (2.0 - 1.75) = 1.8125, row 1 gives 1.3125, mean 1.5625.
  EXPECT_EQ(readFileText(dir.file("keldoran.out")),
            "ZR Processing Complete\n"
            " AB\n Computed Value= 145.000000\n"
            " FAR    Computed Value= 0.000000\n"
            " BIG    Computed Value= 0.000000\n"
            " EXACT  Computed Value= 10000000.000000\n"
            " o   5 Computed Value = 1.562500\n"
            " o   6 Computed Value = -999.000000\n");
}

// Transient heads: h = 100 L + x + 2 y + 10 L t.
double transientHead(int layer, int row, int column, double time) {
  return steadyHead(layer, row, column, time) + 10.0 * layer * time;
}

TEST(KeldoranTransientRun, FiveAndAHalfGroupsWithDrawdowns) {
  const std::string control =
      std::string("keldoran v2.1 transient\n3\n4\n2\n0\n-999.0\n-888.0\n8\nheads.hds\n") +
      kGridLines +
      "3\n6\n"
      "location one\n10.0 5.0 1 3 -1.0 0 0\nT1a   0.5 0.0\nT1b   2.5 0.0\nT1c   5.5 0.0\n"
      "location two\n20.0 0.0 2 2 -2.0 1 1\nT2a   3.0 0.0\nT2b   4.25 0.0\n"
      "location three\n50.0 0.0 1 1 -7.0 0 0\nT3    2.0 0.0\n"
      "1\n0\n0\n2\n1\n"
      "1 1\n"
      "1 2 3\n"
      "1\n"
      "ddn.ddn\n"
      "drawdowns\n5.0 5.0 2 2 0.0\nDD1   2.5 0.0\nDD2   0.0 0.0\n";
  TempDir dir;
  writeFileText(dir.file("keldoran.dat"), control);
  std::vector<LayerRecord> records = groups({1, 2, 3, 4, 5}, 2);
  records.push_back({1, 6.0, kColumns, kRows});  // half of a sixth group
  writeSaveFile(dir.file("heads.hds"), "HEAD", records, transientHead);
  writeSaveFile(dir.file("ddn.ddn"), "DRAWDOWN", groups({1, 2, 3}, 2),
                [](int l, int, int, double t) { return l + t; });
  const RunResult run = runKeldoranIn(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, banner() +
                             "\n *** Error *** Gradient Targets Only Work in Steady-state!"
                             " *** Number of Gradient Targets Reset to Zero\n");
  // T1: 120 + 10 t at (10, 5). T2: layer 2 minus layer 1 at (20, 0) = 100 + 10 t.
  // T1c at 5.5 lies after the fifth group: the half group does not count.
  EXPECT_EQ(readFileText(dir.file("keldoran.out")),
            "ZR Processing Complete\n"
            " T1a    Computed Value= 130.000000\n"
            " T1b    Computed Value= 145.000000\n"
            " T1c    Computed Value= 0.000000\n"
            " T2a    Computed Value= 130.000000\n"
            " T2b    Computed Value= 142.500000\n"
            " T3     Computed Value= -7.000000\n"
            " o   7 Computed Value = 4.500000\n"
            " o   8 Computed Value = 3.000000\n");
}

TEST(KeldoranTransientRun, LastTimeRaisedAndExtraTimesIgnored) {
  const std::string control =
      std::string("keldoran\n3\n4\n1\n0\n-999.0\n-888.0\n3\nheads.hds\n") + kGridLines +
      "1\n3\n"
      "corner\n0.0 0.0 1 3\nR1    3.0005 0.0\nR2    3.002 0.0\nR3    1.5 0.0\n"
      "0\n0\n0\n0\n1\n";
  TempDir dir;
  writeFileText(dir.file("keldoran.dat"), control);
  writeSaveFile(dir.file("heads.hds"), "HEAD", groups({1, 2, 3, 4}, 1), transientHead);
  const RunResult run = runKeldoranIn(dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            banner() +
                "\n\n ** WARNING ** Head-Save File holds more than 3 saved times; only the first "
                "3 are used");
  // The third time is recorded as 3.001: 3.0005 interpolates between 120 at 2
  // and 130 at 3.001, r = 1.0005 / 1.001; 3.002 lies after it.
  EXPECT_EQ(readFileText(dir.file("keldoran.out")),
            "ZR Processing Complete\n"
            " R1     Computed Value= 129.995005\n"
            " R2     Computed Value= 0.000000\n"
            " R3     Computed Value= 115.000000\n");
}

}  // namespace
