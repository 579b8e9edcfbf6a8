// Synchronised browsing through the main frame: one view's input replayed into the active
// view of every other tab group that follows others, never echoed back.
#include <gtest/gtest.h>

#include <QPointer>

#include "ChildFrame.h"
#include "ISyncedView.h"
#include "MainFrame.h"
#include "TabGroups.h"
#include "ZarvikApp.h"
#include "ZkView.h"
#include "frame_test_app.h"

namespace {

struct Replayed {
  unsigned msg;
  int x, y, delta;
};

// A view that follows others and, like the real views, forwards its own input: a replay
// runs with its input not live, so forwarding from inside it sends nothing on.
class FollowingView : public ZkView, public ISyncedView {
 public:
  void ReplaySyncedInput(unsigned msg, unsigned, int x, int y, int delta) override {
    got.push_back({msg, x, y, delta});
    m_live = false;
    ISyncedView::Forward(this, m_live, msg, 0, x, y, delta);
    m_live = true;
  }
  void Send(unsigned msg, int x, int y, int delta) { ISyncedView::Forward(this, m_live, msg, 0, x, y, delta); }
  std::vector<Replayed> got;

 private:
  bool m_live = true;
};

// A view that only sends (as the Photoshop view does).
class SendingOnlyView : public ZkView {};

struct SyncFrame {
  AppGuard guard;
  CZarvikApp app;
  CMainFrame* frame = nullptr;
  explicit SyncFrame(int toolMode = 0) {
    app.m_nToolMode = toolMode;
    frame = new CMainFrame;
    app.SetMainWnd(frame);
    frame->LoadFrame(128);
    frame->resize(1000, 700);
  }
  ~SyncFrame() {
    app.SetMainWnd(nullptr);
    delete frame;
  }
  template <class V>
  V* open(const QString& title) {
    auto* f = new CChildFrame;
    f->SetFrameTitle(title);
    auto* v = new V;
    f->SetView(v);
    frame->AddChildFrame(f);
    frame->UpdateChildFrameList();
    return v;
  }
  void split() { frame->TabArea()->moveActiveToNewGroup(true); }
};

}  // namespace

TEST(SyncBrowsing, ReplaysIntoTheActiveViewOfEveryOtherGroupWithoutEcho) {
  SyncFrame s;
  auto* a = s.open<FollowingView>("a.dwg");
  auto* b = s.open<FollowingView>("b.png");
  auto* c = s.open<FollowingView>("c.dwg");
  // One group: the command is disabled, and with the switch left on nothing is forwarded.
  s.frame->UpdateFrameCommandUI();
  EXPECT_FALSE(s.frame->QueryCommand(32807).m_bEnabled);
  s.app.m_bSyncBrowsing = true;
  a->Send(ZK_WM_MOUSEWHEEL, 10, 20, 120);
  EXPECT_TRUE(b->got.empty() && c->got.empty());

  // Two groups: [a, b] and [c] (c moved to a new group, active there).
  s.frame->ActivateChildFrame(qobject_cast<ZkChildFrame*>(c->parentWidget()));
  s.split();
  ASSERT_EQ(s.frame->TabArea()->groups().size(), 2);
  s.frame->UpdateFrameCommandUI();
  EXPECT_TRUE(s.frame->QueryCommand(32807).m_bEnabled);
  c->Send(ZK_WM_MOUSEWHEEL, 10, 20, -120);
  ASSERT_EQ(b->got.size() + a->got.size(), 1u);  // the active view of the first group only
  const Replayed r = (b->got.empty() ? a->got : b->got)[0];
  EXPECT_EQ(r.msg, unsigned(ZK_WM_MOUSEWHEEL));
  EXPECT_EQ(r.delta, -120);
  EXPECT_EQ(r.x, 10);
  EXPECT_TRUE(c->got.empty());  // never back to the source

  // Off: nothing.
  s.app.m_bSyncBrowsing = false;
  c->Send(32800, 0, 0, 0);
  EXPECT_EQ(b->got.size() + a->got.size(), 1u);
}

TEST(SyncBrowsing, ThreeGroupsAndAViewThatOnlySends) {
  SyncFrame s;
  auto* a = s.open<FollowingView>("a.dwg");
  auto* psd = s.open<SendingOnlyView>("p.psd");
  auto* c = s.open<FollowingView>("c.dwg");
  s.frame->ActivateChildFrame(qobject_cast<ZkChildFrame*>(psd->parentWidget()));
  s.split();
  s.frame->ActivateChildFrame(qobject_cast<ZkChildFrame*>(c->parentWidget()));
  s.split();
  ASSERT_EQ(s.frame->TabArea()->groups().size(), 3);
  s.app.m_bSyncBrowsing = true;
  // The Photoshop view sends: the two drawings follow.
  ISyncedView::Forward(psd, true, 32800, 0, 0, 0, 0);
  ASSERT_EQ(a->got.size(), 1u);
  ASSERT_EQ(c->got.size(), 1u);
  EXPECT_EQ(a->got[0].msg, 32800u);
  // A drawing sends: the other drawing follows, the Photoshop view is never replayed into.
  a->Send(32801, 0, 0, 0);
  EXPECT_EQ(c->got.size(), 2u);
  EXPECT_EQ(a->got.size(), 1u);
}
