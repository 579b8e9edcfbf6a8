#pragma once
// The string table: every text the user sees, by its numeric id.
#include <QString>
#include <QStringList>

#include "OdString.h"

// The text of a string id; empty when the table has none.
QString LoadResString(unsigned id);
OdString LoadResOdString(unsigned id);
bool HasResString(unsigned id);
// The text of a string id with one value put in for its %s or %d.
QString FormatResString(unsigned id, const QString& arg);
QString FormatResString(unsigned id, int arg);

// Parses the text form of a string table ("id<TAB>text" lines, '#' comments, \n \t \\ escapes).
// Malformed lines are skipped and named in *errors when given.
class CResStringTable {
 public:
  void Parse(const QByteArray& data, QStringList* errors = nullptr);
  QString Get(unsigned id) const;
  bool Has(unsigned id) const;
  int Count() const { return int(m_texts.size()); }

 private:
  std::vector<std::pair<unsigned, QString>> m_texts;  // sorted by id
};
