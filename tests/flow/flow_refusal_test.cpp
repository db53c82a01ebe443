// Input the program must refuse with a clear message and a non-zero exit,
// and a run that does not converge.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "flow_test_support.h"

namespace {

void replaceIn(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readFileText(path);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  writeFileText(path, text);
}

struct RefusalCase {
  const char* name;
  void (*edit)(const std::string& dir);
  const char* nameFile;
  const char* expected[2];  // texts the message must hold
};

const RefusalCase kRefusals[] = {
    {"MissingNameFile", nullptr, "nothere.nam", {"nothere.nam", "cannot open"}},
    {"UnknownPackage",
     [](const std::string& d) { writeFileText(d + "/confined1d.nam", readFileText(d + "/confined1d.nam") + "EVT 18 c.evt\n"); },
     "confined1d.nam",
     {"EVT", "line 13"}},
    {"MissingPackageFile", [](const std::string& d) { std::filesystem::remove(d + "/confined1d.lpf"); },
     "confined1d.nam",
     {"confined1d.lpf", "cannot open"}},
    {"BadArrayControlRecord",
     [](const std::string& d) {
       replaceIn(d + "/confined1d.dis", "         0     100.0", "CONSTNT 100.0");
     },
     "confined1d.nam",
     {"confined1d.dis, line 8", "DELC"}},
    {"UnknownEditDescriptor",
     [](const std::string& d) { replaceIn(d + "/confined1d.bas", "(21I3)", "(21Z3)"); },
     "confined1d.nam",
     {"confined1d.bas, line 4", "(21Z3)"}},
    {"TransientPeriod", [](const std::string& d) { replaceIn(d + "/confined1d.dis", "  SS", "  TR"); },
     "confined1d.nam",
     {"confined1d.dis, line 11", "transient"}},
    {"WellOutsideGrid",
     [](const std::string& d) { writeFileText(d + "/confined1d.wel", "         1\n         1\n         1         4         2    -100.0         0\n"); },
     "confined1d.nam",
     {"confined1d.wel, line 3", "outside the grid"}},
    {"ShortArray",
     [](const std::string& d) {
       std::string t = readFileText(d + "/confined1d_strt.dat");
       writeFileText(d + "/confined1d_strt.dat", t.substr(0, t.size() / 2));
     },
     "confined1d.nam",
     {"confined1d_strt.dat", "end of file"}},
    {"BadNumber", [](const std::string& d) { replaceIn(d + "/confined1d.bas", "   -999.99", "   -999.x9"); },
     "confined1d.nam",
     {"confined1d.bas, line 8", "-999.x9"}},
};

class FlowRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FlowRefusal, StopsWithClearMessage) {
  const RefusalCase& c = GetParam();
  const ModelRun run = runModelCopy("confined1d", c.nameFile, c.edit);
  EXPECT_EQ(run.status, 1) << run.console;
  EXPECT_NE(run.console.find("ERROR"), std::string::npos) << run.console;
  for (const char* text : c.expected) {
    EXPECT_NE(run.console.find(text), std::string::npos) << run.console;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlowConvergence, FailureIsReportedWithNonZeroStatusAndOutputsStillWritten) {
  const ModelRun run = runModelCopy("thiem", "thiem.nam", [](const std::string& d) {
    writeFileText(d + "/thiem.pcg", "# too few iterations\n         1         2         1\n   1.0E-07   1.0E-05       1.0         2         1         2       1.0\n");
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.console.find("FAILED TO CONVERGE"), std::string::npos) << run.console;
  EXPECT_NE(readFileText(run.dir + "/thiem.lst").find("FAILED TO MEET SOLVER CONVERGENCE CRITERIA"), std::string::npos);
  EXPECT_EQ(readLayerFile(run.dir + "/thiem.hds").size(), 1u);
}

TEST(FlowConsole, DefaultNameFileAndQuietRedirect) {
  // With no argument the program reads talvemod.nam; its console output is
  // one line on stdout, so a redirect silences it.
  const ModelRun run = runModelCopy("confined1d", "", [](const std::string& d) {
    std::filesystem::rename(d + "/confined1d.nam", d + "/talvemod.nam");
  });
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_NE(run.console.find("talvemod.nam"), std::string::npos);
  const std::string command = "cd '" + run.dir + "' && '" + std::string(TALVE_BIN_DIR) +
                              "/talvemod.exe' >/dev/null 2>quiet.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFileText(run.dir + "/quiet.txt"), "");
}

}  // namespace

namespace {

TEST(FlowInputVariants, PcgFieldsInTouchingColumnsAreRead) {
  const ModelRun run = runModelCopy("confined1d", "confined1d.nam", [](const std::string& d) {
    writeFileText(d + "/confined1d.pcg",
              "        50       100         1\n1.0000E-071.0000E-05      0.99         2         1         2       1.0\n");
  });
  EXPECT_EQ(run.status, 0) << run.console;
  EXPECT_NE(readFileText(run.dir + "/confined1d.lst").find("HCLOSE 1e-07  RCLOSE 1e-05"), std::string::npos);
}

}  // namespace

namespace {

// TOP from a DATA(BINARY) unit: a head-file style 44-byte header, then floats.
TEST(FlowInputVariants, BinaryArrayThroughExternalUnit) {
  const ModelRun run = runModelCopy("hani", "hani.nam", [](const std::string& d) {
    writeFileText(d + "/hani.nam", readFileText(d + "/hani.nam") + "DATA(BINARY)  40  top.bin\n");
    std::string dis = readFileText(d + "/hani.dis");
    dis.replace(dis.find("CONSTANT 25.0"), 13, "EXTERNAL 40 1.0 (BINARY) -1");
    writeFileText(d + "/hani.dis", dis);
    std::string bin;
    auto put32 = [&bin](std::uint32_t v) {
      for (int b = 0; b < 4; ++b) bin.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
    };
    auto putFloat = [&put32](float f) {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &f, 4);
      put32(bits);
    };
    put32(1);
    put32(1);
    putFloat(1.0f);
    putFloat(1.0f);
    bin += "             TOP";
    put32(3);
    put32(11);
    put32(1);
    for (int c = 0; c < 33; ++c) putFloat(25.0f);
    writeFileText(d + "/top.bin", bin);
  });
  ASSERT_EQ(run.status, 0) << run.console;
  // Thickness 45 m as with the constant top: Q = K HANI b DELR dh / L = 90 in column 1.
  const auto cbc = readBudgetFile(run.dir + "/hani.cbc");
  const BudgetRecord* front = findTerm(cbc, "FLOW FRONT FACE ");
  ASSERT_NE(front, nullptr);
  EXPECT_NEAR(front->cells[0], 90.0, 1e-3);
}

}  // namespace
