// States: empty -> loaded (single picture or frames, off-screen picture
// ready) [Load] -> shown [Draw; an animation plays until stopped] ->
// empty [UnLoad, a new Load, WM_DESTROY, destruction].
#include "ui/framework/UIPicture.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include "platform/ui/WinStyles.h"

#include <condition_variable>

#include "app/zqresource.h"
#include "platform/ui/MessageMap.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/NativeHost.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WindowRegistry.h"
#include "ui/framework/GifWalker.h"

using platform::ui::OnMessage;

namespace {

// Waits up to ms milliseconds, waking early only when stop is requested, because the predicate is
// never true. It returns true when the time ran out and false when the play thread was told to
// stop.
bool WaitOnStop(std::stop_token stop, int ms) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    return !stop.stop_requested();
}

// GTK's draw signal for the drawing area: copies the off-screen picture onto the widget, and TRUE
// ends the signal there.
gboolean OnDrawArea(GtkWidget*, cairo_t* cr, gpointer self) {
    static_cast<UIPicture*>(self)->Paint(cr);
    return TRUE;
}

// Mouse input of the drawing area, turned into the control's own messages.
gboolean OnAreaButton(GtkWidget*, GdkEventButton* ev, gpointer self) {
    auto* pic = static_cast<UIPicture*>(self);
    // Only a single left press becomes a click; GTK's double and triple press events, and other
    // buttons, are left to propagate.
    if (ev->type != GDK_BUTTON_PRESS || ev->button != 1) return FALSE;
    // When clicks are not reported the hit test answers transparent, and FALSE passes the press on
    // to whatever lies below.
    if (pic->SendMessage(WM_NCHITTEST) == UIPicture::kHitTransparent) return FALSE;
    pic->SendMessage(WM_LBUTTONDOWN, 1, MAKELPARAM(static_cast<uint16_t>(ev->x), static_cast<uint16_t>(ev->y)));
    return TRUE;
}

gboolean OnAreaMotion(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    auto* pic = static_cast<UIPicture*>(self);
    // WM_SETCURSOR goes first, so the hand cursor is set again on each motion before the move is
    // reported.
    pic->SendMessage(WM_SETCURSOR);
    pic->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<uint16_t>(ev->x), static_cast<uint16_t>(ev->y)));
    return FALSE;
}

// An animation nobody can see does not play: the drawing area unmapped (the
// control or a window it sits in hidden) stops the play thread, mapped again
// it plays from the first frame.
void OnAreaMap(GtkWidget*, gpointer self) { static_cast<UIPicture*>(self)->OnShownChanged(true); }
void OnAreaUnmap(GtkWidget*, gpointer self) { static_cast<UIPicture*>(self)->OnShownChanged(false); }

// Entering counts as a move to where the pointer came in: a pointer put
// straight onto the picture moves no further over it.
gboolean OnAreaEnter(GtkWidget*, GdkEventCrossing* ev, gpointer self) {
    static_cast<UIPicture*>(self)->SendMessage(
        WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<uint16_t>(ev->x), static_cast<uint16_t>(ev->y)));
    return FALSE;
}

gboolean OnAreaLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
    // Leaving reports a point outside the client rectangle.
    static_cast<UIPicture*>(self)->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(0xFFFF, 0xFFFF));
    return FALSE;
}

}  // namespace

// Built once: the entries extend CWnd's map, and the dispatcher falls back to it for messages not
// listed here.
const platform::ui::MessageMap* UIPicture::ClassMessageMap() {
    static constexpr platform::ui::MessageMapEntry kEntries[] = {
        OnMessage<&UIPicture::OnDestroy>(WM_DESTROY),
        OnMessage<&UIPicture::OnShowWindow>(WM_SHOWWINDOW),
        OnMessage<&UIPicture::OnMouseMove>(WM_MOUSEMOVE),
        OnMessage<&UIPicture::OnLButtonDown>(WM_LBUTTONDOWN),
        OnMessage<&UIPicture::OnNcHitTest>(WM_NCHITTEST),
        OnMessage<&UIPicture::OnSetCursor>(WM_SETCURSOR),
    };
    static const platform::ui::MessageMap kMap(CWnd::ClassMessageMap(), kEntries);
    return &kMap;
}

UIPicture::UIPicture() : m_wait(&WaitOnStop) {}

// UnLoad joins the play thread before images are freed. DestroyWidget then disconnects the
// signals, so destroying the widget calls nothing on this object.
UIPicture::~UIPicture() {
    UnLoad();
    DestroyWindow();
    DestroyWidget();
}

// Without a native container no widget is made. Showing, sizing and repainting then do nothing,
// but loading and composing still work.
BOOL UIPicture::Create(HWND parent, const RECT& rc, UINT id) {
    m_id = id;
    if (!CWnd::Create(parent)) return 0;
    if (platform::ui::GetNativeContainer(parent)) {
        m_widget = gtk_drawing_area_new();
        // Takes the floating reference, so the control owns one reference that DestroyWidget
        // releases after gtk_widget_destroy.
        g_object_ref_sink(m_widget);
        // A drawing area gets no button, motion or crossing events unless they are added to its
        // mask.
        gtk_widget_add_events(m_widget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                            GDK_LEAVE_NOTIFY_MASK);
        g_signal_connect(m_widget, "draw", G_CALLBACK(OnDrawArea), this);
        g_signal_connect(m_widget, "button-press-event", G_CALLBACK(OnAreaButton), this);
        g_signal_connect(m_widget, "motion-notify-event", G_CALLBACK(OnAreaMotion), this);
        g_signal_connect(m_widget, "enter-notify-event", G_CALLBACK(OnAreaEnter), this);
        g_signal_connect(m_widget, "leave-notify-event", G_CALLBACK(OnAreaLeave), this);
        g_signal_connect(m_widget, "map", G_CALLBACK(OnAreaMap), this);
        g_signal_connect(m_widget, "unmap", G_CALLBACK(OnAreaUnmap), this);
        platform::ui::PlaceNativeChild(parent, m_widget, rc);
        // Created hidden: the owner shows it once the picture is loaded.
    }
    return 1;
}

BOOL UIPicture::Create(std::string_view, DWORD style, const RECT& rc, CWnd* parent, UINT id) {
    if (parent == nullptr || !Create(parent->m_hWnd, rc, id)) return 0;
    if ((style & WS_VISIBLE) && m_widget) gtk_widget_show(m_widget);
    return 1;
}

// Handlers are disconnected first, so the unmap that gtk_widget_destroy causes does not reach
// OnShownChanged.
void UIPicture::DestroyWidget() {
    if (!m_widget) return;
    g_signal_handlers_disconnect_by_data(m_widget, this);
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
    m_widget = nullptr;
}

// Builds the new canvas, filled with kMenuColor, and swaps it in under the lock only at the end. A
// refused size (for example 5000x10) or a failed bitmap returns false before any member changes.
bool UIPicture::Prepare(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    auto canvas = std::make_unique<platform::Bitmap>(width, height);
    if (!canvas->Ok()) return false;
    m_width = width;
    m_height = height;
    if (m_widget) gtk_widget_set_size_request(m_widget, width, height);
    m_background = kButtonFaceColor;
    cairo_t* cr = cairo_create(canvas->Surface());
    cairo_set_source_rgb(cr, GetRValue(kMenuColor) / 255.0, GetGValue(kMenuColor) / 255.0,
                         GetBValue(kMenuColor) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(canvas->Surface());
    std::lock_guard lock(m_lock);
    m_canvas = std::move(canvas);
    m_ready = true;
    return true;
}

// UnLoad comes first, so any failure below leaves the control empty.
int UIPicture::Load(const void* data, size_t size) {
    UnLoad();
    if (!data || size == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);

    if (!uifw::IsGifData(bytes, size)) {
        auto image = platform::Image::FromMemory(data, size);
        // A non-GIF picture is decoded whole and sized from the decoded image.
        if (!image->Ok() || !Prepare(image->Width(), image->Height())) return 0;
        m_single = std::move(image);
        return 1;
    }

    uifw::GifLayout layout;
    if (uifw::WalkGif(bytes, size, layout) != uifw::kGifWalkOk || layout.frames.empty()) return 0;
    if (layout.frames.size() == 1) {
        auto image = platform::Image::FromMemory(data, size);
        // A one-frame GIF is decoded whole but sized from the GIF's own width and height.
        if (!image->Ok() || !Prepare(layout.width, layout.height)) return 0;
        m_single = std::move(image);
        m_isGif = true;
        m_frameCount = 1;
        return 1;
    }
    std::vector<uifw::UIPictureFrame> frames;
    for (const auto& block : layout.frames) {
        // Each frame becomes a standalone GIF of its own for the picture loader; an empty result
        // means the frame could not be extracted.
        const std::string one = uifw::MakeFrameGif(bytes, size, layout, block);
        if (one.empty()) continue;
        auto image = platform::Image::FromMemory(one.data(), one.size());
        if (!image->Ok()) continue;  // a frame that does not decode is skipped
        frames.push_back({std::move(image), block.x, block.y, block.width, block.height, block.delay, block.disposal});
    }
    if (frames.empty() || !Prepare(layout.width, layout.height)) return 0;
    m_isGif = true;
    // Counts decoded frames, not blocks: ten blocks with two failing give 8.
    m_frameCount = frames.size();
    std::lock_guard lock(m_lock);
    // Reset needs the canvas, so Prepare must have run above.
    m_animation.Reset(m_canvas.get(), std::move(frames), m_background);
    return 1;
}

int UIPicture::LoadGif(int resourceId) {
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!FindResource("GIF", resourceId, &data, &size)) return 0;
    return Load(data, size);
}

int UIPicture::Draw() {
    if (!m_ready) return 0;
    // The picture plays only with more than one frame. Draw returns 0 here whether it starts
    // playing or only marks it paused.
    if (m_animation.Count() > 1) {
        // With no widget there is no mapped state, so the animation starts at once.
        if (m_widget && !gtk_widget_get_mapped(m_widget))
            m_paused = true;  // plays once it is shown
        else
            StartPlaying();
        return 0;
    }
    if (!m_single) return 0;
    {
        std::lock_guard lock(m_lock);
        cairo_t* cr = cairo_create(m_canvas->Surface());
        cairo_set_source_surface(cr, m_single->Surface(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(m_canvas->Surface());
    }
    Repaint();
    return 1;
}

void UIPicture::StartPlaying() {
    // A thread that has finished but was never joined still counts, so a new start needs Stop
    // first.
    if (m_thread.joinable()) return;
    m_playing = true;
    // The thread keeps the handle, not just this, so its repaint requests can find the control
    // again on the UI thread.
    m_thread = std::jthread([this, self = m_hWnd](std::stop_token stop) { PlayLoop(stop, self); });
}

void UIPicture::OnShownChanged(bool shown) {
    if (!shown) {
        if (!m_thread.joinable()) return;
        // Stop clears m_paused, so the flag is set after it.
        Stop();
        m_paused = true;
    } else if (m_paused) {
        m_paused = false;
        // Begin runs again in the new thread, so play restarts at the first frame.
        if (m_ready && m_animation.Count() > 1) StartPlaying();
    }
}

void UIPicture::PlayLoop(std::stop_token stop, HWND self) {
    {
        std::lock_guard lock(m_lock);
        // The lock is held only while composing, never during the wait, so Paint can copy the
        // canvas between frames.
        m_animation.Begin();
    }
    while (!stop.stop_requested()) {
        int ms;
        {
            std::lock_guard lock(m_lock);
            ms = m_animation.RenderCurrent();
        }
        RequestRepaint(self);
        // A stop requested during rendering ends the loop without waiting out the delay.
        if (stop.stop_requested() || !m_wait(stop, ms)) break;
        std::lock_guard lock(m_lock);
        m_animation.FinishCurrent();
    }
    m_playing = false;
}

// Play thread: one queued repaint at a time; the UI thread finds the control
// again by its handle, so a control destroyed meanwhile is never touched.
void UIPicture::RequestRepaint(HWND self) {
    // exchange collapses requests: while one repaint is queued, later frames add none. A frame
    // faster than the UI thread is then shown at most once.
    if (!self || m_repaintPending.exchange(true)) return;
    platform::ui::PostUiCall([self] {
        if (auto* pic = dynamic_cast<UIPicture*>(CWnd::FromHandle(self))) {
            // Cleared on the UI thread before repainting, so the next frame can queue again.
            pic->m_repaintPending = false;
            pic->Repaint();
        }
    });
}

void UIPicture::Repaint() {
    if (m_widget) gtk_widget_queue_draw(m_widget);
}

void UIPicture::Stop() {
    m_playing = false;
    m_paused = false;
    if (m_thread.joinable()) {
        m_thread.request_stop();
        // Joining while holding m_lock would deadlock, since PlayLoop takes it. UnLoad therefore
        // calls Stop before locking.
        m_thread.join();
    }
    // Replacing the joined thread makes joinable false, so StartPlaying may start again.
    m_thread = std::jthread();
}

void UIPicture::UnLoad() {
    Stop();
    std::lock_guard lock(m_lock);
    m_animation.Clear();
    m_single.reset();
    m_canvas.reset();
    m_ready = false;
    m_isGif = false;
    m_frameCount = 0;
    m_width = 0;
    m_height = 0;
    m_background = 0xFFFFFF;
}

void UIPicture::Paint(cairo_t* cr) {
    std::lock_guard lock(m_lock);
    if (!m_ready || !m_canvas || !cr) return;
    cairo_save(cr);
    // Shows only the source rectangle at (0, 0). For source (10, 20, 110, 70) the clip is 100x50
    // and the canvas is placed at (-10, -20).
    if (m_rcSource.Width() > 0) {
        cairo_rectangle(cr, 0, 0, m_rcSource.Width(), m_rcSource.Height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, m_canvas->Surface(), -m_rcSource.left, -m_rcSource.top);
    } else {
        cairo_set_source_surface(cr, m_canvas->Surface(), 0, 0);
    }
    cairo_paint(cr);
    // Restoring drops the clip, so it does not limit later drawing on cr.
    cairo_restore(cr);
}

COLORREF UIPicture::PixelAt(int x, int y) {
    std::lock_guard lock(m_lock);
    return m_canvas ? m_canvas->GetPixel(x, y) : CLR_INVALID;
}

// The thread stops while the handle its repaint requests use still refers to this window.
void UIPicture::OnDestroy() { Stop(); }

// ShowWindow on the control shows or hides its drawing area (which maps or
// unmaps it, and so plays or pauses an animation).
LRESULT UIPicture::OnShowWindow(WPARAM show, LPARAM) {
    if (m_widget) gtk_widget_set_visible(m_widget, show != 0);
    return 0;
}

LRESULT UIPicture::OnMouseMove(WPARAM, LPARAM lParam) {
    if (!m_bHoverNotify) return 0;
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    // Inside is judged against the picture's size, not the widget's: with a 100x50 picture, (100,
    // 10) gives 6.
    const bool inside = x >= 0 && y >= 0 && x < m_width && y < m_height;
    // lParam: the point in the control, as mouse messages carry it.
    ::SendMessage(GetWindow(m_hWnd, GW_OWNER), WM_MOUSEMOVE, inside ? 5 : 6, lParam);
    return 0;
}

LRESULT UIPicture::OnLButtonDown(WPARAM, LPARAM) {
    // The owner gets WM_COMMAND with the control id as wParam.
    if (m_bClickNotify) ::SendMessage(GetWindow(m_hWnd, GW_OWNER), WM_COMMAND, m_id, 0);
    return 0;
}

LRESULT UIPicture::OnNcHitTest(WPARAM, LPARAM) { return m_bClickNotify ? kHitClient : kHitTransparent; }

LRESULT UIPicture::OnSetCursor(WPARAM, LPARAM) {
    if (!m_bClickNotify) return 0;
    if (m_widget) {
        if (GdkWindow* win = gtk_widget_get_window(m_widget)) {
            // Uses the named pointer cursor. The local reference is dropped, as the GDK window
            // keeps its own while the cursor is set.
            GdkCursor* hand = gdk_cursor_new_from_name(gdk_window_get_display(win), "pointer");
            gdk_window_set_cursor(win, hand);
            if (hand) g_object_unref(hand);
        }
    }
    // 1 marks the cursor as handled. When clicks are off, 0 leaves the cursor unchanged.
    return 1;
}
