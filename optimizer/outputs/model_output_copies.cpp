#include "optimizer/outputs/model_output_copies.h"

#include <cstdio>

void moveModelOutputs(const TalverinState& state, const std::string& headTarget,
                      const std::string& drawdownTarget) {
  const std::string& drawdown = state.settings.drawdownFileName;
  const std::string head = headFileName(drawdown);
  std::remove(headTarget.c_str());
  std::rename(head.c_str(), headTarget.c_str());
  std::remove(drawdownTarget.c_str());
  std::rename(drawdown.c_str(), drawdownTarget.c_str());
}
