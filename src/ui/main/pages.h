// The device pages of the main window: which picture and panels the page of
// each device family (core/device/families.h) gets, and where the main
// window places them. A page's rows are in the
// page's list order, the order in which its panels are loaded from and saved
// to the profile and destroyed (the picture first); the main window builds
// the page of each device it has from these rows, owns the panels, and
// drives them only through the panel contract (devpanel.h).
//
// Adding a panel to a page: its own files (a CDevPanel), then one row in
// its page's table in pages.cpp. Adding a family with a page: its rows, and
// one line in kPages naming the family. A panel whose class has a constructor
// without arguments takes the row {Make<CNewDlg>, PanelPlace::...}; one that
// needs the page's device or picture gets a small factory there.
#pragma once
#include <span>

#include "base/types.h"

class CHidDev;
class CDevPanel;

// Where the main window places a panel.
enum class PanelPlace {
  Picture,   // at the rectangle its factory put in m_rcPanel; the page's picture
  KeyPanel,  // the mouse key panel's rectangle (MAIN_LAYOUT::rcKeyPanel)
  Section,   // the slot under section button `section` (its panel, shown when opened)
  KeyArea,   // the key area of the keyboard and pad pages (MAIN_LAYOUT::rcKeyArea)
};

// What a panel's factory is given.
struct PAGE_BUILD {
  CHidDev* device = nullptr;     // the page's device
  CDevPanel* picture = nullptr;  // the page's picture when made before (may be null)
};

struct PAGE_ROW {
  // Makes the panel; null when the configuration has no such panel.
  CDevPanel* (*make)(const PAGE_BUILD& build);
  PanelPlace place;
  int section = -1;  // PanelPlace::Section: the section button 0-3
};

struct DEVICE_FAMILY;

// The rows of a family's page; empty for a family without a page (or null).
std::span<const PAGE_ROW> PageRows(const DEVICE_FAMILY* family);

template <class Panel>
CDevPanel* Make(const PAGE_BUILD&) {
  return new Panel();
}
