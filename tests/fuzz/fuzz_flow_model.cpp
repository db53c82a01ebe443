// libFuzzer target: a whole flow model from one buffer. The buffer holds the
// model's files one after the other, each begun by a line "%%FILE name";
// the file named model.nam is the name file. The model is read, checked and
// solved with few iterations; nothing is written, so that no fuzzed file
// name can reach an output.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "simulators/flow/flow_budget.h"
#include "simulators/flow/flow_model.h"
#include "simulators/flow/flow_output.h"
#include "simulators/flow/flow_solver.h"

namespace {

constexpr char kMarker[] = "%%FILE ";

// Plain names only: the files stay inside the fuzzing folder.
bool plainName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::vector<std::string>& writtenFiles() {
  static std::vector<std::string> names;
  return names;
}

void writeModelFiles(const std::string& text) {
  for (const std::string& name : writtenFiles()) std::remove(name.c_str());
  writtenFiles().clear();
  std::size_t at = text.rfind(kMarker, 0) == 0 ? 0 : text.find(std::string("\n") + kMarker);
  if (at != 0 && at != std::string::npos) ++at;
  while (at != std::string::npos) {
    const std::size_t nameStart = at + sizeof kMarker - 1;
    const std::size_t nameEnd = text.find('\n', nameStart);
    if (nameEnd == std::string::npos) return;
    std::size_t next = text.find(std::string("\n") + kMarker, nameEnd);
    const std::size_t contentEnd = next == std::string::npos ? text.size() : next + 1;
    std::string name = text.substr(nameStart, nameEnd - nameStart);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (plainName(name)) {
      writeWholeFile(name.c_str(), text.substr(nameEnd + 1, contentEnd - nameEnd - 1));
      writtenFiles().push_back(name);
    }
    at = next == std::string::npos ? next : next + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enterFuzzFolder();
  writeModelFiles(std::string(reinterpret_cast<const char*>(data), size));
  try {
    tflow::FlowModel model;
    model.files.maxCells = 20000.0;
    tflow::readFlowModel("model.nam", model);
    tflow::checkOutputUnits(model);
    model.solver.maxOuter = std::min(model.solver.maxOuter, 3);
    model.solver.maxInner = std::min(model.solver.maxInner, 40);
    tflow::FlowState state;
    tflow::initialiseState(model, state);
    tflow::solveSteadyState(model, state);
    tflow::FlowBudget budget;
    tflow::computeBudget(model, state, budget);
  } catch (const tflow::InputError&) {
    // Refused input is the expected end of most runs.
  }
  return 0;
}
