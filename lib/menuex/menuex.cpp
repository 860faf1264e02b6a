// Popup-menu library: skinned popup menus with submenus, drawn with Qt
// widgets inside the program's process.
//
// A menu is a chain of frameless popup windows of Qt's tool-tip kind, which
// never grab the mouse or take the focus: the top-level menu and the submenus
// opened from it. The top-level menu belongs to the owner's window, each
// submenu to the menu it opens from (transient for it): a modal dialog that
// opens a drop-down does not block its list, the window system gives the
// popups no taskbar entry, and on Wayland each becomes a popup surface of its
// parent, which the compositor places where the program asks relative to the
// parent. The host says where each popup goes: where the program places
// windows itself (X11) inside the work area of the screen holding the control
// it opens from; on Wayland the compositor places it, on the terms the host
// asks for as it is told where the popup goes (flipped or slid where it does
// not fit on the output).
//
// A row the program says cannot be picked (the host's rowEnabled, asked as
// the menu opens) is drawn with its text faded and takes no hover, press or
// pick; the menu stays open when it is clicked.
//
// A menu opens with the row the program names as the present choice (the
// host's chosenRow) highlighted, so the keys go on from it; without one no
// row is highlighted and the first Down goes to the first row.
//
// The program closes a menu itself (DestroyMenuEx); opening a menu closes the
// previous one, and a pick closes the menu before the owner hears of it.
// While a menu is open, Esc closes it (and goes no further), and a press on
// any window of the program outside the menu closes it (and goes on to what
// was pressed); a menu also closes when the program is left.
//
// The popups never take the focus, so the keys reach the program's focused
// window; while a menu is open the library takes the menu's keys there, on
// every platform: Down and Up move the highlight to the next or previous row
// that can be picked (round the end), Right or Enter on a submenu head opens
// its submenu with its first such row highlighted, Left closes the innermost
// submenu, Enter picks the highlighted row. The keys act on the innermost
// popup that has a highlighted row (the top-level menu when none has). So a
// row is reached with the keys even where the popup runs past the screen's
// edge, which on Wayland the compositor may leave it doing.
//
// The library cannot link the program's window registry; it reaches the
// program only through the host the program registers (menuex.h): the owner's
// widget, the pick (queued by the program, so the owner receives it after the
// menu has closed) and where a popup goes where the program places windows
// itself.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "menuex/menuex.h"

#define MENUEX_EXPORT extern "C" __attribute__((visibility("default")))

MENUEX_EXPORT BOOL SetGdiInit(BOOL bInit);
MENUEX_EXPORT BOOL CreateMenuEx(HWND hOwner, int nRowHeight, int nWidth, const POINT* pTopLeft,
                                COLORREF clrTxtNr, COLORREF clrTxtOv, COLORREF clrTxtDn,
                                const char16_t* pszBmp0, const char16_t* pszBmp1, const char16_t* pszBmp2,
                                const char16_t* pszBmp3, const char16_t* pszBmp4, const char16_t* pszBmp5,
                                const char16_t* pszBmp6, const char16_t* pszBmp7, int nKind,
                                const COLORREF* pClrBkg, const MENU_ITEM_EX* pRows, int nRows);
MENUEX_EXPORT void DestroyMenuEx();
MENUEX_EXPORT BOOL DllPreTranslateMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
MENUEX_EXPORT void SetMenuExHost(const MENUEX_HOST* host);

// The exports must have exactly the types the program calls them through.
static_assert(std::is_same_v<decltype(&SetGdiInit), PFN_SetGdiInit>);
static_assert(std::is_same_v<decltype(&CreateMenuEx), PFN_CreateMenuEx>);
static_assert(std::is_same_v<decltype(&DestroyMenuEx), PFN_DestroyMenuEx>);
static_assert(std::is_same_v<decltype(&DllPreTranslateMessage), PFN_DllPreTranslateMessage>);
static_assert(std::is_same_v<decltype(&SetMenuExHost), PFN_SetMenuExHost>);

namespace {

constexpr int kDefaultRowHeight = 22;
constexpr int kMaxRowHeight = 256;
constexpr int kMaxWidth = 4096;
constexpr int kMaxRows = 1024;
constexpr int kMinAutoWidth = 60;
constexpr int kTextMargin = 8;
constexpr int kArrowRoom = 14;
constexpr COLORREF kDefaultBkg = 0x505050;
constexpr int kDisabledTextAlpha = 100;

// Bitmap roles inside one set of four; the top-level menu uses set 0 (paths
// 0-3), submenus set 1 (paths 4-7).
enum { kBmpNormal, kBmpHover, kBmpPressed, kBmpBack, kBmpPerSet };

QColor FromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QString FromU16(const char16_t* s, size_t cap) {
  size_t n = 0;
  while (n < cap && s[n]) ++n;
  return QString::fromUtf16(s, qsizetype(n));
}

// Loads a menu bitmap; skin file names are matched without regard to case.
QImage LoadBitmap(const char16_t* path) {
  if (!path || !*path) return {};
  const QString file = FromU16(path, 4096);
  QImage img(file);
  if (!img.isNull()) return img;
  const QFileInfo info(file);
  const QDir dir = info.dir();
  const QStringList names = dir.entryList(QDir::Files | QDir::Readable);
  for (const QString& name : names) {
    if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return QImage(dir.filePath(name));
  }
  return {};
}

// Everything one call of CreateMenuEx gives, copied so the caller's arrays
// may go away as soon as the call returns.
struct MenuData {
  HWND owner = nullptr;
  int kind = 0;
  int rowHeight = kDefaultRowHeight;
  int width = 0;
  QColor text[3];  // normal, hover, pressed
  QColor back[3];  // flat row colours when a bitmap is missing
  QImage bmp[2 * kBmpPerSet];
  std::vector<MENU_ITEM_EX> rows;
  std::vector<bool> head;     // row opens a submenu
  std::vector<bool> enabled;  // row can be picked (or its submenu opened)

  // Rows shown in the menu of `parentRow` (-1: the top-level menu), in order.
  std::vector<int> Children(int parentRow) const {
    std::vector<int> out;
    for (int i = 0; i < int(rows.size()); ++i) {
      const int p = rows[i].parent;
      if (parentRow < 0 ? p == MENU_PARENT_TOP : (p == parentRow && p != i)) out.push_back(i);
    }
    return out;
  }
};

class MenuPopup;

// The one open menu: its data and the chain of open popups, top level first.
struct OpenMenu {
  std::shared_ptr<const MenuData> data;
  std::vector<QPointer<MenuPopup>> chain;
};
OpenMenu* g_open = nullptr;  // never freed: no static destructor runs after the application object

OpenMenu& Menu() {
  if (!g_open) g_open = new OpenMenu;
  return *g_open;
}

void CloseFromLevel(size_t level);
void CloseAll();
void StopWatching();
int WidthLimit(const RECT& control);
void OpenSubmenu(size_t level, int headRow, const QRect& headGlobal);
void Pick(int row);

class MenuPopup : public QWidget {
 public:
  // `parent`: the owner's window for the top-level menu, the menu it opens
  // from for a submenu.
  // `control`: where it opens from (screen pixels), whose screen's work area
  // it may not be wider than.
  MenuPopup(QWidget* parent, std::shared_ptr<const MenuData> data, int parentRow, size_t level, const RECT& control)
      : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
        m_data(std::move(data)),
        m_level(level),
        m_rows(m_data->Children(parentRow)) {
    setObjectName(level == 0 ? QStringLiteral("MenuExPopup") : QStringLiteral("MenuExSubmenu"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    const int least = m_data->width > 0 ? m_data->width : kMinAutoWidth;
    setFixedSize(std::min(std::max(least, FittedWidth()), WidthLimit(control)), int(m_rows.size()) * m_data->rowHeight);
  }

  bool IsEmpty() const { return m_rows.empty(); }
  int OpenHead() const { return m_openHead; }
  void SetOpenHead(int row) {
    m_openHead = row;
    update();
  }

  // The highlighted row (index into the menu's rows); -1 for none.
  int HighlightedRow() const { return m_hover >= 0 ? m_rows[m_hover] : -1; }
  // Moves the highlight `step` (1 down, -1 up) to the next row that can be
  // picked, round the end; from none, to the first (last) such row.
  void MoveHighlight(int step) {
    const int n = int(m_rows.size());
    int i = m_hover;
    for (int tried = 0; tried < n; ++tried) {
      i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
      if (m_data->enabled[m_rows[i]]) {
        SetHover(i);
        return;
      }
    }
  }
  // Highlights the row `row` (index into the menu's rows) when it is here.
  void HighlightRow(int row) {
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end()) SetHover(int(it - m_rows.begin()));
  }
  // Opens the submenu of the highlighted row when it is a head that can be
  // picked; false when it is none.
  bool OpenHighlightedSubmenu() {
    const int row = HighlightedRow();
    if (row < 0 || !m_data->head[row] || !m_data->enabled[row]) return false;
    if (row != m_openHead) OpenSubmenu(m_level, row, GlobalRowRect(m_hover));
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int set = m_level == 0 ? 0 : kBmpPerSet;
    const QImage& back = m_data->bmp[set + kBmpBack];
    if (!back.isNull())
      p.drawImage(rect(), back);
    else
      p.fillRect(rect(), m_data->back[0]);
    const QFontMetrics fm(font());
    for (int i = 0; i < int(m_rows.size()); ++i) {
      const int row = m_rows[i];
      int state = 0;
      const bool enabled = m_data->enabled[row];
      if (enabled && i == m_pressed && i == m_hover)
        state = 2;
      else if (enabled && (i == m_hover || row == m_openHead))
        state = 1;
      const QRect r = RowRect(i);
      const QImage& img = m_data->bmp[set + (state == 0 ? kBmpNormal : state == 1 ? kBmpHover : kBmpPressed)];
      if (!img.isNull())
        p.drawImage(r, img);
      else
        p.fillRect(r, m_data->back[state]);
      // A row that cannot be picked: its text faded into the row.
      QColor ink = m_data->text[state];
      if (!enabled) ink.setAlpha(kDisabledTextAlpha);
      p.setPen(ink);
      const bool head = m_data->head[row];
      const QRect tr = r.adjusted(kTextMargin, 0, -TextRoom(row), 0);
      const QString text = fm.elidedText(FromU16(m_data->rows[row].text, MENU_TEXT_UNITS), Qt::ElideRight,
                                         std::max(tr.width(), 0));
      p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
      if (head) {
        // A small triangle pointing at the submenu.
        const int cx = r.right() - kTextMargin - 2, cy = r.center().y();
        const QPoint tri[3] = {{cx - 4, cy - 4}, {cx, cy}, {cx - 4, cy + 4}};
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawPolygon(tri, 3);
      }
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    SetHover(RowAt(e->position().toPoint()));
    if (m_hover < 0) return;
    if (!m_data->enabled[m_rows[m_hover]]) {
      CloseFromLevel(m_level + 1);
      return;
    }
    const int row = m_rows[m_hover];
    if (m_data->head[row]) {
      if (row != m_openHead) OpenSubmenu(m_level, row, GlobalRowRect(m_hover));
    } else {
      CloseFromLevel(m_level + 1);
    }
  }

  void leaveEvent(QEvent*) override {
    m_pressed = -1;
    SetHover(-1);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    int i = RowAt(e->position().toPoint());
    if (i >= 0 && !m_data->enabled[m_rows[i]]) i = -1;
    m_hover = m_pressed = i;
    update();
    if (i >= 0 && m_data->head[m_rows[i]] && m_rows[i] != m_openHead)
      OpenSubmenu(m_level, m_rows[i], GlobalRowRect(i));
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const bool wasPressed = m_pressed >= 0;
    m_pressed = -1;
    update();
    const int i = RowAt(e->position().toPoint());
    if (!wasPressed || i < 0 || m_data->head[m_rows[i]] || !m_data->enabled[m_rows[i]]) return;
    Pick(m_rows[i]);  // closes this popup (deleted later, not now)
  }

 private:
  // What a row needs beside its text: the margins, and the arrow of a row
  // that opens a submenu.
  int TextRoom(int row) const { return kTextMargin + (m_data->head[row] ? kArrowRoom : 0); }
  // The width the widest row needs to show its text whole: its advance
  // rounded up, as a text wider than its room by a fraction of a pixel is
  // shortened.
  int FittedWidth() const {
    const QFontMetricsF fm(font());
    int w = 0;
    for (int r : m_rows) {
      const int text = int(std::ceil(fm.horizontalAdvance(FromU16(m_data->rows[r].text, MENU_TEXT_UNITS))));
      w = std::max(w, kTextMargin + text + TextRoom(r));
    }
    return w;
  }

  QRect RowRect(int i) const { return QRect(0, i * m_data->rowHeight, width(), m_data->rowHeight); }
  QRect GlobalRowRect(int i) const { return QRect(mapToGlobal(RowRect(i).topLeft()), RowRect(i).size()); }
  int RowAt(const QPoint& pt) const {
    if (!rect().contains(pt)) return -1;
    const int i = pt.y() / m_data->rowHeight;
    return i >= 0 && i < int(m_rows.size()) ? i : -1;
  }
  void SetHover(int i) {
    if (i == m_hover) return;
    m_hover = i;
    update();
  }

  std::shared_ptr<const MenuData> m_data;
  size_t m_level;
  std::vector<int> m_rows;  // indexes into m_data->rows
  int m_hover = -1;         // position in m_rows
  int m_pressed = -1;       // position in m_rows
  int m_openHead = -1;      // row whose submenu is open from here
};

QObject* Watch();

void CloseFromLevel(size_t level) {
  OpenMenu& m = Menu();
  while (m.chain.size() > level) {
    if (MenuPopup* p = m.chain.back()) {
      p->hide();
      p->deleteLater();  // may be inside one of its own event handlers
    }
    m.chain.pop_back();
  }
  if (!m.chain.empty() && m.chain.back()) m.chain.back()->SetOpenHead(-1);
  if (m.chain.empty()) {
    m.data.reset();
    StopWatching();
  }
}

void CloseAll() { CloseFromLevel(0); }

// The key whose press the open menu took and whose release it takes too, so
// that the release does not reach a window the press did not (the Enter that
// picked a row and opened a dialog); 0 for none.
int g_takenKey = 0;

void StopWatching() {
  if (!g_takenKey && (!g_open || g_open->chain.empty())) qApp->removeEventFilter(Watch());
}

bool IsMenuWindow(const QWidget* w) {
  if (!g_open) return false;
  for (const QPointer<MenuPopup>& p : g_open->chain)
    if (p && p == w) return true;
  return false;
}

bool IsMenuKey(int key) {
  switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter: return true;
    default: return false;
  }
}

// Acts on a key of the open menu (IsMenuKey) at the innermost popup that
// has a highlighted row, the top-level menu when none has.
void MenuKey(int key) {
  OpenMenu& m = Menu();
  size_t level = 0;
  for (size_t i = m.chain.size(); i-- > 0;)
    if (m.chain[i] && m.chain[i]->HighlightedRow() >= 0) {
      level = i;
      break;
    }
  MenuPopup* at = level < m.chain.size() ? m.chain[level].data() : nullptr;
  if (!at) return;
  switch (key) {
    case Qt::Key_Escape: CloseAll(); break;
    case Qt::Key_Down:
    case Qt::Key_Up:
      at->MoveHighlight(key == Qt::Key_Down ? 1 : -1);
      CloseFromLevel(level + 1);
      break;
    case Qt::Key_Left:
      if (level > 0) {
        const int head = m.chain[level - 1] ? m.chain[level - 1]->OpenHead() : -1;
        CloseFromLevel(level);
        if (m.chain.size() == level && m.chain.back()) m.chain.back()->HighlightRow(head);
      }
      break;
    default: {  // Right, Enter
      const int row = at->HighlightedRow();
      if (at->OpenHighlightedSubmenu()) {
        if (m.chain.size() > level + 1 && m.chain[level + 1]) m.chain[level + 1]->MoveHighlight(1);
      } else if (key != Qt::Key_Right && row >= 0 && m.data && m.data->enabled[size_t(row)] &&
                 !m.data->head[size_t(row)]) {
        Pick(row);
      }
    }
  }
}

// Watches the program's input while a menu is open: the menu's keys act on
// it and are used up (their releases too); a press outside the menu closes
// it and goes on.
class CloseWatch : public QObject {
 protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (!IsMenuKey(key) || !g_open || g_open->chain.empty()) break;
        g_takenKey = key;
        MenuKey(key);
        return true;
      }
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!g_takenKey || k->key() != g_takenKey) break;
        if (!k->isAutoRepeat()) {
          g_takenKey = 0;
          StopWatching();
        }
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
        if (auto* w = qobject_cast<QWidget*>(obj); w && !IsMenuWindow(w->window())) CloseAll();
        break;
      default: break;
    }
    return false;
  }
};

QObject* Watch() {
  static QObject* watch = new CloseWatch;  // never freed, as g_open
  return watch;
}

MENUEX_HOST g_host{};  // what the program registered; UI thread only

RECT ToRect(const QRect& r) { return RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// The widest a popup opening from `control` may be: the width of the work
// area the program gives for it.
int WidthLimit(const RECT& control) {
  const RECT area = g_host.workArea ? g_host.workArea(&control) : RECT{};
  return area.right > area.left ? std::min(area.right - area.left, kMaxWidth) : kMaxWidth;
}

// Opens the submenu of `headRow`, shown from the popup at `level`, beside the
// head's row: to its right, or to its left when it would leave the screen.
void OpenSubmenu(size_t level, int headRow, const QRect& headGlobal) {
  OpenMenu& m = Menu();
  if (!m.data || level >= m.chain.size()) return;
  CloseFromLevel(level + 1);
  MenuPopup* from = m.chain[level];
  if (!from) return;
  const RECT head = ToRect(headGlobal);
  auto* sub = new MenuPopup(from, m.data, headRow, level + 1, head);
  if (sub->IsEmpty()) {
    delete sub;
    return;
  }
  const POINT at = g_host.placeSubmenu ? g_host.placeSubmenu(&head, sub->width(), sub->height())
                                       : POINT{head.right, head.top};
  sub->move(at.x, at.y);
  if (from) from->SetOpenHead(headRow);
  m.chain.emplace_back(sub);
  sub->show();
}

QWidget* OwnerWidget(HWND owner) {
  return owner && g_host.widgetOf ? static_cast<QWidget*>(g_host.widgetOf(owner)) : nullptr;
}

// The window a menu of `owner` belongs to: the owner's top-level window; for
// an owner the program does not know, the modal dialog running now (if any),
// so that its own menus are never blocked by it.
QWidget* OwnerWindow(HWND owner) {
  if (QWidget* w = OwnerWidget(owner)) return w->window();
  return QApplication::activeModalWidget();
}

// Closes the menu, then queues the pick to the owner.
void Pick(int row) {
  OpenMenu& m = Menu();
  if (!m.data || row < 0 || row >= int(m.data->rows.size())) return;
  const HWND owner = m.data->owner;
  const int32_t id = m.data->rows[row].id;
  const int32_t kind = m.data->kind;
  CloseAll();
  if (g_host.pick)
    g_host.pick(owner, id, kind);
  else
    qWarning("MenuEx: the program registered no host; pick dropped");
}

bool OnUiThread() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

MENUEX_EXPORT BOOL SetGdiInit(BOOL) { return TRUE; }

MENUEX_EXPORT void SetMenuExHost(const MENUEX_HOST* host) { g_host = host ? *host : MENUEX_HOST{}; }

MENUEX_EXPORT BOOL DllPreTranslateMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

MENUEX_EXPORT void DestroyMenuEx() {
  if (!OnUiThread() || !g_open) return;
  CloseAll();
}

MENUEX_EXPORT BOOL CreateMenuEx(HWND hOwner, int nRowHeight, int nWidth, const POINT* pTopLeft,
                                COLORREF clrTxtNr, COLORREF clrTxtOv, COLORREF clrTxtDn,
                                const char16_t* pszBmp0, const char16_t* pszBmp1, const char16_t* pszBmp2,
                                const char16_t* pszBmp3, const char16_t* pszBmp4, const char16_t* pszBmp5,
                                const char16_t* pszBmp6, const char16_t* pszBmp7, int nKind,
                                const COLORREF* pClrBkg, const MENU_ITEM_EX* pRows, int nRows) {
  if (!OnUiThread()) return FALSE;
  CloseAll();
  if (!pTopLeft || !pRows || nRows <= 0) return FALSE;

  auto data = std::make_shared<MenuData>();
  data->owner = hOwner;
  data->kind = nKind;
  data->rowHeight = nRowHeight > 0 ? std::min(nRowHeight, kMaxRowHeight) : kDefaultRowHeight;
  data->width = std::min(nWidth, kMaxWidth);
  data->text[0] = FromColorRef(clrTxtNr);
  data->text[1] = FromColorRef(clrTxtOv);
  data->text[2] = FromColorRef(clrTxtDn);
  const QColor back = FromColorRef(pClrBkg ? *pClrBkg : kDefaultBkg);
  data->back[0] = back;
  data->back[1] = back.lighter(150);
  data->back[2] = back.lighter(200);
  const char16_t* paths[2 * kBmpPerSet] = {pszBmp0, pszBmp1, pszBmp2, pszBmp3,
                                           pszBmp4, pszBmp5, pszBmp6, pszBmp7};
  for (int i = 0; i < 2 * kBmpPerSet; ++i) data->bmp[i] = LoadBitmap(paths[i]);
  data->rows.assign(pRows, pRows + std::min(nRows, kMaxRows));
  data->head.assign(data->rows.size(), false);
  data->enabled.assign(data->rows.size(), true);
  for (size_t i = 0; i < data->rows.size(); ++i) {
    MENU_ITEM_EX& r = data->rows[i];
    r.text[MENU_TEXT_UNITS - 1] = 0;
    if (r.parent >= 0 && size_t(r.parent) < data->rows.size() && size_t(r.parent) != i && r.parent != MENU_PARENT_TOP)
      data->head[size_t(r.parent)] = true;
    if (g_host.rowEnabled) data->enabled[i] = g_host.rowEnabled(hOwner, r.id, nKind) != FALSE;
  }

  // Kept inside the screen of the control the menu opens from (of the asked
  // corner for an owner without a window).
  QWidget* control = OwnerWidget(hOwner);
  const QRect from = control && control->isVisible() ? QRect(control->mapToGlobal(QPoint(0, 0)), control->size())
                                                     : QRect(pTopLeft->x, pTopLeft->y, 1, 1);
  const RECT fromRect = ToRect(from);
  auto* top = new MenuPopup(OwnerWindow(hOwner), data, -1, 0, fromRect);
  if (top->IsEmpty()) {
    delete top;
    return FALSE;
  }
  if (g_host.chosenRow) {
    const int32_t chosen = g_host.chosenRow(hOwner, nKind);
    if (chosen >= 0 && size_t(chosen) < data->rows.size() && data->enabled[size_t(chosen)]) top->HighlightRow(chosen);
  }
  const POINT at = g_host.placeMenu ? g_host.placeMenu(&fromRect, *pTopLeft, top->width(), top->height()) : *pTopLeft;
  top->move(at.x, at.y);
  OpenMenu& m = Menu();
  m.data = data;
  m.chain.emplace_back(top);
  // A menu must not stay on top of other programs once this one is left.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, top, [](Qt::ApplicationState s) {
    if (s == Qt::ApplicationInactive) CloseAll();
  });
  qApp->installEventFilter(Watch());
  top->show();
  return TRUE;
}
