#pragma once
// One running instance per user and display: the first start listens on a local socket;
// a later start on the same display hands its file paths to it and ends.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class ZkSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit ZkSingleInstance(const QString& name, QObject* parent = nullptr);
  ~ZkSingleInstance() override;

  // The socket the name stands for, scoped to the display (or, without one, the login
  // session): in $XDG_RUNTIME_DIR when it is set (a per-user folder), else in a folder of
  // the temporary folder that only this user can enter. Empty when no such folder can be
  // had: the program then runs without the hand-over.
  static QString ServerName(const QString& name);
  // What tells this start's display apart: the Wayland and X displays (screen number
  // dropped), else the session id; only characters safe in a file name.
  static QString DisplayKey();

  // Hands the paths to a running instance; true when one accepted them.
  bool HandOver(const QStringList& paths, int timeoutMs = 3000);
  // Becomes the running instance; false when the socket cannot be claimed.
  bool Listen();

  // Largest request accepted (bytes of path text).
  static constexpr quint32 kMaxRequest = 1024 * 1024;

  // The request a later start sends, and the reading of it as it arrives.
  static QByteArray BuildRequest(const QStringList& paths);
  enum class Parse { NeedMore, Bad, Done };
  static Parse ParseRequest(const QByteArray& received, QStringList* paths);

 signals:
  // A later start handed over these paths (possibly none: it only asks to come forward).
  void pathsReceived(const QStringList& paths);

 private:
  void OnNewConnection();
  QString m_name;
  QLocalServer* m_server = nullptr;
};
