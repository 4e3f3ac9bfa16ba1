#include "platform/linux/scheme_handlers.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/asset_scheme.h"
#include "platform/content_type.h"
#include "platform/linux/gtk_shell.h"
#include "platform/page_scheme.h"

namespace tesmora::platform::linux_backend {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type, const Headers& headers,
            GInputStream* body, gint64 length) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(fields, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, fields);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_with_bytes(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                       const Headers& headers, std::string body) {
  auto* bytes = new std::string(std::move(body));
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  finish(request, status, content_type, headers, stream, static_cast<gint64>(g_bytes_get_size(data)));
  g_object_unref(stream);
  g_bytes_unref(data);
}

void page_request_cb(WebKitURISchemeRequest* request, gpointer shell) {
  const auto& files = static_cast<GtkShell*>(shell)->config().page_files;
  auto response = platform::serve_page_request(webkit_uri_scheme_request_get_uri(request), files);
  finish_with_bytes(request, response.status, response.content_type, response.headers, std::move(response.body));
}

// The first bytes of a file, for telling its type.
std::string file_head(const std::string& path) {
  std::string head(16, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t got = ::read(fd, head.data(), head.size());
  ::close(fd);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

void asset_request_cb(WebKitURISchemeRequest* request, gpointer shell) {
  // Screenshots are replaced in place (masking): the web view must read the
  // file each time, never a copy it kept.
  const Headers headers{{"Access-Control-Allow-Origin", std::string(platform::kPageOrigin)},
                        {"Cache-Control", "no-store"}};
  auto lookup = platform::resolve_asset_request(webkit_uri_scheme_request_get_uri(request),
                                                static_cast<GtkShell*>(shell)->asset_roots().get());
  if (lookup.status != 200) {
    finish_with_bytes(request, lookup.status, "text/plain", headers, lookup.status == 403 ? "Forbidden" : "Not found");
    return;
  }
  std::string path = lookup.file.string();
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInputStream* stream = g_file_read(file, nullptr, nullptr);
  GFileInfo* info =
      stream ? g_file_input_stream_query_info(stream, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr) : nullptr;
  if (!stream || !info) {
    finish_with_bytes(request, 404, "text/plain", headers, "Not found");
  } else {
    // WebKit reads the file in the background; only the opening happens here.
    finish(request, 200, platform::asset_content_type(path, file_head(path)), headers, G_INPUT_STREAM(stream),
           g_file_info_get_size(info));
  }
  if (info) g_object_unref(info);
  if (stream) g_object_unref(stream);
  g_object_unref(file);
}

}  // namespace

void register_schemes(WebKitWebContext* context, GtkShell& shell) {
  std::string page(platform::kPageScheme), asset(platform::kAssetScheme);
  webkit_web_context_register_uri_scheme(context, page.c_str(), page_request_cb, &shell, nullptr);
  webkit_web_context_register_uri_scheme(context, asset.c_str(), asset_request_cb, &shell, nullptr);
}

}  // namespace tesmora::platform::linux_backend
