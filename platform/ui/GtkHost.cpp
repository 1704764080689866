// Toolkit start-up.

#include "platform/ui/GtkHost.h"

#include <gtk/gtk.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/ui/Font.h"

namespace platform::ui {

namespace {
int g_result = 1;  // 1: not yet tried

// Native controls inside skinned windows: no theme padding or rounded
// frames, so they fill exactly the rectangle that the skin gives them.
constexpr const char* kCss =
    "entry, textview, combobox button, combobox entry { min-height: 0; padding: 1px 3px; "
    "border-radius: 0; box-shadow: none; }"
    // An edit draws no border of its own: the window it sits in paints the box.
    "entry, textview { border: none; outline: none; background-image: none; }"
    "combobox button { padding: 0 2px; }"
    // Tooltips as the skinned windows expect them: dark text on a light,
    // square, opaque box. The theme's translucent dark box with rounded
    // corners shows as a black square on a screen without a compositor.
    "tooltip, tooltip.background { background-color: #ffffe1; border: 1px solid #767676; border-radius: 0; "
    "box-shadow: none; padding: 2px 4px; }"
    "tooltip *, tooltip label { color: #000000; text-shadow: none; }";
// Sets an environment variable for the toolkit's start only, unless the
// user set it: programs started later (the web engine's processes, the
// desktop's browser) get the environment as it was.
class StartOnlyEnv {
public:
  StartOnlyEnv(const char* name, bool wanted, const char* value = "1")
      : m_name(name), m_set(wanted && std::getenv(name) == nullptr) {
    if (m_set) setenv(m_name, value, 1);
  }
  ~StartOnlyEnv() {
    if (m_set) unsetenv(m_name);
  }
  StartOnlyEnv(const StartOnlyEnv&) = delete;
  StartOnlyEnv& operator=(const StartOnlyEnv&) = delete;

private:
  const char* m_name;
  bool m_set;
};

// A session bus is there when its address is given or the user's runtime
// folder holds its socket.
bool SessionBusKnown() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool OpenDisplay() {
  // Opening the display, GDK asks the GL library which visuals suit GL. With
  // direct rendering that loads the whole GL driver (with a software
  // renderer, its compiler: some 50 MB and a large part of the start-up
  // time), though no window of the program ever draws with GL. Answered by
  // the X server instead (indirect), the question costs a round trip.
  StartOnlyEnv indirectGl("LIBGL_ALWAYS_INDIRECT", true);
  // No window of the program draws with GL (the web views, which do, live in
  // the web view host): with GL off, GDK does not load the GL library at all.
  StartOnlyEnv noGl("GDK_GL", true, "disable");
  // Without a session bus (a bare xvfb-run) GLib would start one for the
  // web view host and the web engine's processes through dbus-launch, and
  // these the accessibility bus and its registry on it: five processes that
  // outlive the program. So the program, and whatever it starts, goes
  // without: an address that names no transport fails at once.
  const bool sessionBus = SessionBusKnown();
  if (!sessionBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Without a session bus the accessibility bridge would start a bus of its
  // own through the X server and wait for it, on every start; no assistive
  // program can reach the windows through such a bus anyway.
  StartOnlyEnv noBridge("NO_AT_BRIDGE", !sessionBus);
  return gtk_init_check(nullptr, nullptr);
}

// The program's words are Chinese; the toolkit's own (a file chooser's
// "Recent", "Home", "Name") are asked for in the same language, whatever the
// desktop's. The message catalogues take LANGUAGE only under a messages
// locale other than plain "C", and every machine has "C.UTF-8". LANGUAGE
// stays set, for the web view host's toolkit too.
void ToolkitInProgramLanguage() {
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  const std::string current = messages != nullptr ? messages : "";
  if (current.rfind("zh_CN", 0) == 0) return;
  if (current == "C" || current == "POSIX") std::setlocale(LC_MESSAGES, "C.UTF-8");
  setenv("LANGUAGE", "zh_CN", 1);
}
}  // namespace

int GtkInit() {
  if (g_result != 1) return g_result;
  setenv("GDK_BACKEND", "x11", 1);
  platform::FontSetup();
  if (!OpenDisplay()) {
    g_result = -1;
    return g_result;
  }
  ToolkitInProgramLanguage();
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  g_result = 0;
  return g_result;
}

bool GtkReady() { return g_result == 0; }

}  // namespace platform::ui
