#pragma once
// The bulletins the updater companion leaves in the temporary folder: "ZarvikUpdate.xml",
// an INI file despite its name, section "ZarvikPlus" with "COUNTADVS", "ADVMES<i>" and
// "ADVURL<i>". Read as Windows reads profile files: section and key names without regard
// to case, the first of duplicate keys wins, values trimmed, at most 259 characters.
#include <QString>
#include <QStringList>

struct CBulletins {
  QStringList texts;
  QStringList urls;  // urls[i] belongs to texts[i]
};

// At most this many bulletins are read, whatever the file claims.
constexpr int kMaxBulletins = 100;
constexpr int kMaxBulletinChars = 259;

// The bulletin file's path: the temporary folder and the name.
QString BulletinFilePath();
// The bulletins of a file (none when it is missing or unreadable). Entries numbered past
// the last one the file holds are not made up as empty ones.
CBulletins ReadBulletinFile(const QString& path);
// The same from the file's bytes (UTF-8, or the Chinese ANSI code page of Windows).
CBulletins ParseBulletins(const QByteArray& bytes);
// Whether a bulletin link may be opened: http and https only.
bool IsOpenableBulletinLink(const QString& url);
