/*
 * Holds the profile-edit commit that every editor shares, and the placement and background
 * cropping that all device panels share.
 */
#include "ui/common/devpanel.h"

#include "core/app/gvar.h"
#include "core/device/worker.h"
#include "core/store/profilelock.h"
#include "core/store/prolist.h"
#include "ui/controls/uidraw.h"

bool CommitProfileEdit(int kind, DWORD applyFlags, const std::function<bool(PROFILE& profile)>& store) {
  PROFILE* profile = GetCurProfile();
  if (!profile) return false;
  bool stored = false;
  {
    // The lock only covers the store. The apply is queued after the scope ends, so the lock is
    // never held while an apply is being queued.
    CProfileLock lock;
    stored = store(*profile);
  }
  if (stored && applyFlags != 0 && gVar.Opt.ApplyNow) ApplyDevice(kind, applyFlags);
  return stored;
}

CDevPanel::CDevPanel() : QWidget(nullptr) {}

CDevPanel::~CDevPanel() { DetachWindow(); }

void CDevPanel::SetBackground(const QImage* background, const RECT& rc) {
  m_rcPanel = rc;
  m_pBackSource = background;
  // Keeps a copy of only the part under the panel; a null background leaves an empty image.
  m_imgBack = background ? background->copy(QRectFromRECT(rc)) : QImage();
}

BOOL CDevPanel::Create(int, QWidget* parent) {
  setParent(parent);
  AttachWindow(this, u"", false);
  return TRUE;
}

void CDevPanel::MoveTo(const RECT& rc) { setGeometry(QRectFromRECT(rc)); }

void CDevPanel::RecutBackground() { SetBackground(m_pBackSource, RECTFromQRect(geometry())); }

bool CDevPanel::CommitEdit(int kind, DWORD applyFlags) {
  // The handed profile is not used: SaveToProfile(nullptr) writes into the current one, which is
  // the same profile CommitProfileEdit locks.
  return CommitProfileEdit(kind, applyFlags, [this](PROFILE&) {
    SaveToProfile(nullptr);
    return true;
  });
}
