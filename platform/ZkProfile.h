#pragma once
// The settings profile: an INI file standing in for the registry profile key. Section
// and value names compare without regard to case; "/" and "\" are ordinary characters
// in names. A damaged or unreadable file gives defaults; nothing here ever throws.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class ZkProfileStore {
 public:
  // $XDG_CONFIG_HOME/<company>/<application>.ini ($HOME/.config when XDG_CONFIG_HOME is unset).
  static QString DefaultPath(const QString& company, const QString& application);

  // Reads the file at path (kept for later writes). A missing, unreadable, oversized or
  // damaged file loads what can be read, possibly nothing. Returns false when the file
  // existed but could not be read whole.
  bool Load(const QString& path);
  // Parses INI text; lines that make no sense are skipped and counted.
  void Parse(const QByteArray& text);
  QString Path() const { return m_path; }
  int DamagedLines() const { return m_damagedLines; }

  std::optional<QString> GetValue(const QString& section, const QString& name) const;
  // An integer value: decimal (optionally signed) or 0x hexadecimal, within 32 bits;
  // anything else, or no value, gives the default.
  int GetInt(const QString& section, const QString& name, int defaultValue) const;
  QString GetString(const QString& section, const QString& name, const QString& defaultValue = QString()) const;
  QStringList SectionNames() const;
  QStringList ValueNames(const QString& section) const;

  // Writes change the store and then the file at once (through a temporary file and a
  // rename). Without a path, or when the file cannot be written, only the store changes
  // and the result is false. A value written as it already stands leaves the file alone
  // when the file already holds the store.
  bool WriteInt(const QString& section, const QString& name, int value);
  bool WriteString(const QString& section, const QString& name, const QString& value);
  bool RemoveValue(const QString& section, const QString& name);
  bool Save() const;
  QByteArray Serialize() const;

  // While a batch is open, writes change the store and the file is written once, when the
  // outermost batch ends (writes report success meanwhile when there is a path).
  class Batch {
   public:
    explicit Batch(ZkProfileStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ZkProfileStore& m_store;
  };

  // Largest file read; a bigger one is taken as damaged and ignored.
  static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

 private:
  struct Value { QString name, text; };
  struct Section { QString name; std::vector<Value> values; };
  Section* FindSection(const QString& name);
  const Section* FindSection(const QString& name) const;
  // True when the store changed.
  bool Set(const QString& section, const QString& name, const QString& text);
  bool WriteText(const QString& section, const QString& name, const QString& text);

  QString m_path;
  std::vector<Section> m_sections;
  int m_damagedLines = 0;
  int m_batchDepth = 0;
  mutable bool m_unsaved = false;    // the file does not hold the store
  mutable bool m_batchSave = false;  // a write waits for the batch to end
};
