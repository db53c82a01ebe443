#include "simulators/flow/flow_solver.h"

#include <algorithm>
#include <cmath>

namespace tflow {

namespace {

// Vectors are padded by one layer on each side so that the neighbour of any
// cell, also across the grid edge, is a valid index holding zero coupling.
struct PcgWork {
  std::size_t pad = 0, size = 0;
  std::vector<double> diag, east, south, down, invd, r, z, p, q;
  // The factor in single precision, each coupling already divided by the
  // pivot so that the chain through the previous cell is one multiply-add.
  std::vector<float> fInvd, fWest, fNorth, fUp, fEast, fSouth, fDown;
};

void allocate(PcgWork& w, const FlowState& s) {
  w.pad = s.plane;
  w.size = s.nodes + 2 * s.plane;
  for (std::vector<double>* v : {&w.diag, &w.east, &w.south, &w.down, &w.invd, &w.r, &w.z, &w.p, &w.q})
    v->assign(w.size, 0.0);
  for (std::vector<float>* v : {&w.fInvd, &w.fWest, &w.fNorth, &w.fUp, &w.fEast, &w.fSouth, &w.fDown})
    v->assign(w.size, 0.0f);
}

// Matrix of the active cells and the residual of the current heads. Active
// cells without any conductance are taken out as dry.
void assemble(const FlowModel& model, FlowState& s, PcgWork& w) {
  const std::size_t nc = static_cast<std::size_t>(s.columns);
  const std::size_t P = w.pad;
  const int* ib = s.ibound.data();
  const double* h = s.head.data();
  for (std::size_t n = 0; n < s.nodes; ++n) {
    const std::size_t a = n + P;
    w.east[a] = w.south[a] = w.down[a] = 0.0;
    w.r[a] = 0.0;
    w.diag[a] = 1.0;
    if (ib[n] <= 0) continue;
    const std::size_t j = n % nc;
    const std::size_t i = (n % s.plane) / nc;
    const std::size_t k = n / s.plane;
    double sum = 0.0, flow = 0.0;
    auto link = [&](std::size_t m, double c, double* coupling) {
      if (c == 0.0 || ib[m] == 0) return;
      sum += c;
      flow += c * (h[m] - h[n]);
      if (coupling != nullptr && ib[m] > 0) *coupling = c;
    };
    if (j + 1 < nc) link(n + 1, s.cr[n], &w.east[a]);
    if (j > 0) link(n - 1, s.cr[n - 1], nullptr);
    if (i + 1 < static_cast<std::size_t>(s.rows)) link(n + nc, s.cc[n], &w.south[a]);
    if (i > 0) link(n - nc, s.cc[n - nc], nullptr);
    if (k + 1 < static_cast<std::size_t>(s.layers)) link(n + s.plane, s.cv[n], &w.down[a]);
    if (k > 0) link(n - s.plane, s.cv[n - s.plane], nullptr);
    if (sum == 0.0 && (model.solver.addHcof == 0 || s.hcof[n] == 0.0)) {
      s.ibound[n] = 0;
      s.head[n] = s.hdry;
      s.wentDry[n] = 1;
      continue;
    }
    w.diag[a] = sum - s.hcof[n];
    w.r[a] = -s.rhs[n] + flow + s.hcof[n] * h[n];
  }
  // Couplings of active cells to cells that were taken out above.
  for (std::size_t n = 0; n < s.nodes; ++n) {
    const std::size_t a = n + P;
    if (ib[n] <= 0) continue;
    if (w.east[a] != 0.0 && ib[n + 1] <= 0) w.east[a] = 0.0;
    if (w.south[a] != 0.0 && ib[n + nc] <= 0) w.south[a] = 0.0;
    if (w.down[a] != 0.0 && ib[n + s.plane] <= 0) w.down[a] = 0.0;
  }
}

// Modified incomplete Cholesky: the dropped fill is added back to the
// diagonal (times relax), so the factor keeps the row sums of the matrix.
void factor(const FlowState& s, PcgWork& w, double relax) {
  const std::size_t P = w.pad, nc = static_cast<std::size_t>(s.columns), pl = s.plane;
  const double* E = w.east.data();
  const double* S = w.south.data();
  const double* D = w.down.data();
  // The pivots in double; the sweeps read single-precision copies, which
  // halves their memory traffic and leaves the preconditioner as good.
  std::vector<double>& inv = w.invd;
  for (std::size_t a = P; a < P + s.nodes; ++a) {
    double d = w.diag[a];
    const double e = E[a - 1], sn = S[a - nc], u = D[a - pl];
    if (e != 0.0) d -= e * (e + relax * (S[a - 1] + D[a - 1])) * inv[a - 1];
    if (sn != 0.0) d -= sn * (sn + relax * (E[a - nc] + D[a - nc])) * inv[a - nc];
    if (u != 0.0) d -= u * (u + relax * (E[a - pl] + S[a - pl])) * inv[a - pl];
    if (!(d > 1.0e-12 * w.diag[a])) d = w.diag[a];  // keep the factor positive
    inv[a] = 1.0 / d;
  }
  for (std::size_t a = P; a < P + s.nodes; ++a) {
    w.fInvd[a] = static_cast<float>(inv[a]);
    w.fWest[a] = static_cast<float>(E[a - 1] * inv[a]);
    w.fNorth[a] = static_cast<float>(S[a - nc] * inv[a]);
    w.fUp[a] = static_cast<float>(D[a - pl] * inv[a]);
    w.fEast[a] = static_cast<float>(E[a] * inv[a]);
    w.fSouth[a] = static_cast<float>(S[a] * inv[a]);
    w.fDown[a] = static_cast<float>(D[a] * inv[a]);
  }
}

}  // namespace

SolveResult solveSteadyState(const FlowModel& model, FlowState& s) {
  const SolverSettings& cfg = model.solver;
  PcgWork w;
  allocate(w, s);
  SolveResult result;
  std::vector<double> previous;
  const std::size_t P = w.pad, nc = static_cast<std::size_t>(s.columns), pl = s.plane;
  const std::size_t first = P, last = P + s.nodes;
  for (int outer = 1; outer <= cfg.maxOuter; ++outer) {
    result.outerIterations = outer;
    formulate(model, s, outer);
    assemble(model, s, w);
    factor(s, w, cfg.relax);
    if (cfg.damp < 1.0) previous = s.head;
    const double* E = w.east.data();
    const double* S = w.south.data();
    const double* D = w.down.data();
    const double* dg = w.diag.data();
    const float* fw = w.fWest.data();
    const float* fn = w.fNorth.data();
    const float* fu = w.fUp.data();
    const float* fe = w.fEast.data();
    const float* fs = w.fSouth.data();
    const float* fd = w.fDown.data();
    const float* inv = w.fInvd.data();
    double* r = w.r.data();
    double* z = w.z.data();
    double* p = w.p.data();
    double* q = w.q.data();
    double* h = s.head.data() - P;  // h[a] for padded index a
    std::fill(w.p.begin(), w.p.end(), 0.0);
    std::fill(w.q.begin(), w.q.end(), 0.0);
    double rhoOld = 0.0;
    bool innerConverged = false;
    bool firstConverged = false;
    result.outer.emplace_back();
    SolveResult::Outer& log = result.outer.back();
    // Each step's head update is applied in the sweep that starts the next
    // step, so a step costs three passes over the grid.
    double alpha = 0.0;
    double rmaxOfStep = 0.0;
    int steps = 0;
    while (true) {
      double hmax = 0.0, rmax = 0.0;
      for (std::size_t a = first; a < last; ++a) {
        if (alpha != 0.0) {
          const double dh = alpha * p[a];
          h[a] += dh;  // p is zero outside the active cells
          hmax = std::max(hmax, std::fabs(dh));
          r[a] -= alpha * q[a];
        }
        rmax = std::max(rmax, std::fabs(r[a]));
        const double known = r[a] * inv[a] + fn[a] * z[a - nc] + fu[a] * z[a - pl];
        z[a] = known + fw[a] * z[a - 1];
      }
      if (steps > 0) {
        ++result.innerIterations;
        ++log.inner;
        result.headChange = hmax;
        result.residual = rmaxOfStep;
        if (steps == 1) {
          log.headChange = hmax;
          log.residual = rmaxOfStep;
        }
        if (hmax <= cfg.hclose && rmaxOfStep <= cfg.rclose) {
          innerConverged = true;
          firstConverged = steps == 1;
          break;
        }
        if (steps >= cfg.maxInner) break;
      }
      double rho = 0.0;
      for (std::size_t a = last; a-- > first;) {
        const double known = z[a] + fs[a] * z[a + nc] + fd[a] * z[a + pl];
        z[a] = known + fe[a] * z[a + 1];
        rho += r[a] * z[a];
      }
      const double beta = steps == 0 || rhoOld == 0.0 ? 0.0 : rho / rhoOld;
      // p is updated one layer ahead of the product that reads it.
      for (std::size_t a = first; a < first + pl; ++a) p[a] = z[a] + beta * p[a];
      double pq = 0.0;
      for (std::size_t a = first; a < last; ++a) {
        const std::size_t ahead = a + pl;
        if (ahead < last) p[ahead] = z[ahead] + beta * p[ahead];
        q[a] = dg[a] * p[a] - (E[a] * p[a + 1] + E[a - 1] * p[a - 1] + S[a] * p[a + nc] + S[a - nc] * p[a - nc] +
                               D[a] * p[a + pl] + D[a - pl] * p[a - pl]);
        pq += p[a] * q[a];
      }
      rhoOld = rho;
      rmaxOfStep = rmax;
      ++steps;
      if (rho == 0.0) {
        alpha = 0.0;  // residual is exactly zero: the step changes nothing
      } else if (pq > 0.0) {
        alpha = rho / pq;
      } else {
        break;  // no descent direction left
      }
    }
    if (cfg.maxOuter == 1 ? innerConverged : firstConverged) {
      result.converged = true;
      break;
    }
    if (cfg.damp < 1.0) {
      for (std::size_t n = 0; n < s.nodes; ++n)
        if (s.ibound[n] > 0) s.head[n] = previous[n] + cfg.damp * (s.head[n] - previous[n]);
    }
  }
  return result;
}

}  // namespace tflow
