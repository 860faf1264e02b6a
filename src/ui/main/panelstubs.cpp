/*
 * Paints a CPanelStub's background crop, when it has one, and gives a section panel the header
 * width and StubHeight() as its rectangle.
 */
#include "ui/main/panelstubs.h"

#include <QPainter>

#include "platform/msgbox.h"
#include "ui/controls/uidraw.h"

CPanelStub::CPanelStub() { setAttribute(Qt::WA_NoSystemBackground); }

void CPanelStub::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!m_imgBack.isNull()) p.drawImage(0, 0, m_imgBack);
}

void CSectionPanel::LayoutControls() { m_rcPanel = RECT{0, 0, m_nHeaderW, StubHeight()}; }

