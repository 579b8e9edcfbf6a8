/*
 * Reads a multileader or its style by trying each stored form in turn, each from the same saved
 * stream state, and keeping the first whose layout reads without error and leaves under a byte
 * unread.
 */
#include "DwgMLeaderRead.h"

#include "layouts/DwgMLeaderLayouts.h"

namespace zdwg {

OdDbObjectPtr dwgReadMLeader(DwgStreams& st, OdDbDatabase& db) {
  const DwgStreams saved = st;
  // Bit 0 of variant sets labelsAlways and bit 1 sets contextHeader, so variant 3 tries both.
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
  // When no form fits, the streams are put back as they were.
  st = saved;
  return OdDbObjectPtr();
}

OdDbObjectPtr dwgReadMLeaderStyle(DwgStreams& st, OdDbDatabase& db, bool newForm) {
  const DwgStreams saved = st;
  for (bool form : {newForm, !newForm}) {
    st = saved;
    auto s = OdDbMLeaderStyle::createObject();
    try {
      DwgInFiler f(st, db);
      layout(f, *s, form);
      if (st.d.bitsLeft() < 8) return s;
    } catch (const OdError&) {
    }
  }
  st = saved;
  return OdDbObjectPtr();
}

}  // namespace zdwg
