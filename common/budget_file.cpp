#include "common/budget_file.h"

#include <cstdlib>

#include "common/binary_io.h"

namespace {

// Guards a header's counts before anything is sized from them: no model this
// tool serves comes near 100 million cells, and a damaged header must not make
// the reader ask for gigabytes.
constexpr std::int64_t kMaxCells = 100'000'000;

std::int64_t layerCellCount(const BudgetHeader& h) {
  if (h.rows < 1 || h.columns < 1) return 0;
  return static_cast<std::int64_t>(h.rows) * h.columns;
}

std::int64_t absLayers(const BudgetHeader& h) {
  return h.layers < 0 ? -static_cast<std::int64_t>(h.layers) : h.layers;
}

// Bytes a list entry takes: node, value and the auxiliary values.
std::int64_t listEntryWords(const BudgetHeader& h) {
  return 2 + (h.method == 5 ? static_cast<std::int64_t>(h.auxNames.size()) : 0);
}

bool skipBytes(std::FILE* stream, std::int64_t bytes) {
  // fseek past the end does not fail, so read the last byte to detect a short file.
  if (bytes <= 0) return true;
  if (std::fseek(stream, static_cast<long>(bytes - 1), SEEK_CUR) != 0) return false;
  return std::fgetc(stream) != EOF;
}

// False when a seekable file ends before bytes more bytes: a damaged header
// then costs no allocation of the size it claims.
bool bytesRemain(std::FILE* stream, std::int64_t bytes) {
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return true;
  const long end = std::ftell(stream);
  if (std::fseek(stream, here, SEEK_SET) != 0) return false;
  return end < 0 || end - here >= bytes;
}

bool writeHeader(std::FILE* stream, const BudgetWriteInfo& info, int method) {
  bool ok = writeInt32(stream, info.timeStep) && writeInt32(stream, info.stressPeriod) &&
            writeText(stream, info.text, 16) && writeInt32(stream, info.columns) &&
            writeInt32(stream, info.rows) &&
            writeInt32(stream, info.compact ? -info.layers : info.layers);
  if (ok && info.compact) {
    ok = writeInt32(stream, method) && writeFloat32(stream, info.timeStepLength) &&
         writeFloat32(stream, info.periodTime) && writeFloat32(stream, info.totalTime);
  }
  return ok;
}

std::size_t cellCount(const BudgetWriteInfo& info) {
  return static_cast<std::size_t>(info.layers) * static_cast<std::size_t>(info.rows) *
         static_cast<std::size_t>(info.columns);
}

}  // namespace

std::int64_t budgetCellCount(const BudgetHeader& header) {
  return layerCellCount(header) * absLayers(header);
}

bool readBudgetHeader(std::FILE* stream, BudgetHeader& h) {
  h = BudgetHeader{};
  if (!readInt32(stream, &h.timeStep) || !readInt32(stream, &h.stressPeriod) ||
      !readBytes(stream, h.text, 16) || !readInt32(stream, &h.columns) ||
      !readInt32(stream, &h.rows) || !readInt32(stream, &h.layers))
    return false;
  h.text[16] = '\0';
  // Checked in floating point: a damaged header must not overflow the count.
  const double cells = static_cast<double>(h.rows < 1 ? 0 : h.rows) *
                       static_cast<double>(h.columns < 1 ? 0 : h.columns) *
                       static_cast<double>(absLayers(h));
  if (cells > static_cast<double>(kMaxCells)) return false;
  if (h.layers >= 0) return true;
  if (!readInt32(stream, &h.method) || !readFloat32(stream, &h.timeStepLength) ||
      !readFloat32(stream, &h.periodTime) || !readFloat32(stream, &h.totalTime))
    return false;
  if (h.method < 0 || h.method > 5) return false;
  if (h.method == 5) {
    std::int32_t valueCount = 0;
    if (!readInt32(stream, &valueCount) || valueCount < 1 || valueCount > 1000) return false;
    for (int k = 1; k < valueCount; ++k) {
      char name[17] = {};
      if (!readBytes(stream, name, 16)) return false;
      h.auxNames.emplace_back(name, 16);
    }
  }
  if (h.method == 2 || h.method == 5) {
    if (!readInt32(stream, &h.listCount) || h.listCount < 0)
      return false;
  }
  return true;
}

bool readBudgetData(std::FILE* stream, const BudgetHeader& h, std::vector<float>& cells) {
  const std::int64_t total = budgetCellCount(h);
  const std::int64_t perLayer = layerCellCount(h);
  std::int64_t dataBytes = 4 * total;
  if (h.layers < 0 && (h.method == 2 || h.method == 5)) dataBytes = 4 * listEntryWords(h) * h.listCount;
  if (h.layers < 0 && h.method == 3) dataBytes = 8 * perLayer;
  if (h.layers < 0 && h.method == 4) dataBytes = 4 * perLayer;
  if (!bytesRemain(stream, dataBytes)) return false;
  cells.assign(static_cast<std::size_t>(total), 0.0f);
  if (h.layers >= 0 || h.method == 0 || h.method == 1) {
    if (h.layers == 0 && h.method == 0) return true;
    return readFloat32Array(stream, cells.data(), static_cast<std::size_t>(total));
  }
  if (h.method == 2 || h.method == 5) {
    const std::int64_t auxCount = listEntryWords(h) - 2;
    for (std::int32_t k = 0; k < h.listCount; ++k) {
      std::int32_t node = 0;
      float value = 0.0f;
      if (!readInt32(stream, &node) || !readFloat32(stream, &value)) return false;
      for (std::int64_t a = 0; a < auxCount; ++a) {
        float aux;
        if (!readFloat32(stream, &aux)) return false;
      }
      if (node >= 1 && node <= total) cells[static_cast<std::size_t>(node - 1)] += value;
    }
    return true;
  }
  std::vector<float> layerValues(static_cast<std::size_t>(perLayer));
  if (h.method == 3) {
    std::vector<std::int32_t> layerOf(static_cast<std::size_t>(perLayer));
    if (!readInt32Array(stream, layerOf.data(), layerOf.size())) return false;
    if (!readFloat32Array(stream, layerValues.data(), layerValues.size())) return false;
    const std::int64_t layers = absLayers(h);
    for (std::int64_t i = 0; i < perLayer; ++i) {
      const std::int32_t k = layerOf[static_cast<std::size_t>(i)];
      if (k >= 1 && k <= layers)
        cells[static_cast<std::size_t>((k - 1) * perLayer + i)] +=
            layerValues[static_cast<std::size_t>(i)];
    }
    return true;
  }
  // Method 4: one layer of values, all for layer 1.
  if (!readFloat32Array(stream, layerValues.data(), layerValues.size())) return false;
  if (absLayers(h) >= 1)
    for (std::int64_t i = 0; i < perLayer; ++i)
      cells[static_cast<std::size_t>(i)] = layerValues[static_cast<std::size_t>(i)];
  return true;
}

bool skipBudgetData(std::FILE* stream, const BudgetHeader& h) {
  const std::int64_t perLayer = layerCellCount(h);
  if (h.layers >= 0 || h.method == 0 || h.method == 1) {
    if (h.layers == 0 && h.method == 0) return true;
    return skipBytes(stream, 4 * budgetCellCount(h));
  }
  if (h.method == 2 || h.method == 5)
    return skipBytes(stream, 4 * listEntryWords(h) * h.listCount);
  if (h.method == 3) return skipBytes(stream, 8 * perLayer);
  return skipBytes(stream, 4 * perLayer);
}

bool writeBudgetArray(std::FILE* stream, const BudgetWriteInfo& info, const float* values) {
  return writeHeader(stream, info, 1) && writeFloat32Array(stream, values, cellCount(info));
}

bool writeBudgetList(std::FILE* stream, const BudgetWriteInfo& info, int method,
                     const std::vector<BudgetListEntry>& entries,
                     const std::vector<std::string>& auxNames,
                     const std::vector<float>& auxValues) {
  if (!info.compact) {
    std::vector<float> cells(cellCount(info), 0.0f);
    for (const BudgetListEntry& e : entries)
      if (e.node >= 1 && static_cast<std::size_t>(e.node) <= cells.size())
        cells[static_cast<std::size_t>(e.node - 1)] += e.value;
    return writeBudgetArray(stream, info, cells.data());
  }
  const std::size_t auxCount = method == 5 ? auxNames.size() : 0;
  if (auxCount > 0 && auxValues.size() != auxCount * entries.size()) return false;
  if (!writeHeader(stream, info, method)) return false;
  if (method == 5) {
    if (!writeInt32(stream, static_cast<std::int32_t>(auxCount + 1))) return false;
    for (std::size_t a = 0; a < auxCount; ++a)
      if (!writeText(stream, auxNames[a].c_str(), 16)) return false;
  }
  if (!writeInt32(stream, static_cast<std::int32_t>(entries.size()))) return false;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (!writeInt32(stream, entries[e].node) || !writeFloat32(stream, entries[e].value))
      return false;
    if (auxCount > 0 && !writeFloat32Array(stream, &auxValues[e * auxCount], auxCount))
      return false;
  }
  return true;
}

bool writeBudgetLayerValues(std::FILE* stream, const BudgetWriteInfo& info,
                            const std::int32_t* layerIndicator, const float* values2d) {
  const std::size_t perLayer =
      static_cast<std::size_t>(info.rows) * static_cast<std::size_t>(info.columns);
  if (!info.compact) {
    std::vector<float> cells(cellCount(info), 0.0f);
    for (std::size_t i = 0; i < perLayer; ++i) {
      const std::int32_t k = layerIndicator != nullptr ? layerIndicator[i] : 1;
      if (k >= 1 && k <= info.layers) cells[(k - 1) * perLayer + i] = values2d[i];
    }
    return writeBudgetArray(stream, info, cells.data());
  }
  if (layerIndicator != nullptr)
    return writeHeader(stream, info, 3) && writeInt32Array(stream, layerIndicator, perLayer) &&
           writeFloat32Array(stream, values2d, perLayer);
  return writeHeader(stream, info, 4) && writeFloat32Array(stream, values2d, perLayer);
}
