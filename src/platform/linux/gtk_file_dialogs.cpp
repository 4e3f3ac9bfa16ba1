/*
 * Builds a native chooser for opening or saving, shows it without blocking and reports the choice
 * later through the caller's callback. Both kinds of dialog take the same path: create the
 * chooser, set its options, filters and starting place, then hand it to run_dialog, which looks
 * after it until the response. The callback runs inside GTK's "response" signal, so it arrives
 * only while a GTK main loop runs. Cancelling calls back too, with an empty list or no value.
 */
#include "platform/linux/gtk_file_dialogs.h"

#include <cctype>
#include <filesystem>
#include <memory>

namespace tesmora::platform::linux_backend {
namespace {

namespace fs = std::filesystem;

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& entry : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, entry.name.c_str());
    for (const auto& extension : entry.extensions) {
      gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
  }
}

// The user's documents folder (the XDG user directory), else the home folder.
fs::path documents_folder() {
  std::error_code ec;
  // The name is null when the directory is not configured; passing `ec` makes a failed check count
  // as "not a folder" instead of throwing.
  if (const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); named && fs::is_directory(named, ec)) {
    return named;
  }
  return g_get_home_dir();
}

// A folder opens the dialog there; a file path preselects it (or, when
// saving, proposes its name in its folder). A save dialog given no folder
// starts in the documents folder, never in the program's working folder.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  std::error_code ec;
  fs::path target(path);
  // Saving with "shot.png" or an empty path ends here; "/tmp/shot.png" goes on, opens /tmp if that
  // is a folder, and proposes shot.png.
  if (saving && !target.has_parent_path()) {
    gtk_file_chooser_set_current_folder(chooser, documents_folder().c_str());
    if (!path.empty()) gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
    return;
  }
  if (path.empty()) return;
  if (fs::is_directory(target, ec)) {
    gtk_file_chooser_set_current_folder(chooser, target.c_str());
    return;
  }
  if (target.has_parent_path() && fs::is_directory(target.parent_path(), ec)) {
    gtk_file_chooser_set_current_folder(chooser, target.parent_path().c_str());
  }
  if (saving) {
    gtk_file_chooser_set_current_name(chooser, target.filename().c_str());
  } else if (target.is_absolute() && fs::exists(target, ec)) {
    // GTK needs an absolute path here; for a relative or missing file, at most the folder above
    // has been set.
    gtk_file_chooser_set_filename(chooser, target.c_str());
  }
}

// The caller owns both the list and each string in it, so each name is copied, then freed, and the
// list goes last. A null list gives an empty vector.
std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
  std::vector<std::string> out;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item; item = item->next) {
    out.emplace_back(static_cast<char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(names);
  return out;
}

// Runs the dialog and hands its response to `on_response`, then frees it.
void run_dialog(GtkFileChooserNative* native, std::function<void(GtkFileChooser*, bool accepted)> on_response) {
  // On the heap because the response comes after this function has returned; the signal's destroy
  // notifier deletes it when the connection goes.
  auto* handler = new std::function<void(GtkFileChooser*, bool)>(std::move(on_response));
  g_signal_connect_data(
      native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* handle = static_cast<std::function<void(GtkFileChooser*, bool)>*>(data);
        (*handle)(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
        // Drops the reference from creation, which has kept the dialog alive until now; GTK does
        // not hold native dialogs itself.
        g_object_unref(dialog);
      }),
      handler, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(GtkFileChooser*, bool)>*>(data); },
      GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

std::string extension_pattern(const std::string& extension) {
  // Matches names without a dot as well, which "*." followed by an escaped star would not.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  // Unsigned because std::isalpha is undefined for negative values, which bytes above 127 are
  // where char is signed.
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') {
      // Escaped so that the glob takes the character literally: "a*" becomes "*.[aA]\*".
      pattern += '\\';
      pattern += static_cast<char>(c);
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

GtkFileDialogs::GtkFileDialogs(std::function<GtkWindow*(const std::string&)> parent_of)
    : parent_of_(std::move(parent_of)) {}

void GtkFileDialogs::open(const std::string& parent_label, const OpenDialogOptions& options, OpenDone done) {
  GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(options.title.c_str(), parent_of_(parent_label), action,
                                  options.buttons.accept.c_str(), options.buttons.cancel.c_str());
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // Results are read as local file names, which a remote location may not have.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!options.directory) add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, false);
  run_dialog(native, [done = std::move(done)](GtkFileChooser* chooser, bool accepted) {
    done(accepted ? chosen_files(chooser) : std::vector<std::string>{});
  });
}

void GtkFileDialogs::save(const std::string& parent_label, const SaveDialogOptions& options, SaveDone done) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(options.title.c_str(), parent_of_(parent_label), GTK_FILE_CHOOSER_ACTION_SAVE,
                                  options.buttons.accept.c_str(), options.buttons.cancel.c_str());
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  add_filters(chooser, options.filters);
  apply_default_path(chooser, options.default_path, true);
  run_dialog(native, [done = std::move(done)](GtkFileChooser* chooser, bool accepted) {
    if (!accepted) return done(std::optional<std::string>{});
    auto files = chosen_files(chooser);
    // Even an accepted dialog can yield no file name, and front() on an empty vector is undefined.
    done(files.empty() ? std::optional<std::string>{} : std::optional<std::string>(files.front()));
  });
}

}  // namespace tesmora::platform::linux_backend
