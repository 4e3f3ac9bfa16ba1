#include "app/shell_config.h"

#include "app/page_files.h"

namespace tesmora::app {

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
  config.page_files = page_files();
  return config;
}

}  // namespace tesmora::app
