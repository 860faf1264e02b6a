/*
 * Tests the window helpers on Qt widgets that are never shown: rectangles come from geometry
 * alone.
 */
#include "ui/main/winhelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

TEST(WinHelpers, ChildRectInParentCoordinates) {
  QWidget top;
  top.setGeometry(100, 100, 400, 300);
  QWidget panel(&top);
  panel.setGeometry(20, 30, 200, 200);
  QWidget button(&panel);
  button.setGeometry(5, 6, 50, 20);
  // The button's origin is (20+5, 30+6) = (25, 36), and right and bottom are left and top plus the
  // size: 25+50 = 75 and 36+20 = 56.
  EXPECT_EQ(GetChildRect(&top, &button), (RECT{25, 36, 75, 56}));
  EXPECT_EQ(GetChildRect(&panel, &button), (RECT{5, 6, 55, 26}));
  EXPECT_EQ(GetChildRect(nullptr, &button), (RECT{}));
  EXPECT_EQ(GetChildRect(&top, nullptr), (RECT{}));
}

TEST(WinHelpers, CenterOnParent) {
  QWidget parent;
  parent.setGeometry(100, 100, 200, 200);
  QWidget child(&parent);
  // Centring gives (200-300)/2 = -50 and (200-100)/2 = 50, relative to the parent.
  CenterOnParent(&child, 300, 100);
  // 50 pixels to the left of the parent's left edge, 50 below its top.
  EXPECT_EQ(child.geometry(), QRect(-50, 50, 300, 100));
  CenterOnParent(&child, 101, 101);
  EXPECT_EQ(child.pos(), QPoint(49, 49));  // the division truncates

  QWidget popup(&parent, Qt::Window | Qt::FramelessWindowHint);
  CenterOnParent(&popup, 300, 100);
  EXPECT_EQ(popup.size(), QSize(300, 100));
  // A top-level child is placed in screen coordinates, against the parent's frame rather than its
  // client area.
  EXPECT_EQ(popup.pos().x() - parent.frameGeometry().left(), -50);

  QWidget orphan;
  orphan.setGeometry(1, 2, 3, 4);
  CenterOnParent(&orphan, 300, 100);
  // A widget with no parent is left unchanged.
  EXPECT_EQ(orphan.geometry(), QRect(1, 2, 3, 4));
}

TEST(WinHelpers, NumberFromAnEntry) {
  QLineEdit edit;
  DWORD v = 9;
  edit.setText("12a");
  // Trailing garbage makes the call fail, but the leading digits are still stored, while empty
  // text leaves v untouched.
  EXPECT_FALSE(GetDlgItemNumber(&edit, &v, 10));
  EXPECT_EQ(v, 12u);
  edit.setText("ff");
  EXPECT_TRUE(GetDlgItemNumber(&edit, &v, 16));
  EXPECT_EQ(v, 255u);
  edit.setText("");
  v = 9;
  EXPECT_FALSE(GetDlgItemNumber(&edit, &v, 10));
  EXPECT_EQ(v, 9u);
  EXPECT_FALSE(GetDlgItemNumber(&edit, nullptr, 10));
  QLabel label("300");
  // The text of a label is read as well as that of an entry.
  EXPECT_TRUE(GetDlgItemNumber(&label, &v, 10));
  EXPECT_EQ(v, 300u);
}
