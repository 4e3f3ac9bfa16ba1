#include "exporter/memory_zip.h"

#include <zip.h>

#include <memory>

#include "util/zip_entry.h"

namespace tesmora::exporter {
namespace {

struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

struct MemoryZipWriter::Impl {
  zip_source_t* buffer = nullptr;  // the growable output
  zip_t* archive = nullptr;
  // Entry bytes must stay alive until the archive is closed.
  std::vector<std::unique_ptr<std::string>> held;
  bool failed = false;
};

MemoryZipWriter::MemoryZipWriter(Compression compression) : impl_(new Impl), compression_(compression) {
  zip_error_t error;
  zip_error_init(&error);
  impl_->buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (impl_->buffer) {
    impl_->archive = zip_open_from_source(impl_->buffer, ZIP_TRUNCATE, &error);
    if (impl_->archive) {
      zip_source_keep(impl_->buffer);
    } else {
      zip_source_free(impl_->buffer);
      impl_->buffer = nullptr;
    }
  }
  zip_error_fini(&error);
}

MemoryZipWriter::~MemoryZipWriter() {
  if (impl_->archive) zip_discard(impl_->archive);
  if (impl_->buffer) zip_source_free(impl_->buffer);
  delete impl_;
}

Status MemoryZipWriter::add(std::string_view name, std::string_view bytes, std::optional<Compression> method) {
  return add_taking(name, std::string(bytes), method);
}

Status MemoryZipWriter::add_taking(std::string_view name, std::string&& bytes, std::optional<Compression> method) {
  if (!impl_->archive || impl_->failed) return err("zip start_file");
  auto& held = impl_->held.emplace_back(std::make_unique<std::string>(std::move(bytes)));
  return add_borrowed(name, *held, method);
}

Status MemoryZipWriter::add_borrowed(std::string_view name, std::string_view bytes, std::optional<Compression> method) {
  if (!impl_->archive || impl_->failed) return err("zip start_file");
  zip_source_t* source = zip_source_buffer(impl_->archive, bytes.data(), bytes.size(), 0);
  if (!source) return err("zip write");
  zip_int64_t index =
      zip_file_add(impl_->archive, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(source);
    return err("zip start_file");
  }
  const auto i = static_cast<zip_uint64_t>(index);
  const zip_int32_t zip_method = method.value_or(compression_) == Compression::Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  if (!set_zip_entry_method_and_time(impl_->archive, i, zip_method, 0)) return err("zip start_file");
  return {};
}

Result<std::string> MemoryZipWriter::finish() {
  std::string out;
  TRY(finish_into([&out](std::string_view piece) -> Status {
    out.append(piece);
    return {};
  }));
  return out;
}

Status MemoryZipWriter::finish_into(const std::function<Status(std::string_view)>& write) {
  if (!impl_->archive) return err("zip finish");
  // Closing writes everything into the kept buffer source.
  if (zip_close(impl_->archive) != 0) return err("zip finish");
  impl_->archive = nullptr;
  impl_->held.clear();
  zip_source_t* src = impl_->buffer;
  if (zip_source_open(src) != 0) return err("zip finish");
  Status status;
  std::string piece(std::size_t{4} << 20, '\0');
  for (;;) {
    const zip_int64_t got = zip_source_read(src, piece.data(), piece.size());
    if (got < 0) {
      status = err("zip finish");
      break;
    }
    if (got == 0) break;
    if (status = write(std::string_view(piece.data(), static_cast<std::size_t>(got))); !status) break;
  }
  zip_source_close(src);
  return status;
}

Result<ZipEntries> read_memory_zip(std::string_view bytes) {
  // libzip takes no bytes at all for an empty archive; a zip has at least its
  // 22-byte end record.
  if (bytes.size() < 22) return err("read docx zip");
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) {
    zip_error_fini(&error);
    return err("read docx zip");
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(src, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(src);
    return err("read docx zip");
  }
  ZipEntries entries;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t k = 0; k < count; ++k) {
    const auto i = static_cast<zip_uint64_t>(k);
    zip_stat_t st;
    zip_stat_init(&st);
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    if (!name || zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      return err("zip entry");
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), i, 0));
    if (!file) return err("zip entry");
    std::string content(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_fread(file.get(), content.data(), content.size());
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return err("read zip entry");
    entries.insert_or_assign(name, std::move(content));
  }
  return entries;
}

}  // namespace tesmora::exporter
