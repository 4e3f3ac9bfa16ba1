// A small GTK window for the tests of the Linux backends: a field labelled
// "Name", a password field labelled "Password", a button "Save" and a check
// box "Remember me" on a plain blue background, at a fixed place of the
// screen. Once it is drawn it prints one line with the screen rectangles of
// its parts:
//   READY window=x,y,w,h name=x,y,w,h password=x,y,w,h save=x,y,w,h remember=x,y,w,h
// It ends when its standard input closes.

#include <gtk/gtk.h>

#include <cstdio>

namespace {

struct Form {
  GtkWidget* window = nullptr;
  GtkWidget* name = nullptr;
  GtkWidget* password = nullptr;
  GtkWidget* save = nullptr;
  GtkWidget* remember = nullptr;
  bool announced = false;
};

void print_rect(const char* label, GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int wx = 0, wy = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &wx, &wy);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(widget)), &ox, &oy);
  std::printf(" %s=%d,%d,%d,%d", label, ox + wx, oy + wy, a.width, a.height);
}

gboolean announce(gpointer data) {
  auto* form = static_cast<Form*>(data);
  std::printf("READY");
  print_rect("window", form->window);
  print_rect("name", form->name);
  print_rect("password", form->password);
  print_rect("save", form->save);
  print_rect("remember", form->remember);
  std::printf("\n");
  std::fflush(stdout);
  return G_SOURCE_REMOVE;
}

gboolean on_draw(GtkWidget*, cairo_t*, gpointer data) {
  auto* form = static_cast<Form*>(data);
  if (!form->announced) {
    form->announced = true;
    g_idle_add(announce, form);
  }
  return FALSE;
}

gboolean on_stdin(GIOChannel*, GIOCondition, gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

GtkWidget* labelled_entry(GtkWidget* fixed, const char* label_text, int y, bool secret) {
  GtkWidget* label = gtk_label_new(label_text);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), secret ? FALSE : TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
  gtk_widget_set_size_request(entry, 200, 30);
  gtk_fixed_put(GTK_FIXED(fixed), label, 20, y + 5);
  gtk_fixed_put(GTK_FIXED(fixed), entry, 120, y);
  return entry;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Form form;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window { background: #3366cc; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  form.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(form.window), "Sample Form");
  gtk_window_set_decorated(GTK_WINDOW(form.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(form.window), 420, 260);
  gtk_window_move(GTK_WINDOW(form.window), 100, 100);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(form.window), fixed);
  form.name = labelled_entry(fixed, "Name", 20, false);
  form.password = labelled_entry(fixed, "Password", 70, true);
  form.save = gtk_button_new_with_label("Save");
  gtk_widget_set_size_request(form.save, 100, 40);
  gtk_fixed_put(GTK_FIXED(fixed), form.save, 120, 130);
  form.remember = gtk_check_button_new_with_label("Remember me");
  gtk_fixed_put(GTK_FIXED(fixed), form.remember, 120, 190);

  g_signal_connect(form.window, "draw", G_CALLBACK(on_draw), &form);
  g_signal_connect(form.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR | G_IO_IN), on_stdin, nullptr);
  gtk_widget_show_all(form.window);
  gtk_main();
  return 0;
}
