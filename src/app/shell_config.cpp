#include "app/shell_config.h"

#include "app/command_table.h"
#include "app/page_permissions.h"
#include "platform/page_files.h"

namespace tesmora::app {

platform::PagePolicy page_policy() {
  platform::PagePolicy policy;
  policy.authorize_call = [](std::string_view command, std::string_view window_label, bool own_page) {
    return authorize_service_call(page_permissions(), command, window_label, own_page);
  };
  // Service operations of the core's own table (the updater's, which take
  // minutes and need the settings) run on its workers; the shell serves the rest.
  policy.shell_serves = [](std::string_view command) {
    return is_service_operation(command) && !find_command(service_operation_table(), command);
  };
  policy.check_link = [](std::string_view url, const std::optional<std::string>& with) {
    return check_opener_url(page_permissions(), url, with);
  };
  return policy;
}

platform::AppConfig build_app_context() {
  platform::AppConfig config;
  config.product_name = "Tesmora";
  config.identifier = "com.tesmora.desktop";
  config.version = TESMORA_VERSION;

  platform::WindowConfig main;
  main.label = "main";
  main.title = "Tesmora";
  main.url = "index.html";
  main.width = 1145;
  main.height = 800;
  main.maximized = true;
  config.windows.push_back(main);
  config.page_files = platform::page_files();
  config.policy = page_policy();
  return config;
}

}  // namespace tesmora::app
