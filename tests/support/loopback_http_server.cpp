/*
 * Serves scripted HTTP/1.1 answers over plain TCP or TLS on a loopback port. The constructor
 * listens before it starts the accept thread, so a client may connect as soon as the object
 * exists. That thread gives each connection a thread of its own, which reads one request head,
 * records it, calls the handler and writes the answer. One mutex guards both the recorded requests
 * and the list of connection threads. The destructor ends the accept thread first and then joins
 * the others. For https, a shared TlsIdentity supplies the server context and writes its
 * certificate out for clients.
 */
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include "util/text.h"

namespace tesmora::test {
namespace {

// One connection, plain or TLS.
struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;

  // Zero or less means that the peer closed or the read failed, for recv and SSL_read alike, so
  // callers need one test for both.
  ssize_t receive(char* buf, size_t size) {
    if (!ssl) return ::recv(fd, buf, size, 0);
    return SSL_read(ssl, buf, static_cast<int>(size));
  }
  bool send_all(std::string_view data) {
    size_t sent = 0;
    while (sent < data.size()) {
      // Either call may take only part of the data, so the loop goes on from `sent`. On the plain
      // socket MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising
      // SIGPIPE.
      ssize_t n = ssl ? SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent))
                      : ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
};

std::optional<HttpRequest> read_request(Connection& conn) {
  std::string head;
  char buf[4096];
  // The whole head is searched after each read, because the blank line that ends it may be split
  // between two reads.
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = conn.receive(buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    head.append(buf, static_cast<size_t>(n));
  }
  HttpRequest request;
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t sp1 = first.find(' ');
  size_t sp2 = first.find(' ', sp1 + 1);
  request.method = first.substr(0, sp1);
  // In "GET /a HTTP/1.1" the spaces stand at 3 and 6, so the target is the 6 - 3 - 1 = 2
  // characters from index 4.
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = line_end + 2;
  while (true) {
    size_t end = head.find("\r\n", pos);
    if (end == pos || end == std::string::npos) break;
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      // For an empty or all-blank value the search gives npos, and the erase then clears the
      // string.
      value.erase(0, value.find_first_not_of(' '));
      request.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = end + 2;
  }
  return request;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

}  // namespace

TlsIdentity::TlsIdentity(const std::string& pem_path) : pem_path_(pem_path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  check(key != nullptr, "no key");
  X509* cert = X509_new();
  // Version numbers count from zero here: 2 means X.509 v3, which the extensions below need.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts an hour in the past, so a small clock difference does not make the certificate
  // "not yet valid".
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "no extension");
    // The certificate takes a copy of the extension, so this one is freed right after.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes after every field is set, since the signature covers them all.
  check(X509_sign(cert, key, EVP_sha256()) > 0, "not signed");
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // `data` points into the BIO's own memory, so the file must be written before the BIO is freed.
  long size = BIO_get_mem_data(bio, &data);
  std::ofstream(pem_path_, std::ios::binary).write(data, size);
  BIO_free(bio);

  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  check(context != nullptr, "no context");
  // The context takes its own references to both objects, which is why the local ones can be
  // released below.
  check(SSL_CTX_use_certificate(context, cert) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1, "not usable");
  X509_free(cert);
  EVP_PKEY_free(key);
  context_ = context;
}

TlsIdentity::~TlsIdentity() { SSL_CTX_free(static_cast<SSL_CTX*>(context_)); }

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (to_lower_ascii(key) == to_lower_ascii(name)) return value;
  }
  return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, std::shared_ptr<TlsIdentity> tls)
    : handler_(std::move(handler)), tls_(std::move(tls)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers can run side by side; getsockname reads
  // the choice back.
  addr.sin_port = 0;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("loopback server: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Set before the shutdown that wakes the blocked accept4, so the loop takes the failure as its
  // end and does not retry.
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  acceptor_.join();
  std::vector<std::thread> connections;
  {
    // The threads are moved out under the lock but joined without it: a connection thread takes
    // the same mutex to record its request, and joining it under the lock could deadlock. The
    // accept thread has ended, so none can be added.
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& t : connections) t.join();
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return fmt::format("{}://127.0.0.1:{}{}", tls_ ? "https" : "http", port_, path);
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::accept_loop() {
  while (!stopping_) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) return;
      continue;
    }
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void LoopbackHttpServer::serve(int fd) {
  Connection conn{fd};
  if (tls_) {
    conn.ssl = SSL_new(static_cast<SSL_CTX*>(tls_->ssl_context()));
    SSL_set_fd(conn.ssl, fd);
    if (SSL_accept(conn.ssl) != 1) {
      SSL_free(conn.ssl);
      ::close(fd);
      return;
    }
  }
  if (auto request = read_request(conn)) {
    {
      // Recorded before the handler runs, so a client that has its answer also finds its request
      // in requests(). The lock ends here, and a slow handler holds up no other connection.
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
    }
    HttpResponse response = handler_(*request);
    std::string out = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", response.status, response.reason);
    for (const auto& [key, value] : response.headers) out += fmt::format("{}: {}\r\n", key, value);
    // 1xx, 204 and 304 carry no body and no length.
    const bool bodyless = response.status == 204 || response.status == 304 || response.status < 200;
    if (!bodyless)
      out += fmt::format("Content-Length: {}\r\n", response.declared_length.value_or(response.body.size()));
    out += "\r\n";
    if (bodyless) {
      conn.send_all(out);
    } else if (!response.midway) {
      conn.send_all(out + response.body);
    } else {
      // A 5-byte body gives half = 2: two bytes go out with the head, the callback runs, then the
      // other three follow. If the first part cannot be sent, the callback is skipped.
      const size_t half = response.body.size() / 2;
      if (conn.send_all(out + response.body.substr(0, half))) {
        response.midway();
        conn.send_all(std::string_view(response.body).substr(half));
      }
    }
  }
  if (conn.ssl) {
    // Sends the TLS closing alert, so it must come before the socket is shut down.
    SSL_shutdown(conn.ssl);
    SSL_free(conn.ssl);
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace tesmora::test
