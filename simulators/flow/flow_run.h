#pragma once
// One run of the flow program: read, solve, write. Returns the exit status:
// 0 converged, 1 input refused or output failed, 2 solver did not converge.
#include <cstdio>
#include <string>

namespace tflow {

inline constexpr char kDefaultNameFile[] = "talvemod.nam";

int runFlowProgram(const std::string& nameFile, std::FILE* console, std::FILE* errors);

}  // namespace tflow
