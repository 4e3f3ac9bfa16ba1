#pragma once

// What the shell needs to know of the page's look before and while the page
// runs: the theme it will draw in (for the window's start colour) and the
// language of the texts the shell shows itself, both from the settings the
// page keeps (`app_theme`, `app_locale`).

#include <string_view>

#include "core/call.h"
#include "platform/folders.h"
#include "platform/shell.h"

namespace tesmora::app {

// From the two settings' values as stored (empty when absent): a theme or
// language the page does not draw in from the setting leaves the choice to
// the page's own copy, so the desktop's preference and English stand in.
platform::PageLook page_look(std::string_view app_theme, std::string_view app_locale);

// Read from the local database before start-up has opened it; the defaults
// when there is none yet.
platform::PageLook page_look_at_start(const platform::Folders& folders);

// `set_setting`, and for the two settings above the shell told the new look.
Result<core::Json> set_setting_and_page_look(core::Call& call);

}  // namespace tesmora::app
