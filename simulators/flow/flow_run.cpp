#include "simulators/flow/flow_run.h"

#include <chrono>
#include <new>

#include "common/file_handle.h"
#include "simulators/flow/flow_budget.h"
#include "simulators/flow/flow_model.h"
#include "simulators/flow/flow_output.h"
#include "simulators/flow/flow_solver.h"

namespace tflow {

int runFlowProgram(const std::string& nameFile, std::FILE* console, std::FILE* errors) {
  FileHandle listing;
  const auto start = std::chrono::steady_clock::now();
  try {
    FlowModel model;
    readNameFile(nameFile, model.files);
    const NameEntry* list = findEntry(model.files, "LIST");
    listing = FileHandle(list->fileName.c_str(), "w");
    if (!listing) throw InputError("cannot create the listing file '" + list->fileName + "'");
    readFlowModel(nameFile, model);
    for (const std::string& warning : model.files.warnings) std::fprintf(console, "talvemod: WARNING: %s\n", warning.c_str());
    checkOutputUnits(model);
    writeListingHeader(listing.get(), model);
    FlowState state;
    initialiseState(model, state);
    const SolveResult result = solveSteadyState(model, state);
    FlowBudget budget;
    computeBudget(model, state, budget);
    OutputFiles outputs;
    writeSaveFiles(model, state, budget, outputs);
    writeListingResult(listing.get(), model, state, result, budget);
    for (auto& entry : outputs.byUnit) {
      if (!entry.second.close()) throw InputError("error closing output unit " + std::to_string(entry.first));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.converged) {
      std::fprintf(console,
                   "talvemod: %s: FAILED TO CONVERGE in %d outer iterations (%d inner); head change %.3g, "
                   "residual %.3g; outputs written anyway\n",
                   nameFile.c_str(), result.outerIterations, result.innerIterations, result.headChange,
                   result.residual);
      return 2;
    }
    std::fprintf(console, "talvemod: %s: converged, %d outer / %d inner iterations, budget discrepancy %.4f %%, %.2f s\n",
                 nameFile.c_str(), result.outerIterations, result.innerIterations, budget.discrepancyPercent(),
                 seconds);
    return 0;
  } catch (const InputError& e) {
    std::fprintf(errors, "talvemod: ERROR: %s\n", e.what());
    if (listing) std::fprintf(listing.get(), "\n ERROR: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(errors, "talvemod: ERROR: not enough memory for this model\n");
    if (listing) std::fprintf(listing.get(), "\n ERROR: not enough memory for this model\n");
  }
  return 1;
}

}  // namespace tflow
