// Opening drawings in the application: the version line in the command window, message 397.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "AppFixture.h"
#include "DwgDoc.h"
#include "MainFrame.h"
#include "ZkDocTemplate.h"
#include "ZkMessageBox.h"

namespace {

class OpenInApp : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ASSERT_TRUE(app->InitInstance());
    frame = dynamic_cast<CMainFrame*>(app->GetMainWnd());
    ASSERT_TRUE(frame);
  }
  bool historyHas(const char* text) const {
    const auto& h = frame->CommandHistory();
    return std::find(h.begin(), h.end(), QString::fromUtf8(text)) != h.end();
  }
  CMainFrame* frame = nullptr;
};

TEST_F(OpenInApp, DrawingWritesItsVersionAndDamagedFilesGiveMessage397) {
  const std::filesystem::path dxf = std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings/dxf/example_2000.dxf";
  if (!std::filesystem::exists(dxf)) GTEST_SKIP() << "no fixtures";
  ZkMessageBoxRecorder boxes;
  ZkDocument* doc = app->OpenDocumentFile(QString::fromStdString(dxf.string()));
  ASSERT_TRUE(dynamic_cast<CDwgDoc*>(doc));
  EXPECT_TRUE(historyHas("当前打开的图纸是<AutoCAD 2000>版本文件"));
  EXPECT_TRUE(boxes.Ids().empty());

  const QString damaged = path("damaged.dwg");
  touchFile(damaged, QByteArray("AC1015\0\0\0\0garbage", 17));
  std::size_t docs = app->m_pDwgTemplate->GetDocuments().size();
  EXPECT_EQ(app->OpenDocumentFile(damaged), nullptr);
  EXPECT_EQ(boxes.Ids(), std::vector<unsigned>{397});
  EXPECT_EQ(app->m_pDwgTemplate->GetDocuments().size(), docs);
}

}  // namespace
