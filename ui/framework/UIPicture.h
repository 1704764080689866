// The picture control: shows a picture held in memory (any format the
// picture loader reads) and plays GIF animations, which it splits into frames
// itself (GifWalker.h) and composes on a play thread of its own
// (UIPictureAnimation.h). It can also act as a clickable picture, reporting
// clicks and mouse entry and exit to its parent.
//
// Threads: one play thread per playing animation, started by Draw (and by
// the control mapped again after a pause) and stopped and joined by UnLoad,
// Load, unmapping, WM_DESTROY and the destructor before
// any picture or surface is released. The play thread composes into the
// off-screen picture under m_lock; painting copies it under the same lock.
// It never touches a widget: it asks the UI thread for a repaint.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/DCTypes.h"
#include "platform/ui/Image.h"
#include "ui/framework/UIPictureAnimation.h"

typedef struct _cairo cairo_t;
typedef struct _GtkWidget GtkWidget;

class UIPicture : public CWnd {
public:
    // The system colours a prepared picture uses (Windows' defaults).
    static constexpr COLORREF kButtonFaceColor = 0xF0F0F0;  // COLOR_BTNFACE: background of cleared areas
    static constexpr COLORREF kMenuColor = 0xF0F0F0;        // COLOR_MENU: first fill of the picture
    // Its WM_NCHITTEST answers (Windows' HTTRANSPARENT and HTCLIENT).
    static constexpr LRESULT kHitTransparent = -1;  // the mouse goes through to what lies below
    static constexpr LRESULT kHitClient = 1;
    // Pictures larger than this on either side are refused (pixels).
    static constexpr int kMaxSide = 4096;

    UIPicture();
    ~UIPicture() override;

    // Creates the control hidden, as a child of parent with the control id.
    // When the parent has a native container the control gets a drawing area
    // there, which ShowWindow shows and hides.
    BOOL Create(HWND parent, const RECT& rc, UINT id);
    // The static control's form, as the control factory makes it
    // (CreateSkinPicture): the text is not shown and the style must be a
    // child's; without WS_VISIBLE the control starts hidden.
    BOOL Create(std::string_view text, DWORD style, const RECT& rc, CWnd* parent, UINT id);

    // Unloads, then loads the picture. 1 on success, 0 on failure (the control stays empty).
    int Load(const void* data, size_t size);
    // Loads the program's resource ("GIF", id). 0 when it is missing.
    int LoadGif(int resourceId);
    // Shows what was loaded: an animation starts playing (0); a single picture
    // is drawn into the off-screen picture and repainted (1); nothing loaded 0.
    int Draw();
    // Stops the animation and releases everything.
    void UnLoad();
    // The drawing area was mapped (true) or unmapped: an animation pauses
    // while nothing of it can be seen and starts again when it can.
    void OnShownChanged(bool shown);

    // WM_PAINT's work: copies the off-screen picture to (0, 0), only the
    // source rectangle when its width is above 0.
    void Paint(cairo_t* cr);

    // Set by owners directly.
    unsigned char m_bClickNotify = 0;  // report clicks to the parent, hand cursor, hit-testable
    unsigned char m_bHoverNotify = 0;  // report mouse moves as inside (5) / outside (6) to the parent
    RECT m_rcSource;         // part of the picture to show; empty = the whole picture

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF BackgroundColor() const { return m_background; }
    bool IsPlaying() const { return m_playing.load(); }
    bool IsGif() const { return m_isGif; }
    size_t FrameCount() const { return m_frameCount; }
    UINT ControlId() const { return m_id; }
    GtkWidget* Widget() const { return m_widget; }
    // One pixel of the off-screen picture, or CLR_INVALID (tests and probes).
    COLORREF PixelAt(int x, int y);

    // How the play thread waits between frames: returns false when stopped.
    // Tests put a recorder here; the default waits on the stop token.
    using FrameWait = std::function<bool(std::stop_token, int ms)>;
    void SetFrameWaitForTesting(FrameWait wait) { m_wait = std::move(wait); }

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    LRESULT OnShowWindow(WPARAM show, LPARAM);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);

private:
    bool Prepare(int width, int height);
    void Stop();
    void StartPlaying();
    void PlayLoop(std::stop_token stop, HWND self);
    void RequestRepaint(HWND self);
    void Repaint();
    void DestroyWidget();

    UINT m_id = 0;                                   // control id
    int m_width = 0;                                 // pixels
    int m_height = 0;                                // pixels
    COLORREF m_background = 0xFFFFFF;      // 0x00BBGGRR
    bool m_isGif = false;
    bool m_ready = false;                            // the off-screen picture exists
    size_t m_frameCount = 0;
    std::atomic<bool> m_playing{false};              // the play thread runs
    bool m_paused = false;                           // stopped while unmapped; plays again when mapped
    std::atomic<bool> m_repaintPending{false};       // a repaint request is queued on the UI thread
    std::mutex m_lock;                               // the off-screen picture and m_animation
    std::unique_ptr<platform::Bitmap> m_canvas;      // the composed picture
    std::shared_ptr<platform::Image> m_single;       // the whole picture when it is not an animation
    uifw::UIPictureAnimation m_animation;            // frames and their composition
    FrameWait m_wait;
    GtkWidget* m_widget = nullptr;                   // drawing area in the parent's container, or nullptr
    std::jthread m_thread;                           // play thread; declared last, stopped first
};
