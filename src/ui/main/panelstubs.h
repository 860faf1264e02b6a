// Empty stand-ins for the panels and editors that the main window places on
// its pages. Each panel
// follows the panel contract (devpanel.h) as an empty child panel in its
// place (it shows the main background under it), and every call the main
// window makes on it does nothing. A real panel replaces its stand-in here by
// deriving from CDevPanel in its own files; its page's row (pages.cpp) stays
// as it is. The mouse key panel is the real one (ui/keys/keymsdlg.h).
#pragma once
#include <QImage>
#include <QWidget>

#include "core/base/types.h"
#include "ui/common/devpanel.h"
#include "ui/keys/keymsdlg.h"
#include "ui/pictures/keymarkdlg.h"
#include "ui/pictures/padmarkdlg.h"

struct PROFILE;

// A child panel on an empty template: placed, given its background crop.
class CPanelStub : public CDevPanel {
 public:
  CPanelStub();

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// ---- Section panels ----

class CSectionPanel : public CPanelStub {
 public:
  // Computes the panel's own rectangle (m_rcPanel): header width x height.
  void LayoutControls() override;
  virtual int StubHeight() const { return 160; }
};
