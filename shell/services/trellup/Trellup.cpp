// Stand-in for the updater companion: the viewer requires it beside itself, starts it
// without arguments 15 s after start-up and with "-i" for an update check. It has nothing
// to update: the check answers with a message that says so. It leaves a bulletin file when
// ZARVIK_TRELLUP_BULLETINS names one to copy. For tests, it notes its arguments and the
// message it showed in the file ZARVIK_TRELLUP_RECORD names, and then closes the message
// itself.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ResStrings.h"

namespace {

std::string tempFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

int answerUpdateCheck(int argc, char** argv, const char* record) {
  QApplication app(argc, argv);
  QMessageBox box(QMessageBox::Information, LoadResString(42202), LoadResString(42203), QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(LoadResString(61480));
  if (record) {
    std::ofstream(record, std::ios::app) << box.text().toStdString() << "\n";
    QTimer::singleShot(0, &box, &QMessageBox::accept);
  }
  box.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "-i") {
      std::fprintf(stderr, "Trellup: unknown argument %s\n", argv[i]);
      return 2;
    }
    check = true;
  }
  const char* record = std::getenv("ZARVIK_TRELLUP_RECORD");
  if (record) {
    std::ofstream out(record, std::ios::app);
    out << (check ? "-i" : "(none)") << "\n";
  }
  if (const char* source = std::getenv("ZARVIK_TRELLUP_BULLETINS")) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return 1;
    std::ofstream out(tempFolder() + "/ZarvikUpdate.xml", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  return check ? answerUpdateCheck(argc, argv, record) : 0;
}
