/*
 * Cuts each folder part over 8 characters to its first 6 plus "~1", so "Documents/a.ctb" becomes
 * "Docume~1/a.ctb".
 */
#include "PsPathText.h"

QString PsShortenPath(const QString& path) {
  QString out;
  qsizetype start = 0;
  for (qsizetype i = 0; i < path.size(); ++i) {
    const QChar c = path[i];
    if (c != QLatin1Char('/') && c != QLatin1Char('\\')) continue;
    const QString part = path.mid(start, i - start);
    out += (part.size() > 8 ? part.left(6) + QStringLiteral("~1") : part) + c;
    start = i + 1;
  }
  // The text after the last separator is the file name and is appended uncut.
  return out + path.mid(start);
}
