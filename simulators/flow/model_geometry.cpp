#include "simulators/flow/model_geometry.h"

#include <new>

#include "simulators/flow/model_input.h"

bool loadModelGeometry(const std::string& nameFile, ModelGeometry& geometry, std::string& error) {
  try {
    tflow::ModelFiles files;
    tflow::readNameFile(nameFile, files);
    tflow::DisData dis;
    tflow::readDis(files, dis);
    tflow::BasData bas;
    tflow::readBas(files, dis, bas);
    geometry = ModelGeometry();
    geometry.layers = dis.layers;
    geometry.rows = dis.rows;
    geometry.columns = dis.columns;
    geometry.delr = dis.delr;
    geometry.delc = dis.delc;
    geometry.top = dis.top;
    geometry.bottom = dis.bottom;
    geometry.ibound = bas.ibound;
    geometry.hnoflo = bas.hnoflo;
    if (tflow::findEntry(files, "LPF") != nullptr) {
      tflow::LpfData lpf;
      tflow::readLpf(files, dis, bas, false, lpf);
      geometry.hdry = lpf.hdry;
      // Convertible LPF layers are saturated up to min(head, top).
      for (int t : lpf.layerType) geometry.layerType.push_back(t != 0 ? 3 : 0);
    } else {
      tflow::BcfData bcf;
      tflow::readBcf(files, dis, bas, false, bcf);
      geometry.hdry = bcf.hdry;
      geometry.layerType = bcf.layerCon;
    }
    return true;
  } catch (const tflow::InputError& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = "not enough memory for the model grid of " + nameFile;
  }
  return false;
}
