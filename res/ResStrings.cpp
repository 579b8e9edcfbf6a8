/*
 * Loads a table of numbered texts from tab-separated lines into a vector kept sorted by id, and
 * answers lookups from one instance built on first use. Parse rebuilds the vector line by line,
 * unescaping each text and inserting it at its binary-search position, so Get and Has can search
 * it without a separate sort. The free functions all go through table(), which reads the embedded
 * strings file once; if it cannot be opened the table stays empty and every lookup gives an empty
 * string.
 */
#include "ResStrings.h"

#include <QFile>
#include <algorithm>

void CResStringTable::Parse(const QByteArray& data, QStringList* errors) {
  // Parsing replaces rather than merges: whatever an earlier call loaded is dropped.
  m_texts.clear();
  const QList<QByteArray> lines = data.split('\n');
  int lineNo = 0;
  for (QByteArray line : lines) {
    ++lineNo;
    // Drops the carriage return of CRLF-ended files so it does not end up in the text.
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    const int tab = line.indexOf('\t');
    bool ok = false;
    // No tab (indexOf gives -1) or a tab in first place leaves ok false, so such lines are
    // reported like a bad number; "12\tOpen" gives id 12, "\tOpen" is rejected.
    const unsigned id = tab > 0 ? line.left(tab).toUInt(&ok) : 0;
    if (!ok || id > 0xFFFF) {
      if (errors) errors->append(QStringLiteral("line %1: no id").arg(lineNo));
      continue;
    }
    const QString raw = QString::fromUtf8(line.mid(tab + 1));
    QString text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
      QChar c = raw[i];
      // A backslash at the very end has no next character and is kept as is; any escaped character
      // other than n and t stands for itself, so a doubled backslash gives one.
      if (c == u'\\' && i + 1 < raw.size()) {
        QChar n = raw[++i];
        if (n == u'n') c = u'\n';
        else if (n == u't') c = u'\t';
        else c = n;
      }
      text += c;
    }
    // Inserting at the lower bound keeps the vector sorted by id, which the searches in Get and
    // Has depend on.
    auto it = std::lower_bound(m_texts.begin(), m_texts.end(), id,
                               [](const auto& e, unsigned v) { return e.first < v; });
    if (it != m_texts.end() && it->first == id) {
      if (errors) errors->append(QStringLiteral("line %1: id %2 twice").arg(lineNo).arg(id));
      it->second = text;  // the later entry wins
    } else {
      m_texts.insert(it, {id, text});
    }
  }
}

QString CResStringTable::Get(unsigned id) const {
  auto it = std::lower_bound(m_texts.begin(), m_texts.end(), id,
                             [](const auto& e, unsigned v) { return e.first < v; });
  return it != m_texts.end() && it->first == id ? it->second : QString();
}

bool CResStringTable::Has(unsigned id) const {
  auto it = std::lower_bound(m_texts.begin(), m_texts.end(), id,
                             [](const auto& e, unsigned v) { return e.first < v; });
  return it != m_texts.end() && it->first == id;
}

namespace {
const CResStringTable& table() {
  // A function-local static, so the file is read once, on the first lookup, and the result is
  // shared by every later call.
  static const CResStringTable t = [] {
    CResStringTable r;
    QFile f(QStringLiteral(":/zarvik/strings.txt"));
    if (f.open(QIODevice::ReadOnly)) r.Parse(f.readAll());
    return r;
  }();
  return t;
}
}  // namespace

QString LoadResString(unsigned id) { return table().Get(id); }
bool HasResString(unsigned id) { return table().Has(id); }
OdString LoadResOdString(unsigned id) {
  const QString s = table().Get(id);
  // Reuses the QString's UTF-16 units directly as char16_t, with the length counted in units
  // rather than characters.
  return OdString(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())));
}

QString FormatResString(unsigned id, const QString& arg) {
  return QString::asprintf(LoadResString(id).toUtf8().constData(), arg.toUtf8().constData());
}
QString FormatResString(unsigned id, int arg) { return QString::asprintf(LoadResString(id).toUtf8().constData(), arg); }
