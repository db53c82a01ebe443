#pragma once
// A small Mode 1 site for whole-search tests: a level 2.3 control file whose
// pieces a case replaces, stand-in rules, and the checks of a finished run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_site.h"

// A level 2.3 control file on a 10 x 10 grid of one layer. Particles give only
// their weight and time limit here; the stand-in knows their start cells.
struct Control {
  std::string settings = " 1 3 3 1 2.0 0.5 1 0 100.0 0 0 0 0";
  std::string spacing = " 1 1 0";
  std::string candidates = " 2 0\n 1 1 2 2 -100 -50 -400 5.0 1.0\n 1 1 8 8 -100 -50 -400 5.0 1.0";
  std::string given = " 0";
  std::string captureCells = " 0";
  std::string particles = " 3 1.0\n 0 0 1 1.0 100\n 0 0 1 1.0 100\n 0 0 1 1.0 100";
  std::string constraints = " 0";

  std::string text() const {
    return "talverin 2.3 search test\n#\n" + settings + "\n#\n 10 10 1 -999.0\n#\n" + spacing +
           "\n#\n model.wel\n#\n model.ddn\n#\n" + candidates + "\n#\n" + given + "\n#\n" +
           captureCells + "\n#\n 0\n#\n" + particles + "\n#\n" + constraints + "\n";
  }
};

// Stand-in rules: a well of |Q| reaches |Q| / 100 cells; drawdown |Q| / 100 at
// the well, divided by (distance + 1) around it.
inline std::string standIn(const std::vector<std::string>& particleCells, const std::string& extra = "") {
  std::string text =
      "wellfile model.wel\nddnfile model.ddn\nheadfile model.hds\ngrid 10 10 1\nreach 100\n"
      "drawdown 100\n" + extra;
  for (const std::string& cell : particleCells) text += "particle " + cell + "\n";
  return text;
}

inline SearchRun runSearch(const Control& control, const std::string& standInText) {
  SearchSite site;
  site.write("TALVERIN.DAT", control.text());
  site.write("standin.dat", standInText);
  return site.run();
}

// What a search must show: pieces of the report (from the search's first line)
// and of the stand-in log, each list in order; pieces that must be absent; a
// console piece; and the exit status.
struct ChoiceCase {
  const char* name;
  Control control;
  std::string standIn;
  std::vector<std::string> reportHas;
  std::vector<std::string> reportHasNot;
  std::vector<std::string> logHas;
  std::vector<std::string> logHasNot;
  std::string consoleHas;
  int exitCode = 0;
};

inline void expectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& piece : pieces) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: [" << piece << "]\n" << text;
    at = found + piece.size();
  }
}

inline void checkSearch(const ChoiceCase& c, const SearchRun& run) {
  expectInOrder(run.search, c.reportHas);
  for (const std::string& piece : c.reportHasNot) {
    EXPECT_EQ(run.search.find(piece), std::string::npos) << piece;
  }
  expectInOrder(run.log, c.logHas);
  for (const std::string& piece : c.logHasNot) {
    EXPECT_EQ(run.log.find(piece), std::string::npos) << piece << "\n" << run.log;
  }
  if (!c.consoleHas.empty()) {
    EXPECT_NE(run.console.find(c.consoleHas), std::string::npos) << run.console;
  }
  EXPECT_EQ(run.exitCode, c.exitCode) << run.console;
}

inline Control with(std::string Control::*field, const std::string& text) {
  Control c;
  c.*field = text;
  return c;
}

inline Control with2(std::string Control::*a, const std::string& textA, std::string Control::*b,
              const std::string& textB) {
  Control c = with(a, textA);
  c.*b = textB;
  return c;
}

