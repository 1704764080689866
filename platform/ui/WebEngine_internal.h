// Between the embedded browser (WebView.h) and the web engine, which runs in
// a helper process of its own, the web view host (webengine/: the program
// tarvo-webview), started when the first view is made. Loaded into the
// program, the engine and the hundred libraries under it (the GL driver and
// its compiler among them) took some 100 MB of the program's own memory for
// a strip of adverts; in the host they are the host's. The host shows each
// view in a GtkPlug that the program's GtkSocket embeds (XEmbed), and the two
// talk in the frames of WebHostProtocol.h over a socket pair, which the host
// finds as descriptor kHostFd. The host ends when the program's end closes.
//
// Inside the host a view is a View reporting to a Listener, as below. Texts
// are UTF-8 on both sides of this interface; UI thread only.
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

// A new view reporting to listener, which must outlive it (WebEngine.cpp).
View* MakeView(Listener& listener);

// The host's program file, beside the program's (else where the build put it).
inline constexpr char kHostProgram[] = "tarvo-webview";
// The descriptor of the host's end of the socket pair.
inline constexpr int kHostFd = 3;
// How long the host waits for the program's answer to a page's request for
// a new window before it acts as if nobody handled it (the engine wants the
// answer before its signal returns).
inline constexpr int kNewWindowAnswerMs = 2000;

}  // namespace platform::ui::webengine
