/*
 * Runs a command window: a read-only history list above a strip holding a prompt label and an
 * input line. Typed characters reach CInputEdit::HandleChar, directly or redirected from the
 * history list or from other windows through ForwardKeyToCommandLine. HandleChar mirrors each key
 * in the displayed text and feeds it to m_cmdBuffer; when the buffer refuses a character, the text
 * gathered so far runs through ExecuteCommandLine. SetPrompt moves the finished prompt and input
 * into the history before showing a new prompt.
 */
#include "OutputWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

#include "ResStrings.h"
#include "TypedCommands.h"
#include "AppSettings.h"
#include "ZkFrameWnd.h"

namespace {

// Carried as action data through RunEditMenu and matched by each control's handler; only the
// history list acts on kHide.
constexpr unsigned kCopy = 57634;
constexpr unsigned kClear = 57632;
constexpr unsigned kHide = 149;

// The first popup of menu 182; the hide item only where the control offers it.
void RunEditMenu(QWidget* owner, const QPoint& globalPos, bool withHide, const std::function<void(unsigned)>& run) {
  QMenu menu(owner);
  menu.addAction(QString::fromUtf8("复制(&C)"))->setData(kCopy);
  menu.addAction(QString::fromUtf8("清除(&C)"))->setData(kClear);
  menu.addSeparator();
  QAction* hide = menu.addAction(QString::fromUtf8("隐藏(&H)"));
  hide->setData(kHide);
  hide->setEnabled(withHide);
  if (QAction* chosen = menu.exec(globalPos)) run(chosen->data().toUInt());
}

// Takes the first COutputWnd found among the main window's descendants; null when there is no
// settings object, no main window or no such child.
COutputWnd* MainCommandWindow() {
  CAppSettings* app = AppSettings();
  ZkFrameWnd* frame = app ? app->GetMainWnd() : nullptr;
  return frame ? frame->findChild<COutputWnd*>() : nullptr;
}

// The character a key press stands for in the input's rules, or null.
QChar CharOfKey(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: return QChar(9);
    default: break;
  }
  const QString t = e->text();
  if (t.size() == 1 && (t[0].isPrint() || t[0] == u' ')) return t[0];
  return QChar();
}

}  // namespace

COutputList::COutputList(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFrameShape(QFrame::StyledPanel);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void COutputList::keyPressEvent(QKeyEvent* e) {
  // Esc is swallowed before CharOfKey would turn it into 27, so it never cancels from here.
  if (e->key() == Qt::Key_Escape) return;  // Esc in the history does nothing
  QChar c = CharOfKey(e);
  // Typing while the history has focus still reaches the command line, either the enclosing
  // window's input or the main window's. Ctrl/Alt combinations and keys such as arrows or PageUp
  // keep the list's own scrolling and selection.
  if (!c.isNull() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    if (auto* wnd = qobject_cast<COutputWnd*>(parentWidget())) {
      wnd->Input()->setFocus();
      wnd->Input()->HandleChar(c, 1);
      return;
    }
    ForwardCharToCommandLine(c);
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void COutputList::contextMenuEvent(QContextMenuEvent* e) {
  RunEditMenu(this, e->globalPos(), true, [this](unsigned id) {
    if (id == kCopy) OnEditCopy();
    else if (id == kClear) OnEditClear();
    else if (id == kHide) emit hideRequested();
  });
}

void COutputList::OnEditCopy() {
  // Copies the whole history rather than the selection, then drops the selection by moving the
  // cursor to the end.
  QApplication::clipboard()->setText(toPlainText());
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
  ensureCursorVisible();
}

void COutputList::OnEditClear() { clear(); }

CInputEdit::CInputEdit(QWidget* parent) : CColorEdit(parent) { setFrame(false); }

void CInputEdit::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    CColorEdit::keyPressEvent(e);  // shortcuts: copy, paste, select all
    return;
  }
  QChar c = CharOfKey(e);
  if (c.isNull()) {
    CColorEdit::keyPressEvent(e);  // cursor keys and the like
    return;
  }
  HandleChar(c, 1);
}

void CInputEdit::HandleChar(QChar c, int repeat) {
  // The displayed text follows the key first.
  if (c == QChar(8)) {
    for (int i = 0; i < repeat; ++i) backspace();
  } else if (c.isPrint() || c == u' ') {
    for (int i = 0; i < repeat; ++i) insert(QString(c));
  }
  m_strLastLine = m_cmdBuffer.Text();
  // Backspace only trims the buffer and never ends a line.
  if (c == QChar(8)) {
    for (int i = 0; i < repeat; ++i) m_cmdBuffer.RemoveChar();
    return;
  }
  if (c == QChar(27)) {
    m_cmdBuffer.Reset();
    ExecuteCommandLine(QStringLiteral("Cancel"));
    return;
  }
  for (int i = 0; i < repeat; ++i) {
    m_strLastLine = m_cmdBuffer.Text();
    // m_strLastLine holds the buffer text from before this character. If "ZOOM" is buffered and
    // AddChar refuses the next space, "ZOOM" runs and the shown "ZOOM " is trimmed. With an empty
    // buffer nothing runs and only focus is restored.
    if (!m_cmdBuffer.AddChar(c)) {
      m_cmdBuffer.Reset();
      // The displayed space or tab that ended the line is not part of it.
      if (!m_strLastLine.isEmpty()) {
        if (c == u' ' || c == u'\t') setText(text().trimmed());
        ExecuteCommandLine(m_strLastLine);
      }
      setFocus();
    }
  }
}

void CInputEdit::contextMenuEvent(QContextMenuEvent* e) {
  // Same menu with hide disabled, and the handler ignores kHide.
  RunEditMenu(this, e->globalPos(), false, [this](unsigned id) {
    if (id == kCopy) OnEditCopy();
    else if (id == kClear) OnEditClear();
  });
}

void CInputEdit::OnEditCopy() {
  // Copies the whole line, then end(false) clears the selection and leaves the cursor at the end.
  selectAll();
  copy();
  end(false);
}

void CInputEdit::OnEditClear() { clear(); }  // the displayed text only: the buffer keeps what was typed

COutputWnd::COutputWnd(QWidget* parent) : QWidget(parent) {
  setFont(QApplication::font());
  m_wndStrip = new CColorStatic(this);
  m_wndStrip->setObjectName(QStringLiteral("strip"));
  m_wndStrip->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_wndHistory = new COutputList(this);
  m_wndHistory->setFont(font());
  m_wndInput = new CInputEdit(this);
  m_wndInput->setFont(font());
  m_wndPrompt = new CColorStatic(this);
  m_wndPrompt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_wndPrompt->setFont(font());
  m_wndPrompt->setText(LoadResString(389));
  connect(m_wndHistory, &COutputList::hideRequested, this, &COutputWnd::hideRequested);
  // Matches the 18 px below which LayoutControls leaves the children where they are.
  setMinimumHeight(18);
  ApplyThemeColours();
  LayoutControls();
}

void COutputWnd::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Re-derives the children's colours so a theme switch reaches them.
  if (e->type() == QEvent::PaletteChange) ApplyThemeColours();
}

void COutputWnd::ApplyThemeColours() {
  // White with near-black text in the light themes, the dark theme's own colours in it.
  const QColor base = palette().color(QPalette::Base), text = palette().color(QPalette::Text);
  m_wndStrip->SetBackgroundColor(base);
  m_wndStrip->SetTextColor(text);
  m_wndPrompt->SetBackgroundColor(base);
  m_wndPrompt->SetTextColor(text);
  m_wndInput->SetBackgroundColor(base);
  m_wndInput->SetTextColor(text);
  int h = 0, s = 0, v = 0;
  base.getHsv(&h, &s, &v);
  QPalette pal = m_wndHistory->palette();
  // Hue and saturation are kept; value drops by 8 and is clamped at 0 for black bases.
  pal.setColor(QPalette::Base, QColor::fromHsv(h, s, std::max(0, v - 8)));  // #F7F7F7 on white
  pal.setColor(QPalette::Text, text);
  m_wndHistory->setPalette(pal);
}

QString COutputWnd::PromptText() const { return m_wndPrompt->text(); }

QStringList COutputWnd::HistoryLines() const {
  QString all = m_wndHistory->toPlainText();
  // Without this, an empty history would split into one empty line.
  if (all.isEmpty()) return {};
  return all.split(u'\n');
}

void COutputWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutControls();
}

void COutputWnd::LayoutControls() {
  const int cx = width(), cy = height();
  if (cy < 18) return;
  // Prompt width is its text advance plus 5. For cx 400, cy 100 and an advance of 60: w is 65, the
  // history spans y -1 to 82, and the input starts at x 67 with width 333, clamped at 0 when
  // narrow.
  const int w = QFontMetrics(font()).horizontalAdvance(m_wndPrompt->text()) + 5;
  m_wndHistory->setGeometry(-1, -1, cx + 1, cy - 17);
  m_wndStrip->setGeometry(0, cy - 18, cx, 18);
  m_wndPrompt->setGeometry(0, cy - 15, w, 18);
  m_wndInput->setGeometry(w + 2, cy - 15, std::max(0, cx - w - 2), 18);
}

void COutputWnd::SetPrompt(const QString& text) {
  // Archives the old prompt together with what was typed as one history line. clear() empties only
  // the shown input.
  AppendText(m_wndPrompt->text() + m_wndInput->text());
  m_wndInput->clear();
  m_wndInput->setFocus();
  // An empty prompt falls back to resource string 389, and the relayout follows because the
  // prompt's width depends on its text.
  m_wndPrompt->setText(text.isEmpty() ? LoadResString(389) : text);
  LayoutControls();
  m_wndPrompt->show();
}

void COutputWnd::AppendText(const QString& text) {
  m_wndHistory->appendPlainText(text);
  QTextCursor c = m_wndHistory->textCursor();
  c.movePosition(QTextCursor::End);
  m_wndHistory->setTextCursor(c);
  // Moving the cursor and maximising the scrollbar keep the newest line in view.
  m_wndHistory->verticalScrollBar()->setValue(m_wndHistory->verticalScrollBar()->maximum());
}

void ForwardCharToCommandLine(QChar c) {
  if (COutputWnd* wnd = MainCommandWindow()) {
    wnd->Input()->setFocus();
    wnd->Input()->HandleChar(c, 1);
  }
}

bool ForwardKeyToCommandLine(const QKeyEvent* e) {
  // False leaves Ctrl/Alt combinations and non-character keys to the caller; true means the key
  // was typed into the command line.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QChar c = CharOfKey(e);
  if (c.isNull()) return false;
  ForwardCharToCommandLine(c);
  return true;
}
