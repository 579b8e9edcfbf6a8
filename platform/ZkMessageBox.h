#pragma once
// Modal message boxes. Tests (and headless runs) intercept them through a hook that
// sees the string id and the text and returns the answer.
#include <QString>
#include <functional>
#include <vector>

// Button sets and icons (combined with |), and the answers.
enum : unsigned {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40,
  MB_ICONERROR = MB_ICONHAND, MB_ICONSTOP = MB_ICONHAND, MB_ICONWARNING = MB_ICONEXCLAMATION,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_TYPEMASK = 0xF, MB_ICONMASK = 0xF0
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct ZkMessageBoxCall {
  unsigned id = 0;  // string id of the text, 0 for a text given directly
  QString text;
  unsigned type = MB_OK;
  QString caption;
};
using ZkMessageBoxHook = std::function<int(const ZkMessageBoxCall&)>;

// Installs a hook (an empty one removes it); returns the previous hook.
ZkMessageBoxHook ZkSetMessageBoxHook(ZkMessageBoxHook hook);

// Shows text with the buttons of type; the answer is IDOK, IDYES, ... Without a hook on a
// headless platform (offscreen, minimal) the message goes to stderr and the first button answers.
int ZkMessageBox(const QString& text, unsigned type = MB_OK, unsigned id = 0);
// The same with the text of a string id.
int ZkMessageBoxId(unsigned stringId, unsigned type = MB_OK);

// The first button of a button set (the answer of a headless run).
int ZkDefaultAnswer(unsigned type);

// Records every message box shown while it lives and answers with a chosen value.
class ZkMessageBoxRecorder {
 public:
  explicit ZkMessageBoxRecorder(int answer = IDOK);
  ~ZkMessageBoxRecorder();
  ZkMessageBoxRecorder(const ZkMessageBoxRecorder&) = delete;
  ZkMessageBoxRecorder& operator=(const ZkMessageBoxRecorder&) = delete;

  const std::vector<ZkMessageBoxCall>& Calls() const { return m_calls; }
  std::vector<unsigned> Ids() const;

 private:
  int m_answer;
  std::vector<ZkMessageBoxCall> m_calls;
  ZkMessageBoxHook m_previous;
};
