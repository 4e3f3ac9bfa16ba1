/*
 * Turns the stored theme and locale into the look the shell draws with. Before start-up they are
 * peeked from the database file; later, a call that stores either one reads both back and hands
 * the shell a new look. Both paths end in page_look, where missing and unknown values give the
 * defaults.
 */
#include "app/page_look.h"

#include "commands/settings.h"
#include "core/state.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/text.h"

namespace tesmora::app {
namespace {

constexpr std::string_view kThemeSetting = "app_theme";
constexpr std::string_view kLocaleSetting = "app_locale";

platform::ShellTexts dutch_texts() {
  platform::ShellTexts texts;
  // {reason} here and {error} below stay in the texts as placeholders; nothing here fills them in.
  texts.pages_gave_up =
      "Het venster van Tesmora is binnen een minuut twee keer gestopt ({reason}). Je guides zijn opgeslagen; "
      "start Tesmora opnieuw.";
  texts.reason_crashed = "het webproces is vastgelopen";
  texts.reason_out_of_memory = "het webproces had geen geheugen meer";
  texts.reason_ended = "het webproces is beëindigd";
  texts.setup_failed = "Tesmora kon niet starten: {error}";
  texts.close = "_Sluiten";
  texts.open = "_Openen";
  texts.save = "Op_slaan";
  texts.cancel = "_Annuleren";
  texts.open_file_title = "Bestand openen";
  texts.select_folder_title = "Map kiezen";
  texts.save_file_title = "Bestand opslaan";
  return texts;
}

// The returned view points into `values`, so the map must outlive it.
std::string_view value_or_empty(const std::map<std::string, std::string>& values, std::string_view key) {
  auto it = values.find(std::string(key));
  return it == values.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

platform::PageLook page_look(std::string_view app_theme, std::string_view app_locale) {
  platform::PageLook look;
  const std::string_view theme = trim_unicode_whitespace(app_theme);
  // Surrounding whitespace is dropped but case counts: " dark " gives Dark, "Dark" gives
  // FollowDesktop.
  look.theme = theme == "light"  ? platform::PageTheme::Light
               : theme == "dark" ? platform::PageTheme::Dark
                                 : platform::PageTheme::FollowDesktop;
  // The whole trimmed value must be "nl"; "nl-NL" keeps the default texts.
  if (trim_unicode_whitespace(app_locale) == "nl") look.texts = dutch_texts();
  return look;
}

platform::PageLook page_look_at_start(const platform::Folders& folders) {
  auto storage = db::storage_dir(folders);
  if (!storage) return page_look("", "");
  const auto values =
      db::peek_settings(*storage / "tesmora.db", {std::string(kThemeSetting), std::string(kLocaleSetting)});
  return page_look(value_or_empty(values, kThemeSetting), value_or_empty(values, kLocaleSetting));
}

Result<core::Json> set_setting_and_page_look(core::Call& call) {
  auto answer = TRY(commands::set_setting(call));
  const auto key = call.string("key");
  if (!key || (*key != kThemeSetting && *key != kLocaleSetting)) return answer;
  auto state = TRY(call.state());
  const auto& pool = state->pools.local_pool();
  // The look is replaced whole, so both settings are read even though one changed; passing just
  // the new value would reset the other. A failed read counts as unset and does not fail the call.
  const auto theme = db::read_setting(pool, kThemeSetting);
  const auto locale = db::read_setting(pool, kLocaleSetting);
  call.app().shell().set_page_look(
      page_look(theme && *theme ? **theme : std::string(), locale && *locale ? **locale : std::string()));
  return answer;
}

}  // namespace tesmora::app
