#include "exporter/memory_zip.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "util/posix_io.h"
#include "util/zip_entry.h"

namespace tesmora::exporter {
namespace {

// Discarding is enough for an archive opened read-only, as it has no changes to write.
struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The archive's output in a file. Positioned writes: libzip goes back to
// each local header once it knows the entry's checksum. Read, it is an
// empty file, so the archive starts empty.
struct FileOutput {
  // Borrowed: nothing here closes it, so it must stay open until the writer is done with it.
  int fd = -1;
  uint64_t at = 0;
  // The furthest byte written, kept apart from the write position because libzip seeks back. With
  // 100 bytes written, a seek to 0 and a write of 30 leave the position at 30 and this at 100.
  uint64_t end = 0;
  zip_error_t error;
  std::optional<std::string> write_failure;  // the file system's text
};

// The callback libzip drives for the output. Failures go into the state's error, which libzip then
// fetches with ZIP_SOURCE_ERROR.
zip_int64_t file_output(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& out = *static_cast<FileOutput*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = 0;
      st->valid = ZIP_STAT_SIZE;
      return sizeof(*st);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE: return 0;  // the writer owns the state and the file
    // Offset and length are both 0 because the readable side is empty, so only position 0 is
    // accepted.
    case ZIP_SOURCE_SEEK: return zip_source_seek_compute_offset(0, 0, data, len, &out.error) < 0 ? -1 : 0;
    case ZIP_SOURCE_WRITE: {
      if (auto written = pwrite_all(out.fd, std::string_view(static_cast<const char*>(data), len), out.at); !written) {
        // A libzip error holds only codes, so the text is put aside here for finish to return.
        out.write_failure = written.error();
        zip_error_set(&out.error, ZIP_ER_WRITE, 0);
        return -1;
      }
      out.at += len;
      out.end = std::max(out.end, out.at);
      return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      // The new position is worked out from the current one or from the end, and one outside the
      // written range is refused.
      const zip_int64_t to = zip_source_seek_compute_offset(out.at, out.end, data, len, &out.error);
      if (to < 0) return -1;
      out.at = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(out.at);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&out.error, data, len);
    default: zip_error_set(&out.error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

// An entry's data read from a piece of an open file, as a buffer source
// gives its own: stored, of known size.
struct PieceInput {
  int fd = -1;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t at = 0;
  zip_error_t error;
};

// The callback for an entry's input. Its state is allocated by add_file_piece and belongs to the
// libzip source from then on.
zip_int64_t piece_input(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& in = *static_cast<PieceInput*>(state);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    case ZIP_SOURCE_OPEN: in.at = 0; return 0;
    case ZIP_SOURCE_READ: {
      // The position never passes the size, as seeks are checked against it, so the subtraction
      // cannot wrap. With size 10 and position 8, a request for 4096 bytes reads 2; at the end it
      // reads 0, which libzip takes as end of data.
      const uint64_t n = std::min<uint64_t>(len, in.size - in.at);
      if (!pread_exact(in.fd, static_cast<char*>(data), n, in.offset + in.at)) {
        zip_error_set(&in.error, ZIP_ER_READ, 0);
        return -1;
      }
      in.at += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      // Both sizes are the same because the piece is described as uncompressed; libzip still
      // deflates it if the entry asks for that.
      st->size = st->comp_size = in.size;
      st->comp_method = ZIP_CM_STORE;
      st->encryption_method = ZIP_EM_NONE;
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(*st);
    }
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to = zip_source_seek_compute_offset(in.at, in.size, data, len, &in.error);
      if (to < 0) return -1;
      in.at = static_cast<uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(in.at);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&in.error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&in.error);
      // The last call libzip makes for this source, so the state must not be touched afterwards.
      delete &in;
      return 0;
    default: zip_error_set(&in.error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

struct ZipWriter::Impl {
  zip_source_t* buffer = nullptr;    // the growable output, in memory
  std::unique_ptr<FileOutput> file;  // or the file
  zip_t* archive = nullptr;
  // Entry bytes must stay alive until the archive is closed.
  std::vector<std::unique_ptr<std::string>> held;

  // Opens the archive, empty, on `output`, which it takes.
  void open_on(zip_source_t* output) {
    zip_error_t error;
    zip_error_init(&error);
    archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
    // libzip takes the source only when the open succeeds; on failure it is still ours to release.
    if (!archive) zip_source_free(output);
    zip_error_fini(&error);
  }
};

ZipWriter::ZipWriter(Impl* impl, Compression compression) : impl_(impl), compression_(compression) {}

// The archive goes first: discarding it releases its sources, which may still call back into the
// file state or refer to the held bytes. An unfinished archive is dropped without being completed.
ZipWriter::~ZipWriter() {
  if (impl_->archive) zip_discard(impl_->archive);
  if (impl_->buffer) zip_source_free(impl_->buffer);
  if (impl_->file) zip_error_fini(&impl_->file->error);
  delete impl_;
}

MemoryZipWriter::MemoryZipWriter(Compression compression) : ZipWriter(new Impl, compression) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!buffer) return;
  // Kept past the archive's close, to be read back.
  zip_source_keep(buffer);
  impl_->open_on(buffer);
  if (impl_->archive) {
    impl_->buffer = buffer;
  } else {
    // The failed open has already released one reference, so this releases the kept one.
    zip_source_free(buffer);
  }
}

FileZipWriter::FileZipWriter(int fd, Compression compression) : ZipWriter(new Impl, compression) {
  impl_->file = std::make_unique<FileOutput>();
  impl_->file->fd = fd;
  zip_error_init(&impl_->file->error);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* output = zip_source_function_create(&file_output, impl_->file.get(), &error);
  zip_error_fini(&error);
  // If either step fails the archive stays null, and the failure shows at the first add or finish.
  if (output) impl_->open_on(output);
}

Status ZipWriter::add(std::string_view name, std::string_view bytes, std::optional<Compression> method) {
  return add_taking(name, std::string(bytes), method);
}

Status ZipWriter::add_taking(std::string_view name, std::string&& bytes, std::optional<Compression> method) {
  if (!impl_->archive) return err("zip start_file");
  // Each string has its own allocation because a short string keeps its characters inside the
  // object; were the strings stored directly in the vector, its growth would move bytes libzip
  // points to.
  auto& held = impl_->held.emplace_back(std::make_unique<std::string>(std::move(bytes)));
  return add_borrowed(name, *held, method);
}

Status ZipWriter::add_borrowed(std::string_view name, std::string_view bytes, std::optional<Compression> method) {
  if (!impl_->archive) return err("zip start_file");
  // The final 0 tells libzip not to free the bytes.
  zip_source_t* source = zip_source_buffer(impl_->archive, bytes.data(), bytes.size(), 0);
  if (!source) return err("zip write");
  return add_source(name, source, method);
}

Status ZipWriter::add_file_piece(std::string_view name, int fd, FilePiece piece_of_file,
                                 std::optional<Compression> method) {
  if (!impl_->archive) return err("zip start_file");
  auto* piece =
      new PieceInput{.fd = fd, .offset = piece_of_file.offset, .size = piece_of_file.size, .at = 0, .error = {}};
  zip_error_init(&piece->error);
  zip_source_t* source = zip_source_function(impl_->archive, &piece_input, piece);
  if (!source) {
    // No source was made, so ZIP_SOURCE_FREE will never come and the state is released by hand.
    zip_error_fini(&piece->error);
    delete piece;
    return err("zip write");
  }
  return add_source(name, source, method);
}

Status ZipWriter::add_source(std::string_view name, zip_source_t* source, std::optional<Compression> method) {
  zip_int64_t index =
      zip_file_add(impl_->archive, std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // Only a failed add leaves the source with us. Once it succeeds the archive owns it, so the
    // later error return must not free it.
    zip_source_free(source);
    return err("zip start_file");
  }
  const auto i = static_cast<zip_uint64_t>(index);
  const zip_int32_t zip_method = method.value_or(compression_) == Compression::Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
  if (!set_zip_entry_method_and_time(impl_->archive, i, zip_method, 0)) return err("zip start_file");
  return {};
}

Result<std::string> MemoryZipWriter::finish() {
  if (!impl_->archive) return err("zip finish");
  // Closing writes everything into the kept buffer source.
  if (zip_close(impl_->archive) != 0) return err("zip finish");
  impl_->archive = nullptr;
  // The entries are written by now, so their bytes can go before the archive is copied out.
  impl_->held.clear();
  zip_source_t* src = impl_->buffer;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(src, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(src) != 0) {
    return err("zip finish");
  }
  std::string out(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t got = zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return err("zip finish");
  return out;
}

Status FileZipWriter::finish() {
  if (!impl_->archive) return err("zip finish");
  if (zip_close(impl_->archive) != 0) {
    // The file system's own text comes before the general error, which covers failures such as an
    // unreadable input piece.
    if (impl_->file->write_failure) return err(*impl_->file->write_failure);
    return err("zip finish");
  }
  impl_->archive = nullptr;
  impl_->held.clear();
  return {};
}

bool FileZipWriter::file_failed() const { return impl_->file && impl_->file->write_failure.has_value(); }

Result<ZipEntries> read_memory_zip(std::string_view bytes) {
  // libzip takes no bytes at all for an empty archive; a zip has at least its
  // 22-byte end record.
  if (bytes.size() < 22) return err("read docx zip");
  zip_error_t error;
  zip_error_init(&error);
  // The bytes are not copied, so they must outlive the archive; both are used only within this
  // call.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!src) {
    zip_error_fini(&error);
    return err("read docx zip");
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(src, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    // As the open failed, the source was not taken over. After a successful open the archive
    // releases it.
    zip_source_free(src);
    return err("read docx zip");
  }
  ZipEntries entries;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t k = 0; k < count; ++k) {
    const auto i = static_cast<zip_uint64_t>(k);
    zip_stat_t st;
    zip_stat_init(&st);
    // The name is taken as stored, with no conversion of its encoding.
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    if (!name || zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      return err("zip entry");
    }
    // Closed at the end of each round, and so before the archive it belongs to.
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), i, 0));
    if (!file) return err("zip entry");
    std::string content(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_fread(file.get(), content.data(), content.size());
    // A short read counts as a failure; one bad entry fails the whole call, and no partial map is
    // returned.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return err("read zip entry");
    entries.insert_or_assign(name, std::move(content));
  }
  return entries;
}

}  // namespace tesmora::exporter
