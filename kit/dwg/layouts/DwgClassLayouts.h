#pragma once
// Stored layout of the class definitions section: a short head from R2004 on, then one
// entry per class.
#include "DwgFile.h"
#include "DwgFiler.h"

namespace zdwg {

template <class F>
void layoutClassesHead(F& f, int maxNumber) {
  if (!f.v2004()) return;
  int zero = 0;
  bool flag = false;
  f.BS(maxNumber);
  f.RC(zero);
  f.RC(zero);
  f.B(flag);
}

// instances: how many objects of the class the file holds (R2004+).
template <class F>
void layout(F& f, DwgClass& c, int instances = 0) {
  f.BS(c.number);
  f.BS(c.proxyFlags);
  f.T(c.appName);
  f.T(c.cppName);
  f.T(c.dxfName);
  f.B(c.wasZombie);
  f.BS(c.itemClassId);
  if (f.v2004()) {
    int dwgVersion = f.v2010() ? 31 : f.v2007() ? 29 : 25, maint = 0, zero = 0;
    f.BL(instances);
    f.BL(dwgVersion);
    f.BL(maint);
    f.BL(zero);
    f.BL(zero);
  }
}

}  // namespace zdwg
