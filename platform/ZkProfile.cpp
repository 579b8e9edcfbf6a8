/*
 * An INI-like store. Load reads a UTF-8 file into ordered sections of name and text pairs, and all
 * lookups compare names case-insensitively. Each write rewrites the whole file at once, unless a
 * Batch is open; then the save is remembered and done when the outermost Batch ends. m_unsaved
 * marks a disk copy that lags memory, so even a write that changes nothing saves then.
 */
#include "ZkProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "OdStreamBuf.h"
#include "ZkString.h"

QString ZkProfileStore::DefaultPath(const QString& company, const QString& application) {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored. Company "C" and application "A" give
  // $HOME/.config/C/A.ini.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
  return base + u'/' + company + u'/' + application + QStringLiteral(".ini");
}

bool ZkProfileStore::Load(const QString& path) {
  m_path = path;
  m_sections.clear();
  m_damagedLines = 0;
  m_unsaved = false;
  QFile f(path);
  // A missing file is an empty store, not an error; the first change then creates it.
  if (!f.exists()) return true;
  // A file read only in part, or not at all, is written anew by the next write.
  m_unsaved = true;
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The size is checked before reading and again on the data read, in case the file grew in
  // between.
  if (f.size() > kMaxFileSize) return false;
  const QByteArray data = f.read(kMaxFileSize + 1);
  if (data.size() > kMaxFileSize) return false;
  Parse(data);
  // Damaged lines leave m_unsaved set, so the next write rewrites the file without them.
  m_unsaved = m_damagedLines > 0;
  return true;
}

namespace {
QString unquote(const QString& v) {
  // A value is unquoted only when it both starts and ends with a quote. The check i + 2 < size
  // keeps a backslash that sits just before the closing quote as it is. "a\tb" in quotes becomes
  // a, tab, b.
  if (v.size() < 2 || !v.startsWith(u'"') || !v.endsWith(u'"')) return v;
  QString out;
  for (qsizetype i = 1; i + 1 < v.size(); ++i) {
    QChar c = v[i];
    if (c == u'\\' && i + 2 < v.size()) {
      QChar n = v[++i];
      c = n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n == u't' ? QChar(u'\t') : n;
    }
    out += c;
  }
  return out;
}

bool needsQuotes(const QString& v) {
  if (v.isEmpty()) return false;
  // Quotes are needed where trimming would drop spaces, where unquote would strip a leading quote,
  // and for control characters, since a newline would split the line.
  if (v.front().isSpace() || v.back().isSpace() || v.startsWith(u'"')) return true;
  for (QChar c : v)
    if (c.unicode() < 0x20) return true;
  return false;
}

QString quote(const QString& v) {
  if (!needsQuotes(v)) return v;
  QString out = QStringLiteral("\"");
  for (QChar c : v) {
    // Quotes and backslashes are escaped so that unquote restores them.
    if (c == u'"' || c == u'\\') out += u'\\', out += c;
    else if (c == u'\n') out += QStringLiteral("\\n");
    else if (c == u'\r') out += QStringLiteral("\\r");
    else if (c == u'\t') out += QStringLiteral("\\t");
    else out += c;
  }
  return out + u'"';
}
}  // namespace

void ZkProfileStore::Parse(const QByteArray& text) {
  m_sections.clear();
  m_damagedLines = 0;
  Section* current = nullptr;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    // Trimming also removes the carriage return of CRLF line ends.
    QString line = QString::fromUtf8(text.constData() + start, end - start).trimmed();
    start = end + 1;
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      // A bad header clears current, so the keys under it count as damaged instead of joining the
      // previous section.
      if (!line.endsWith(u']')) { ++m_damagedLines; current = nullptr; continue; }
      const QString name = line.mid(1, line.size() - 2).trimmed();
      if (name.isEmpty()) { ++m_damagedLines; current = nullptr; continue; }
      // A repeated section header continues the first section of that name.
      current = FindSection(name);
      if (!current) {
        m_sections.push_back({name, {}});
        current = &m_sections.back();
      }
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // eq <= 0 covers a line without '=' and one that starts with it.
    if (!current || eq <= 0) { ++m_damagedLines; continue; }
    const QString name = line.left(eq).trimmed();
    if (name.isEmpty()) { ++m_damagedLines; continue; }
    const QString value = unquote(line.mid(eq + 1).trimmed());
    bool found = false;
    for (Value& v : current->values)
      if (v.name.compare(name, Qt::CaseInsensitive) == 0) { v.text = value; found = true; break; }
    if (!found) current->values.push_back({name, value});
  }
}

ZkProfileStore::Section* ZkProfileStore::FindSection(const QString& name) {
  for (Section& s : m_sections)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

const ZkProfileStore::Section* ZkProfileStore::FindSection(const QString& name) const {
  return const_cast<ZkProfileStore*>(this)->FindSection(name);
}

std::optional<QString> ZkProfileStore::GetValue(const QString& section, const QString& name) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const Value& v : s->values)
    if (v.name.compare(name, Qt::CaseInsensitive) == 0) return v.text;
  return std::nullopt;
}

int ZkProfileStore::GetInt(const QString& section, const QString& name, int defaultValue) const {
  const auto v = GetValue(section, name);
  if (!v) return defaultValue;
  const QString t = v->trimmed();
  bool ok = false;
  qint64 n = 0;
  // "0xFF0000" reads as 16711680. "4294967295" passes the range check and wraps to -1, as does
  // "-1".
  if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) n = t.mid(2).toLongLong(&ok, 16);
  else n = t.toLongLong(&ok, 10);
  // A registry number is 32 bits; unsigned values above INT_MAX (colours) wrap as they would there.
  if (!ok || n < INT32_MIN || n > UINT32_MAX) return defaultValue;
  return int(quint32(n));
}

QString ZkProfileStore::GetString(const QString& section, const QString& name, const QString& defaultValue) const {
  const auto v = GetValue(section, name);
  return v ? *v : defaultValue;
}

QStringList ZkProfileStore::SectionNames() const {
  QStringList r;
  for (const Section& s : m_sections) r << s.name;
  return r;
}

QStringList ZkProfileStore::ValueNames(const QString& section) const {
  QStringList r;
  if (const Section* s = FindSection(section))
    for (const Value& v : s->values) r << v.name;
  return r;
}

bool ZkProfileStore::Set(const QString& section, const QString& name, const QString& text) {
  // A missing section is created. Set returns whether anything changed.
  Section* s = FindSection(section);
  if (!s) {
    m_sections.push_back({section, {}});
    s = &m_sections.back();
  }
  for (Value& v : s->values)
    if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
      if (v.text == text) return false;
      v.text = text;
      return true;
    }
  s->values.push_back({name, text});
  return true;
}

bool ZkProfileStore::WriteText(const QString& section, const QString& name, const QString& text) {
  // The save is skipped only when nothing changed, the disk copy is current and there is a path;
  // an empty path reaches Save, which returns false.
  if (!Set(section, name, text) && !m_unsaved && !m_path.isEmpty()) return true;
  return Save();
}

bool ZkProfileStore::WriteInt(const QString& section, const QString& name, int value) {
  return WriteText(section, name, QString::number(value));
}

bool ZkProfileStore::WriteString(const QString& section, const QString& name, const QString& value) {
  return WriteText(section, name, value);
}

bool ZkProfileStore::RemoveValue(const QString& section, const QString& name) {
  Section* s = FindSection(section);
  if (!s) return false;
  for (auto it = s->values.begin(); it != s->values.end(); ++it)
    if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
      s->values.erase(it);
      // Removing saves at once; a missing value returns false without saving.
      return Save();
    }
  return false;
}

QByteArray ZkProfileStore::Serialize() const {
  QString out;
  for (const Section& s : m_sections) {
    // A blank line separates sections.
    if (!out.isEmpty()) out += u'\n';
    out += u'[' + s.name + QStringLiteral("]\n");
    for (const Value& v : s.values) out += v.name + u'=' + quote(v.text) + u'\n';
  }
  return out.toUtf8();
}

bool ZkProfileStore::Save() const {
  // Marked unsaved first, so a failed or deferred write leaves the store marked.
  m_unsaved = true;
  if (m_path.isEmpty()) return false;
  if (m_batchDepth > 0) {
    m_batchSave = true;  // written when the batch ends
    return true;
  }
  try {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray data = Serialize();
    // m_unsaved is cleared only when the write returns without throwing.
    odWriteFileAtomically(toOdString(m_path), [&](OdStreamBuf& out) { out.putBytes(data.constData(), data.size()); });
    m_unsaved = false;
    return true;
  } catch (...) {
    return false;  // profile write failures are not reported
  }
}

ZkProfileStore::Batch::Batch(ZkProfileStore& store) : m_store(store) { ++m_store.m_batchDepth; }

ZkProfileStore::Batch::~Batch() {
  // Only the outermost Batch saves, and only if a save was asked for inside it.
  if (--m_store.m_batchDepth > 0 || !m_store.m_batchSave) return;
  m_store.m_batchSave = false;
  m_store.Save();
}
