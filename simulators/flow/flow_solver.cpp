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
};

void allocate(PcgWork& w, const FlowState& s) {
  w.pad = s.plane;
  w.size = s.nodes + 2 * s.plane;
  for (std::vector<double>* v : {&w.diag, &w.east, &w.south, &w.down, &w.invd, &w.r, &w.z, &w.p, &w.q})
    v->assign(w.size, 0.0);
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
  double* inv = w.invd.data();
  for (std::size_t a = P; a < P + s.nodes; ++a) {
    double d = w.diag[a];
    const double e = E[a - 1], sn = S[a - nc], u = D[a - pl];
    if (e != 0.0) d -= e * (e + relax * (S[a - 1] + D[a - 1])) * inv[a - 1];
    if (sn != 0.0) d -= sn * (sn + relax * (E[a - nc] + D[a - nc])) * inv[a - nc];
    if (u != 0.0) d -= u * (u + relax * (E[a - pl] + S[a - pl])) * inv[a - pl];
    if (!(d > 1.0e-12 * w.diag[a])) d = w.diag[a];  // keep the factor positive
    inv[a] = 1.0 / d;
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
    double* E = w.east.data();
    double* S = w.south.data();
    double* D = w.down.data();
    double* dg = w.diag.data();
    double* inv = w.invd.data();
    double* r = w.r.data();
    double* z = w.z.data();
    double* p = w.p.data();
    double* q = w.q.data();
    double* h = s.head.data() - P;  // h[a] for padded index a
    const int* ib = s.ibound.data() - P;
    std::fill(w.p.begin(), w.p.end(), 0.0);
    double rhoOld = 0.0;
    bool innerConverged = false;
    bool firstConverged = false;
    for (int inner = 1; inner <= cfg.maxInner; ++inner) {
      ++result.innerIterations;
      double rmax = 0.0;
      for (std::size_t a = first; a < last; ++a) {
        rmax = std::max(rmax, std::fabs(r[a]));
        z[a] = (r[a] + E[a - 1] * z[a - 1] + S[a - nc] * z[a - nc] + D[a - pl] * z[a - pl]) * inv[a];
      }
      for (std::size_t a = last; a-- > first;) {
        z[a] += (E[a] * z[a + 1] + S[a] * z[a + nc] + D[a] * z[a + pl]) * inv[a];
      }
      double rho = 0.0;
      for (std::size_t a = first; a < last; ++a) rho += r[a] * z[a];
      const double beta = inner == 1 || rhoOld == 0.0 ? 0.0 : rho / rhoOld;
      for (std::size_t a = first; a < last; ++a) p[a] = z[a] + beta * p[a];
      double pq = 0.0;
      for (std::size_t a = first; a < last; ++a) {
        q[a] = dg[a] * p[a] - (E[a] * p[a + 1] + E[a - 1] * p[a - 1] + S[a] * p[a + nc] + S[a - nc] * p[a - nc] +
                               D[a] * p[a + pl] + D[a - pl] * p[a - pl]);
        pq += p[a] * q[a];
      }
      double hmax = 0.0;
      if (pq > 0.0 && rho != 0.0) {
        const double alpha = rho / pq;
        for (std::size_t a = first; a < last; ++a) {
          if (ib[a] <= 0) continue;
          const double dh = alpha * p[a];
          h[a] += dh;
          hmax = std::max(hmax, std::fabs(dh));
          r[a] -= alpha * q[a];
        }
      }
      rhoOld = rho;
      result.headChange = hmax;
      result.residual = rmax;
      if (hmax <= cfg.hclose && rmax <= cfg.rclose) {
        innerConverged = true;
        if (inner == 1) firstConverged = true;
        break;
      }
      if (!(pq > 0.0)) break;  // no further progress possible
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
