#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of code that fetches: each
// connection is served on its own thread by the test's handler, then closed.
// Every request is kept for the test to inspect.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tesmora::test {

struct HttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (case-insensitive).
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The Content-Length sent, when not the body's own (a body cut short).
  std::optional<std::size_t> declared_length;
  // Called after the first half of the body is sent; the rest follows when
  // it returns (a download the test watches midway).
  std::function<void()> midway;
};

// A self-signed certificate for 127.0.0.1 and localhost, made when the test
// runs, and the PEM file that lets a client trust it.
class TlsIdentity {
 public:
  explicit TlsIdentity(const std::string& pem_path);
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;
  const std::string& pem_path() const { return pem_path_; }
  void* ssl_context() const { return context_; }

 private:
  std::string pem_path_;
  void* context_ = nullptr;  // SSL_CTX
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // With a TLS identity the server speaks https.
  explicit LoopbackHttpServer(Handler handler, std::shared_ptr<TlsIdentity> tls = nullptr);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>" ("https://" with TLS)
  std::string url(std::string_view path) const;
  std::vector<HttpRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd);

  Handler handler_;
  std::shared_ptr<TlsIdentity> tls_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::vector<HttpRequest> requests_;
};

}  // namespace tesmora::test
