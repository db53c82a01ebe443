#pragma once
// MESSAGE.DAT and the MODFLOW well files of a trial: two count lines, then one
// line per well and layer (layer, row, column, rate, 0) in fixed 10-character
// fields, rates with 1 decimal for set, candidate and pattern wells and 4 for
// other and injection wells.
#include <cstdio>
#include <string>

#include "optimizer/input/talverin_state.h"
#include "optimizer/trial/trial_kind.h"

inline constexpr char kStatusFileName[] = "MESSAGE.DAT";
inline constexpr char kDesignListingName[] = "talve.wel";
inline constexpr char kWellFileOpenError[] = "\n ** ERROR ** Unable to Open Well File";

// The status line of the request's kind, newline included.
std::string statusLine(const TrialRequest& request);

// Writes the status line of the request to the file at path (MESSAGE.DAT of a
// job folder); ends the program (status 5) when it cannot be created.
void writeStatusLineFile(const char* path, const TrialRequest& request);

// Writes MESSAGE.DAT; with quietModels the line also goes to the console.
// Polishing also writes its heading to the report and uses its own console
// text. Ends the program (status 5) when MESSAGE.DAT cannot be created.
void writeStatusFile(TalverinState& state, const TrialRequest& request);

// talve.wel, the design listing of a final trial: written whole under a
// temporary name, then renamed. One that cannot be created ends the program
// with kWellFileOpenError, a failed write with "Unable to write talve.wel";
// both with status 5.
void writeDesignListing(TalverinState& state, const TrialRequest& request);

// Sums of the rates written for the WellSet entries of the file (extraction:
// rates below 0, injection: rates above 0).
struct WellFileTotals {
  int lineCount = 0;
  double extraction = 0.0;
  double injection = 0.0;
};

// Number of well lines of the request's well file, or of its design listing
// (talve.wel: the set wells and, Mode 1, the injection wells).
int wellLineCount(const TalverinState& state, const TrialRequest& request, bool designListing);

// Writes the count lines and the well lines to an open file. Resets
// zoneExtracted and adds every Mode 1 set-well and candidate line to the zone
// of its well; injection rates come from those totals.
WellFileTotals writeWellLines(std::FILE* file, TalverinState& state, const TrialRequest& request,
                              bool designListing);

// Rate that a Mode 1 set well puts into layer k: its share of the rates as
// read, scaled to the current total. A screen whose rates as read sum to 0
// shares the total equally.
double layerRateOf(const WellSetEntry& entry, int layer);

// Injection rate of injection well i from the current zoneExtracted (positive).
double injectionRateOf(const TalverinState& state, int i);
