#include "DwgMLeaderRead.h"

#include "layouts/DwgMLeaderLayouts.h"

namespace zdwg {

OdDbObjectPtr dwgReadMLeader(DwgStreams& st, OdDbDatabase& db) {
  const DwgStreams saved = st;
  for (int variant = 0; variant < 4; ++variant) {
    st = saved;
    DwgMLeaderForm form;
    form.labelsAlways = (variant & 1) != 0;
    form.contextHeader = (variant & 2) != 0;
    auto m = OdDbMLeader::createObject();
    try {
      DwgInFiler f(st, db);
      layout(f, *m, form);
      if (st.d.bitsLeft() < 8) return m;
    } catch (const OdError&) {
    }
  }
  st = saved;
  return OdDbObjectPtr();
}

}  // namespace zdwg
