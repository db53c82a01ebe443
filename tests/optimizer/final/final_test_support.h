#pragma once
// Stand-in model programs for the final-stage tests, written as shell scripts
// into the test folder. The flow stand-in keeps a copy of each well file it is
// given and leaves "heads N" / "drawdown N" in model.hds / model.ddn (N counts
// its runs). The tracker stand-in writes `endpoint` from particles.txt, one
// line per particle: "wellRow wellColumn need startColumn startRow startLayer
// time": the particle ends in that well's cell (first layer written) after
// `time` when the well's summed rate in the well file extracts at least
// `need`; otherwise it stays in its start cell for 99999. A file `limit`
// cuts the endpoint file to that many records.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "optimizer/trial/trial_test_support.h"

namespace finaltest {

inline constexpr char kFlowStandIn[] =
    "#!/bin/sh\n"
    "echo talvemod >> calls.log\n"
    "n=$(grep -c talvemod calls.log)\n"
    "cp model.wel seen_$n.wel\n"
    "printf 'heads %s' \"$n\" > model.hds\n"
    "printf 'drawdown %s' \"$n\" > model.ddn\n";

inline constexpr char kTrackerStandIn[] =
    "#!/bin/sh\n"
    "echo mptalve >> calls.log\n"
    "awk -f track.awk model.wel particles.txt | head -n \"$(cat limit 2>/dev/null || echo 100000)\""
    " > endpoint\n";

inline constexpr char kTrackerRules[] =
    "FNR == NR { if (FNR > 2) { key = $2 \" \" $3; rate[key] += $4;\n"
    "                           if (!(key in layer)) layer[key] = $1 }\n"
    "            next }\n"
    "{ key = $1 \" \" $2\n"
    "  if ((key in rate) && -rate[key] >= $3)\n"
    "    print \"1\", $2, $1, layer[key], \"0 0 0 0\", $7, \"0 0 0\", $4, $5, $6\n"
    "  else\n"
    "    print \"1\", $4, $5, $6, \"0 0 0 0\", 99999, \"0 0 0\", $4, $5, $6 }\n";

inline void installStandIns() {
  writeFileText("talvemod.exe", kFlowStandIn);
  writeFileText("mptalve.exe", kTrackerStandIn);
  ::chmod("talvemod.exe", 0755);
  ::chmod("mptalve.exe", 0755);
  writeFileText("track.awk", kTrackerRules);
}

// A particle that a well at (wellRow, wellColumn) catches after `time` once it
// extracts at least `need`; it starts in (startRow, startColumn, startLayer).
struct TrackedParticle {
  int wellRow = 0;
  int wellColumn = 0;
  double need = 0.0;
  int startRow = 0;
  int startColumn = 0;
  int startLayer = 0;
  double time = 0.0;
  double weight = 1.0;
  double x = 0.0;
  double y = 0.0;
};

// Fills the state's particles (travel-time limit 1000, so the 99999 of a
// particle left behind is always too late) and writes particles.txt.
inline void setParticles(TalverinState& state, const std::vector<TrackedParticle>& list) {
  std::string text;
  state.particles.clear();
  for (const TrackedParticle& t : list) {
    Particle p = trialtest::particle(t.weight, 1000.0);
    p.x = t.x;
    p.y = t.y;
    p.row = t.startRow;
    p.column = t.startColumn;
    p.layer = t.startLayer;
    state.particles.push_back(p);
    text += std::to_string(t.wellRow) + " " + std::to_string(t.wellColumn) + " " +
            std::to_string(t.need) + " " + std::to_string(t.startColumn) + " " +
            std::to_string(t.startRow) + " " + std::to_string(t.startLayer) + " " +
            std::to_string(t.time) + "\n";
  }
  trialtest::setTotals(state);
  writeFileText("particles.txt", text);
}

inline int linesOf(const std::string& text, const std::string& word) {
  int n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++n;
  }
  return n;
}

}  // namespace finaltest
