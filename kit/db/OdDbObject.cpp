#include "OdDbObject.h"

#include "OdDbDatabase.h"

void OdDbObject::assertWriteEnabled() const {
  if (m_openMode == OdDb::kForRead) throw OdError(eNotOpenForWrite, isA());
}

void OdDbObject::erase(bool erasing) {
  assertWriteEnabled();
  m_erased = erasing;
}

OdResBufArray OdDbObject::queryXDataFor(const OdString& appName) const {
  OdResBufArray out;
  bool in = false;
  for (const OdResBuf& rb : queryXData()) {
    if (rb.code() == 1001) {
      if (in) break;
      in = rb.getString().iEquals(appName);
      continue;
    }
    if (in) out.push_back(rb);
  }
  return out;
}

void OdDbObject::release() {
  // The database's stub holds one reference; when the last other holder lets go
  // the object is closed.
  if (m_openMode != OdDb::kNotOpen && numRefs() == 2 && !m_id.isNull() && m_id.stub()->object.get() == this)
    m_openMode = OdDb::kNotOpen;
  OdRxObject::release();
}
