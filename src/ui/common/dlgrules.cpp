/*
 * The pure rules of the shared dialogs. They cover the name filter of a text entry and the hint
 * shown when an entry is cut. They also place a dialog over its parent or screen, clear of a
 * picture it is about, and place a message text in its box.
 */
#include "ui/common/dlgrules.h"

#include <algorithm>

#include "base/strutil.h"
#include "core/text/texttable.h"

size_t FindForbiddenChar(std::u16string_view text) {
  static constexpr std::u16string_view kForbidden =
      u"&%$#@*!()+=<>[]{}|.,?;:\"'/\\\uFF01\uFFE5";
  static_assert(kForbidden.size() == 29);
  return text.find_first_of(kForbidden);
}

bool FilterEntryText(std::u16string& text) {
  // A forbidden character after the 49th is left in the text. For example, "ab.c" becomes "ab" and
  // the call returns true.
  const std::u16string_view head(text.data(), std::min<size_t>(text.size(), 49));
  const size_t at = FindForbiddenChar(head);
  if (at == std::u16string_view::npos) return false;
  text.resize(at);
  return true;
}

std::u16string EntryCutText(int most) {
  return FromUtf8(MessageText(u"tc_entry_cut", "Cut to %1 characters.", {std::to_string(most)}));
}

POINT MsgDlgPosition(const RECT& p, bool hasParent, int w, int h, int screenW, int screenH) {
  int x = p.left + (RectWidth(p) - w) / 2;
  int y = p.top + (RectHeight(p) - h) / 2;
  // With a 400 x 300 parent, a 500-wide dialog does not fit and is centred on the screen instead.
  // A dialog wider than the screen gets a centre at or below zero, and x falls back to 10.
  if (!hasParent || w > RectWidth(p) || h > RectHeight(p) || x < 0 || x > screenW || y < 0 || y > screenH) {
    x = (screenW - w) / 2;
    y = (screenH - h) / 2;
    if (x <= 0 || x >= screenW) x = 10;
    if (y <= 0 || y >= screenH) y = 10;
  }
  return {x, y};
}

POINT PlaceClearOf(POINT at, int w, int h, const RECT& keep, const RECT& work) {
  const RECT placed{at.x, at.y, at.x + w, at.y + h};
  const bool covers = placed.left < keep.right && keep.left < placed.right && placed.top < keep.bottom &&
                      keep.top < placed.bottom;
  if (!covers || RectWidth(keep) <= 0 || RectHeight(keep) <= 0) return at;
  // Keeps the whole width inside `work` where it can, and the left edge never left of work.left.
  const int x = std::clamp(at.x, work.left, std::max(work.left, work.right - w));
  const int below = keep.bottom, above = keep.top - h;
  // With work {0,0,1920,1080}, keep {100,900,300,1000} and h = 200, the dialog cannot go below
  // (1200 > 1080), so it goes above, at y = 700.
  if (below + h <= work.bottom) return {x, below};
  if (above >= work.top) return {x, above};
  const int lowest = std::max(work.top, work.bottom - h);
  // Neither side fits, so the dialog goes to the side with more room: flush with work's bottom or
  // its top.
  return work.bottom - keep.bottom >= keep.top - work.top ? POINT{x, lowest} : POINT{x, work.top};
}

MESSAGE_PLACE PlaceMessageText(int textHeight, int boxHeight, int maxBoxHeight) {
  const int bottom = boxHeight - kMessageButtonsBand;
  // With boxHeight 300 the text must end by 250. A text 100 high stays at 90, ending at 190.
  if (kMessageTextTop + textHeight <= bottom) return {kMessageTextTop, 0};
  const int top = std::max(kMessageTextTopMost, bottom - textHeight);
  // A text 250 high starts at 48 and would end at 298, so the box grows by 48, capped by
  // maxBoxHeight - boxHeight.
  const int grow = std::max(0, top + textHeight - bottom);
  return {top, std::max(0, std::min(grow, maxBoxHeight - boxHeight))};
}
