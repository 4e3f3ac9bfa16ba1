/*
 * Turns the page's JSON arguments into typed dialog options. Each parser first finds the "options"
 * object, then reads its keys through small typed readers, and the first value of a wrong type
 * ends the parse with an error. Missing and null values take defaults, and the button labels keep
 * those of the struct.
 */
#include "platform/dialogs.h"

namespace tesmora::platform {
namespace {

using Json = nlohmann::ordered_json;

Result<const Json*> options_of(const Json& args) {
  if (!args.is_object()) return err("Invalid dialog options");
  auto it = args.find("options");
  if (it == args.end() || it->is_null()) {
    // Static, because the caller keeps the returned pointer after this function ends. In the other
    // case it points into args, which must outlive its use.
    static const Json kEmpty = Json::object();
    return &kEmpty;
  }
  if (!it->is_object()) return err("Invalid dialog options");
  return &*it;
}

Result<std::string> text(const Json& options, const char* key) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return std::string();
  // No conversion is made: a number for "title" is an error that names the key.
  if (!it->is_string()) return err(std::string("Invalid dialog option ") + key);
  return it->get<std::string>();
}

Result<bool> flag(const Json& options, const char* key) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return false;
  if (!it->is_boolean()) return err(std::string("Invalid dialog option ") + key);
  return it->get<bool>();
}

// One malformed entry rejects the whole list; no partial list is returned.
Result<std::vector<FileFilter>> filters(const Json& options) {
  std::vector<FileFilter> out;
  auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return out;
  if (!it->is_array()) return err("Invalid dialog option filters");
  for (const auto& entry : *it) {
    if (!entry.is_object()) return err("Invalid dialog option filters");
    FileFilter filter;
    filter.name = TRY(text(entry, "name"));
    auto exts = entry.find("extensions");
    // Unlike the name, the extensions are required: {"name": "Images"} alone is an error, while an
    // empty array passes.
    if (exts == entry.end() || !exts->is_array()) return err("Invalid dialog option filters");
    for (const auto& ext : *exts) {
      if (!ext.is_string()) return err("Invalid dialog option filters");
      filter.extensions.push_back(ext.get<std::string>());
    }
    out.push_back(std::move(filter));
  }
  return out;
}

}  // namespace

Result<OpenDialogOptions> parse_open_dialog_options(const Json& args) {
  const Json& options = *TRY(options_of(args));
  OpenDialogOptions out;
  out.title = TRY(text(options, "title"));
  out.default_path = TRY(text(options, "defaultPath"));
  out.filters = TRY(filters(options));
  out.multiple = TRY(flag(options, "multiple"));
  out.directory = TRY(flag(options, "directory"));
  return out;
}

// "multiple" and "directory" are not read here, so even wrongly typed values for them cause no
// error.
Result<SaveDialogOptions> parse_save_dialog_options(const Json& args) {
  const Json& options = *TRY(options_of(args));
  SaveDialogOptions out;
  out.title = TRY(text(options, "title"));
  out.default_path = TRY(text(options, "defaultPath"));
  out.filters = TRY(filters(options));
  return out;
}

}  // namespace tesmora::platform
