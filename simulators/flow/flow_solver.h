#pragma once
// Outer (Picard) iterations over the formulation and inner preconditioned
// conjugate-gradient iterations with a modified incomplete Cholesky factor.
#include <vector>

#include "simulators/flow/flow_model.h"

namespace tflow {

struct SolveResult {
  bool converged = false;
  int outerIterations = 0;
  int innerIterations = 0;
  double headChange = 0.0;  // largest head change of the last inner iteration
  double residual = 0.0;    // largest residual of the last inner iteration
  struct Outer {
    int inner = 0;
    double headChange = 0.0;  // of the outer iteration's first inner iteration
    double residual = 0.0;
  };
  std::vector<Outer> outer;  // one entry per outer iteration
};

SolveResult solveSteadyState(const FlowModel& model, FlowState& state);

}  // namespace tflow
