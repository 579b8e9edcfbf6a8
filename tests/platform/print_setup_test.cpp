// File > Print Setup chooses the printer, paper and orientation: it has OK and Cancel, and
// nothing in it prints.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPageLayout>
#include <QPrinter>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "QtTestEnv.h"
#include "ZkPrintSetupDlg.h"

TEST(PrintSetup, ChoosesPrinterPaperAndOrientationWithoutPrinting) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  ZkPrintSetupDlg dlg(&printer, {QStringLiteral("Office"), QStringLiteral("Plotter")});
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打印设置"));
  // The buttons: OK and Cancel only.
  QDialogButtonBox* box = dlg.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) {
    EXPECT_NE(b->text(), QStringLiteral("Print"));
    EXPECT_NE(b->text(), QStringLiteral("打印"));
  }
  // The system's printers, then the PDF writer, which is the one in use.
  ASSERT_EQ(dlg.PrinterList()->count(), 3);
  EXPECT_EQ(dlg.PrinterList()->itemText(2), QStringLiteral("打印到 PDF 文件"));
  EXPECT_EQ(dlg.PrinterList()->currentIndex(), 2);
  EXPECT_GT(dlg.PaperList()->count(), 5);
  // A3 landscape on the PDF writer.
  const int a3 = dlg.PaperList()->findText(QPageSize(QPageSize::A3).name());
  ASSERT_GE(a3, 0);
  dlg.PaperList()->setCurrentIndex(a3);
  dlg.Landscape()->setChecked(true);
  dlg.Apply();
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  EXPECT_TRUE(printer.pageLayout().pageSize().isEquivalentTo(QPageSize(QPageSize::A3)));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}
