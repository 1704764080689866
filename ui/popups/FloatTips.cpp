/*
 * Holds the tips in arrival order with the index of the one on the bar, the last page id set and
 * whether the contacts page was seen. Add filters and replaces by kind, Choose picks a tip for a
 * page and records its index, Done removes the shown tip and chooses again for the stored page,
 * and RemoveAt keeps the index on the same tip.
 */
#include "ui/popups/FloatTips.h"

#include <algorithm>

void FloatTipQueue::Add(const TFloatTip& tip) {
  if (tip.kind == kTipCallStatus || tip.kind == kTipContactSync) {
    // Walks backward so an erase does not skip the next tip. Example: [A 100, B 102, C 100] plus a
    // 100 ends as [B, new].
    for (size_t i = m_tips.size(); i-- > 0;)
      if (m_tips[i].kind == tip.kind) RemoveAt(i);
  } else if (tip.kind != kTipWebLink) {
    return;
  }
  m_tips.push_back(tip);
}

int FloatTipQueue::FirstOf(int kind) const {
  for (size_t i = 0; i < m_tips.size(); ++i)
    if (m_tips[i].kind == kind) return static_cast<int>(i);
  return -1;
}

// Keeps the shown index on the same tip when an earlier one goes; the shown
// tip itself going leaves nothing shown (a later Done removes nothing).
void FloatTipQueue::RemoveAt(size_t i) {
  m_tips.erase(m_tips.begin() + static_cast<std::ptrdiff_t>(i));
  const int at = static_cast<int>(i);
  // Example: shown index 2, tip 0 removed: the index becomes 1.
  if (at < m_index) --m_index;
  else if (at == m_index) m_index = -1;
}

FloatChoice FloatTipQueue::Choose(int page) {
  FloatChoice c;
  // These pages hide the bar but leave the timer and the shown index as they are.
  if (page == 3001 || page == 3011 || page == 3014 || page == 3022 || page == 10010) {
    c.touchTimer = false;
    return c;
  }
  auto show = [&](int i, bool timer) {
    c.action = FloatChoice::kShow;
    c.index = i;
    c.startTimer = timer;
    // Recording the index is what lets Shown and Done find the tip later.
    m_index = i;
    return c;
  };
  // Page 1 never shows a call-status tip.
  if (page != 1) {
    if (int i = FirstOf(kTipCallStatus); i >= 0) return show(i, true);
  }
  // Stays set until Reset.
  if (page == 1000) m_visited = true;
  if (m_visited && !m_tips.empty()) {
    if (int i = FirstOf(kTipContactSync); i >= 0) return show(i, false);
  }
  if (m_tips.empty()) return c;
  if (int i = FirstOf(kTipWebLink); i >= 0) return show(i, false);
  return c;
}

bool FloatTipQueue::Done(FloatChoice& next) {
  if (m_tips.empty()) return false;
  // The index may already be -1 (the shown tip was removed); nothing is removed then, but the
  // choice is still made again.
  if (m_index >= 0 && m_index < static_cast<int>(m_tips.size())) RemoveAt(static_cast<size_t>(m_index));
  m_index = -1;
  if (m_scene == 10012) next = FloatChoice{};
  else next = Choose(m_scene);
  return true;
}

void FloatTipQueue::RemoveFirstCallTip() {
  if (int i = FirstOf(kTipCallStatus); i >= 0) RemoveAt(static_cast<size_t>(i));
}

void FloatTipQueue::Reset() {
  m_tips.clear();
  m_index = -1;
  m_scene = 3013;
  m_visited = false;
}

const TFloatTip* FloatTipQueue::Shown() const {
  return m_index >= 0 && m_index < static_cast<int>(m_tips.size()) ? &m_tips[static_cast<size_t>(m_index)] : nullptr;
}
