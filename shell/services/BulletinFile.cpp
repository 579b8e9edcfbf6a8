#include "BulletinFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <map>
#include <optional>

#include "OdCodePage.h"
#include "ZkString.h"

namespace {

// A file of bulletins is small; anything larger is not one.
constexpr qint64 kMaxFileSize = 1 << 20;

QString decode(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return toQString(odDecodeCodePage(std::string_view(bytes.constData(), std::size_t(bytes.size())), CP_ANSI_936));
}

// The values of one section, by lower-cased key; the first of duplicate keys wins.
std::map<QString, QString> section(const QString& text, const QString& wanted) {
  std::map<QString, QString> values;
  bool inside = false;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      const qsizetype close = line.indexOf(QLatin1Char(']'));
      inside = close > 0 && line.mid(1, close - 1).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!inside || eq <= 0) continue;
    values.emplace(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed().left(kMaxBulletinChars));
  }
  return values;
}

// An integer as the profile functions read one: leading digits, anything else 0.
int leadingInt(const QString& s) {
  qsizetype i = 0;
  const bool negative = s.startsWith(QLatin1Char('-'));
  if (negative || s.startsWith(QLatin1Char('+'))) ++i;
  long long v = 0;
  for (; i < s.size() && s[i].isDigit() && v < 1'000'000'000; ++i) v = v * 10 + s[i].digitValue();
  return int(negative ? -v : v);
}

}  // namespace

QString BulletinFilePath() { return QDir(QDir::tempPath()).filePath(QStringLiteral("ZarvikUpdate.xml")); }

CBulletins ParseBulletins(const QByteArray& bytes) {
  CBulletins out;
  const auto values = section(decode(bytes), QStringLiteral("ZarvikPlus"));
  auto value = [&](const QString& key) -> std::optional<QString> {
    auto it = values.find(key.toLower());
    return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
  };
  const int count = std::min(leadingInt(value(QStringLiteral("COUNTADVS")).value_or(QString())), kMaxBulletins);
  // The last entry the file really holds bounds the list.
  int last = -1;
  for (int i = 0; i < count; ++i)
    if (value(QStringLiteral("ADVMES%1").arg(i)) || value(QStringLiteral("ADVURL%1").arg(i))) last = i;
  for (int i = 0; i <= last; ++i) {
    out.texts << value(QStringLiteral("ADVMES%1").arg(i)).value_or(QString());
    out.urls << value(QStringLiteral("ADVURL%1").arg(i)).value_or(QString());
  }
  return out;
}

CBulletins ReadBulletinFile(const QString& path) {
  const QFileInfo info(path);
  // Only a regular file: a FIFO left in the temporary folder must not block the interface.
  if (!info.isFile() || info.size() > kMaxFileSize) return {};
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return ParseBulletins(f.read(kMaxFileSize));
}

bool IsOpenableBulletinLink(const QString& url) {
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  return u.isValid() && !u.host().isEmpty() &&
         (u.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
          u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}
