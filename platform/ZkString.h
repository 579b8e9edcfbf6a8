#pragma once
// Text crosses between the kit (OdString, UTF-16) and Qt (QString, UTF-16) here.
#include <QString>

#include "OdString.h"

inline QString toQString(const OdString& s) {
  return QString::fromUtf16(s.c_str(), qsizetype(s.length()));
}
inline OdString toOdString(const QString& s) {
  return OdString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}
