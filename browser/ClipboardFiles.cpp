#include "ClipboardFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QtEndian>

#include "ZkFileName.h"

namespace {
const QString kGnome = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");
// the drop effect by the name other programs register it under, and Qt's form of that name
const QString kDropEffect = QStringLiteral("Preferred DropEffect");
const QString kDropEffectQt = QStringLiteral("application/x-qt-windows-mime;value=\"Preferred DropEffect\"");
}  // namespace

QMimeData* MakeClipboardFiles(bool copy, const QStringList& paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  QByteArray gnome = copy ? "copy" : "cut";
  for (const QString& p : paths) {
    const QUrl u = ZkFileUrl(p);
    urls << u;
    gnome += '\n' + u.toEncoded();
  }
  data->setUrls(urls);
  data->setData(kGnome, gnome);
  if (!copy) data->setData(kKdeCut, "1");
  QByteArray effect(4, '\0');
  qToLittleEndian<quint32>(copy ? kDropEffectCopy : kDropEffectMove, effect.data());
  data->setData(kDropEffect, effect);
  data->setData(kDropEffectQt, effect);
  data->setText(paths.join(u'\n'));
  return data;
}

bool SetClipboardFiles(bool copy, const QStringList& paths) {
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return false;
  cb->setMimeData(MakeClipboardFiles(copy, paths));
  return true;
}

ClipboardFileList ReadClipboardFiles(const QMimeData* data) {
  ClipboardFileList out;
  if (!data) return out;
  // Only a URI list or the GNOME list names files. Each form read from another program's
  // clipboard is a round trip to that program, and the paste commands ask on every update
  // of the interface: without a list nothing more is read.
  const QStringList formats = data->formats();
  if (!formats.contains(QStringLiteral("text/uri-list")) && !formats.contains(kGnome)) return out;
  QByteArray gnome = data->data(kGnome);
  QList<QByteArray> gnomeLines = gnome.split('\n');
  if (data->hasUrls()) {
    for (const QUrl& u : data->urls())
      if (const QString p = ZkPathOfUrl(u); !p.isEmpty()) out.paths << p;
  } else if (gnomeLines.size() > 1) {
    for (int i = 1; i < gnomeLines.size(); ++i) {
      if (const QString p = ZkPathOfUrl(QUrl::fromEncoded(gnomeLines[i].trimmed())); !p.isEmpty()) out.paths << p;
    }
  }
  QByteArray effect = data->data(kDropEffect);
  if (effect.size() < 4) effect = data->data(kDropEffectQt);
  if (effect.size() >= 4) {
    const quint32 e = qFromLittleEndian<quint32>(effect.constData());
    out.dropEffect = (e & kDropEffectMove) ? kDropEffectMove : kDropEffectCopy;
  } else if (!gnomeLines.isEmpty() && gnomeLines.front().trimmed() == "cut") {
    out.dropEffect = kDropEffectMove;
  } else if (data->data(kKdeCut).startsWith('1')) {
    out.dropEffect = kDropEffectMove;
  }
  return out;
}

ClipboardFileList ReadClipboardFiles() {
  QClipboard* cb = QGuiApplication::clipboard();
  return cb ? ReadClipboardFiles(cb->mimeData()) : ClipboardFileList();
}
