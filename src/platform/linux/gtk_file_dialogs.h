#pragma once

// File dialogs through GTK's native file chooser (the desktop portal when
// the desktop provides one, else GTK's own dialog), modal over the window.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/dialogs.h"

namespace tesmora::platform::linux_backend {

class GtkFileDialogs : public Dialogs {
 public:
  // parent_of: the GTK window of a label, or null.
  explicit GtkFileDialogs(std::function<GtkWindow*(const std::string&)> parent_of);

  void open(const std::string& parent_label, const OpenDialogOptions& options, OpenDone done) override;
  void save(const std::string& parent_label, const SaveDialogOptions& options, SaveDone done) override;

 private:
  std::function<GtkWindow*(const std::string&)> parent_of_;
};

// A case-insensitive file pattern for an extension: "png" -> "*.[pP][nN][gG]".
std::string extension_pattern(const std::string& extension);

}  // namespace tesmora::platform::linux_backend
