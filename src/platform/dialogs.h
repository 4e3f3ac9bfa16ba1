#pragma once

// Native file dialogs for the page: open one or more files or a folder, and
// save a file. Linux backend: GTK's native file chooser (linux/).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace tesmora::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" for any
};

// The buttons' labels, in the page's language (the shell fills them in).
struct DialogButtons {
  std::string accept;
  std::string cancel;
};

struct OpenDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  DialogButtons buttons{"_Open", "_Cancel"};
};

// A default path that is a bare file name proposes that name in the user's
// documents folder.
struct SaveDialogOptions {
  std::string title;
  std::string default_path;
  std::vector<FileFilter> filters;
  DialogButtons buttons{"_Save", "_Cancel"};
};

// The page's arguments {"options": {title, defaultPath, filters: [{name,
// extensions}], multiple, directory}}; every key may be left out.
Result<OpenDialogOptions> parse_open_dialog_options(const nlohmann::ordered_json& args);
Result<SaveDialogOptions> parse_save_dialog_options(const nlohmann::ordered_json& args);

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows the dialog over the window with the given label (if any) and
  // answers later, on the main thread: the chosen paths (empty when the user
  // cancelled) or an error.
  using OpenDone = std::function<void(Result<std::vector<std::string>>)>;
  using SaveDone = std::function<void(Result<std::optional<std::string>>)>;
  virtual void open(const std::string& parent_label, const OpenDialogOptions& options, OpenDone done) = 0;
  virtual void save(const std::string& parent_label, const SaveDialogOptions& options, SaveDone done) = 0;
};

}  // namespace tesmora::platform
