#pragma once
// What a run leaves behind: head and drawdown save files, the cell-by-cell
// budget file(s) and the listing file.
#include <cstdio>
#include <map>
#include <string>

#include "common/file_handle.h"
#include "simulators/flow/flow_budget.h"
#include "simulators/flow/flow_model.h"
#include "simulators/flow/flow_solver.h"

namespace tflow {

// Binary output files by unit number, opened (and emptied) on first use.
struct OutputFiles {
  std::map<int, FileHandle> byUnit;
};

// Checks that every output unit the model asks for is a DATA(BINARY) line of
// the name file; throws InputError otherwise.
void checkOutputUnits(const FlowModel& model);

// Writes the saves the output control asks for. Throws InputError on a write error.
void writeSaveFiles(const FlowModel& model, const FlowState& state, const FlowBudget& budget,
                    OutputFiles& files);

void writeListingHeader(std::FILE* listing, const FlowModel& model);
void writeListingResult(std::FILE* listing, const FlowModel& model, const FlowState& state,
                        const SolveResult& result, const FlowBudget& budget);

}  // namespace tflow
