// Between the embedded browser (WebView.h) and the web engine, which lives
// in a module of its own (webengine/), loaded when the first view is made.
// Linked into the program, the engine and the hundred libraries under it
// were loaded and relocated at every start, for windows that may never show
// a page. Texts are UTF-8 on both sides of this interface; UI thread only.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace platform::ui::webengine {

// What a view tells its owner (see WebViewEvents in WebView.h).
class Listener {
public:
    virtual void BeforeNavigate(const char* uri) = 0;
    virtual void DocumentComplete(const char* uri) = 0;
    virtual void NavigateError(const char* uri, int status) = 0;
    // uri is null when the page gave none. True when handled.
    virtual bool NewWindow(const char* uri) = 0;
    virtual void DownloadBegin() = 0;
    virtual void DownloadComplete() = 0;

protected:
    ~Listener() = default;
};

class View {
public:
    virtual ~View() = default;
    virtual GtkWidget* Widget() const = 0;
    virtual void Load(const char* uri) = 0;
    // The address shown, or null.
    virtual const char* Uri() const = 0;
    virtual void RunScript(const char* script) = 0;
    virtual void BlockContextMenu() = 0;
    virtual void AddStyleSheet(const char* css) = 0;
};

// The module's one entry point, by this name: a new view reporting to
// listener, which must outlive it.
using MakeViewFn = View* (*)(Listener& listener);
inline constexpr char kMakeView[] = "tarvo_webengine_make_view";
inline constexpr char kModuleFile[] = "libtarvo_webengine.so";

}  // namespace platform::ui::webengine
