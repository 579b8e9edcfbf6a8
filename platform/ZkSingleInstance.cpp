/*
 * Lets one instance per user and display own a local socket, and lets later starts pass their file
 * paths to it. The constructor fixes the socket path once from ServerName, so Listen and HandOver
 * on the same name meet at the same path. A client connects, sends a framed request built by
 * BuildRequest, and waits for a one-byte answer. The server collects each connection's bytes until
 * ParseRequest gives Done or Bad, then answers "K" and emits pathsReceived, or aborts the
 * connection.
 */
#include "ZkSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

// Request: "ZKV1", a 32-bit little-endian byte count, then the paths as UTF-8 separated
// by NUL bytes. Answer: one byte "K" once the paths were taken.

namespace {
constexpr char kMagic[4] = {'Z', 'K', 'V', '1'};
}

// An empty m_name, when no folder could be had, makes both Listen and HandOver return false at
// once.
ZkSingleInstance::ZkSingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(ServerName(name)) {}

ZkSingleInstance::~ZkSingleInstance() {
  if (m_server) m_server->close();
}

QString ZkSingleInstance::DisplayKey() {
  // The screen number is cut only after the last colon, so ":0.0" becomes ":0" and "host:1.2"
  // becomes "host:1".
  QString x = qEnvironmentVariable("DISPLAY");
  // ":0" and ":0.0" are one display.
  if (const qsizetype colon = x.lastIndexOf(u':'); colon >= 0)
    if (const qsizetype dot = x.indexOf(u'.', colon); dot > colon) x.truncate(dot);
  QString key = qEnvironmentVariable("WAYLAND_DISPLAY");
  // Wayland comes first and X is joined with "+": WAYLAND_DISPLAY "wayland-0" and DISPLAY ":0"
  // give "wayland-0+:0".
  if (!x.isEmpty()) key += (key.isEmpty() ? QString() : QStringLiteral("+")) + x;
  if (key.isEmpty()) {
    const QString session = qEnvironmentVariable("XDG_SESSION_ID");
    key = session.isEmpty() ? QStringLiteral("nodisplay") : QStringLiteral("session") + session;
  }
  // Slashes and non-ASCII letters become "_", so the key cannot add a folder level to the socket
  // path.
  for (QChar& c : key)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u':' && c != u'-' && c != u'+') c = u'_';
  // A socket path has room for about a hundred bytes.
  if (key.size() > 32)
    key = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  return key;
}

namespace {

// $TMPDIR/zarvik-UID, made private to this user; empty when it exists as anything else
// (another user's, a link, open to others).
QString privateTempFolder() {
  // A failing mkdir is not checked, because the lstat below judges whatever stands at the path.
  const QByteArray path = QFile::encodeName(QDir::tempPath() + QStringLiteral("/zarvik-%1").arg(::getuid()));
  ::mkdir(path.constData(), 0700);
  struct stat st {};
  // lstat does not follow a link, so a link fails S_ISDIR; any group or other permission bit also
  // rejects the folder.
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077))
    return {};
  return QFile::decodeName(path);
}

}  // namespace

QString ZkSingleInstance::ServerName(const QString& name) {
  // Name "app" and display key ":0" give "app-:0".
  const QString scoped = name + u'-' + DisplayKey();
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(runtime).exists()) return QDir(runtime).filePath(scoped);
  const QString folder = privateTempFolder();
  return folder.isEmpty() ? QString() : QDir(folder).filePath(scoped);
}

bool ZkSingleInstance::HandOver(const QStringList& paths, int timeoutMs) {
  if (m_name.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(m_name);
  // Connecting, writing and reading each get timeoutMs of their own, so the whole call can take up
  // to three times that.
  if (!socket.waitForConnected(timeoutMs)) return false;
  const QByteArray msg = BuildRequest(paths);
  // A path list over kMaxRequest bytes gives an empty message, which is not sent.
  if (msg.isEmpty()) return false;
  socket.write(msg);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  QElapsedTimer t;
  t.start();
  while (socket.bytesAvailable() < 1) {
    // The time left shrinks across waits, so all the reading together stays within timeoutMs.
    const int left = timeoutMs - int(t.elapsed());
    if (left <= 0 || !socket.waitForReadyRead(left)) return false;
  }
  char ack = 0;
  socket.read(&ack, 1);
  return ack == 'K';
}

QByteArray ZkSingleInstance::BuildRequest(const QStringList& paths) {
  // An empty list and a list holding one empty path both give an empty payload, an 8-byte request.
  const QByteArray payload = paths.join(QChar(u'\0')).toUtf8();
  if (payload.size() > qsizetype(kMaxRequest)) return QByteArray();
  QByteArray msg(kMagic, 4);
  const quint32 n = qToLittleEndian(quint32(payload.size()));
  msg.append(reinterpret_cast<const char*>(&n), 4);
  msg.append(payload);
  return msg;
}

ZkSingleInstance::Parse ZkSingleInstance::ParseRequest(const QByteArray& received, QStringList* paths) {
  // Only as many magic bytes as have arrived are compared: "ZK" alone is NeedMore, while a wrong
  // first byte is Bad at once.
  const qsizetype head = std::min<qsizetype>(received.size(), 4);
  if (received.left(head) != QByteArray(kMagic, head)) return Parse::Bad;
  if (received.size() < 8) return Parse::NeedMore;
  const quint32 n = qFromLittleEndian<quint32>(received.constData() + 4);
  // The count is checked before the body arrives, so a huge claimed size is refused without
  // buffering it.
  if (n > kMaxRequest) return Parse::Bad;
  if (quint64(received.size()) < 8ull + n) return Parse::NeedMore;
  if (quint64(received.size()) > 8ull + n) return Parse::Bad;  // one request per connection
  if (paths) {
    paths->clear();
    // A zero count leaves the list empty rather than splitting "" into one empty path.
    if (n) *paths = QString::fromUtf8(received.constData() + 8, qsizetype(n)).split(QChar(u'\0'));
  }
  return Parse::Done;
}

bool ZkSingleInstance::Listen() {
  if (m_name.isEmpty()) return false;
  if (!m_server) {
    m_server = new QLocalServer(this);
    // UserAccessOption makes the socket file reachable only by this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ZkSingleInstance::OnNewConnection);
  }
  if (m_server->listen(m_name)) return true;
  if (m_server->serverError() != QAbstractSocket::AddressInUseError) return false;
  // A socket left by an instance that ended without cleaning up: nobody answers on it.
  QLocalSocket probe;
  probe.connectToServer(m_name);
  // Someone answered, so a live instance holds the name and this one must not take it.
  if (probe.waitForConnected(500)) return false;
  // The stale socket file is removed and the claim tried once more.
  QLocalServer::removeServer(m_name);
  return m_server->listen(m_name);
}

void ZkSingleInstance::OnNewConnection() {
  // One newConnection signal can stand for several waiting connections, so all are taken.
  while (QLocalSocket* raw = m_server->nextPendingConnection()) {
    QPointer<QLocalSocket> socket(raw);
    // Each connection has its own buffer, deleted when its socket is destroyed.
    auto* buffer = new QByteArray;
    connect(raw, &QObject::destroyed, [buffer] { delete buffer; });
    connect(raw, &QLocalSocket::disconnected, raw, &QObject::deleteLater);
    // A client that stalls is dropped.
    QTimer::singleShot(5000, raw, [socket] { if (socket) socket->abort(); });
    connect(raw, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      if (!socket) return;
      // A request can arrive in pieces; NeedMore waits for the next readyRead with the bytes kept.
      buffer->append(socket->readAll());
      QStringList paths;
      const Parse state = ParseRequest(*buffer, &paths);
      if (state == Parse::NeedMore) return;
      if (state == Parse::Bad) {
        socket->abort();
        return;
      }
      buffer->clear();
      socket->write("K", 1);
      socket->flush();
      // The answer is written and flushed before disconnecting, so the waiting client reads "K";
      // the signal comes last.
      socket->disconnectFromServer();
      emit pathsReceived(paths);
    });
  }
}
