#include "optimizer/outputs/model_output_copies.h"

#include <cstdio>

std::string headFileName(const std::string& drawdownFileName) {
  const std::size_t dot = drawdownFileName.find(".d");
  if (dot == std::string::npos) return drawdownFileName + "hds";
  const std::size_t tail = dot + 1;
  if (drawdownFileName.size() - tail < 3) return drawdownFileName.substr(0, tail) + "hds";
  return drawdownFileName.substr(0, tail) + "hds" + drawdownFileName.substr(tail + 3);
}

void moveModelOutputs(const TalverinState& state, const std::string& headTarget,
                      const std::string& drawdownTarget) {
  const std::string& drawdown = state.settings.drawdownFileName;
  const std::string head = headFileName(drawdown);
  std::remove(headTarget.c_str());
  std::rename(head.c_str(), headTarget.c_str());
  std::remove(drawdownTarget.c_str());
  std::rename(drawdown.c_str(), drawdownTarget.c_str());
}
