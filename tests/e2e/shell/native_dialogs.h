#pragma once

// The user's hand on the program's native file dialogs under Xvfb, and a
// session whose dialogs take typed keys at once.

#include <memory>
#include <string>

#include "e2e/shell/desktop_session.h"
#include "e2e/shell/page_driver.h"

namespace tesmora::e2e {

// A session whose GTK draws no animations: the file dialogs' location field
// then takes the keys typed the moment it appears.
std::shared_ptr<DesktopSession> still_session();

// Finds the native dialog by its title, gives it the keyboard and types
// `path`: from its "/" into the location field (`location_field`), or in
// front of the suggested name of a save dialog; then confirms. Test
// failures when the dialog never shows or never closes.
void answer_dialog(PageDriver& page, const std::string& title, const std::string& path, bool location_field);

}  // namespace tesmora::e2e
