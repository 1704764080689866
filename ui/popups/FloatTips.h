// The tip bar's queue and its choice of the tip to show, apart from the
// window so that it is checked without a display.
//
// Choosing for page P:
//   P in {3001, 3011, 3014, 3022, 10010}     -> hide, timer untouched
//   otherwise stop the timer, then
//   P != 1 and a call-status tip queued      -> show the first one, timer 3000 ms
//   P == 1000                                -> remember the contacts page was seen
//   seen and the queue not empty, a sync tip -> show the first one
//   queue empty                              -> hide
//   a web-link tip                           -> show the first one, else hide
#pragma once

#include <string>
#include <vector>

inline constexpr int kTipCallStatus = 100;
inline constexpr int kTipContactSync = 101;
inline constexpr int kTipWebLink = 102;

struct TFloatTip {
    std::string text;  // GBK
    int kind = 0;      // kTipCallStatus, kTipContactSync or kTipWebLink
};

struct FloatChoice {
    enum Action { kHide, kShow } action = kHide;
    bool touchTimer = true;  // false: the timer keeps running as it was
    bool startTimer = false; // timer 110, 3000 ms
    int index = -1;          // the tip shown (kShow)
};

class FloatTipQueue {
public:
    // Kinds 100 and 101 replace every queued tip of their kind; 102 is
    // appended; anything else is ignored.
    void Add(const TFloatTip& tip);
    // Chooses for page P and remembers the choice (the shown index).
    FloatChoice Choose(int page);
    // The shown tip is done: removed, then the choice made again for the
    // scene word (hidden on 10012). Nothing when the queue is empty.
    bool Done(FloatChoice& next);
    // Removes the first call-status tip.
    void RemoveFirstCallTip();
    void Reset();

    const std::vector<TFloatTip>& Tips() const { return m_tips; }
    // The tip on the bar, or null.
    const TFloatTip* Shown() const;
    int ShownIndex() const { return m_index; }
    int SceneWord() const { return m_scene; }
    void SetSceneWord(int page) { m_scene = page; }
    bool ContactsVisited() const { return m_visited; }

private:
    void RemoveAt(size_t i);
    int FirstOf(int kind) const;

    std::vector<TFloatTip> m_tips;  // in arrival order
    int m_index = -1;               // the tip shown, -1 none
    int m_scene = 3013;             // page id last set by the main window
    bool m_visited = false;         // the contacts page has been shown
};
