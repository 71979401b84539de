#include "native/util/file_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "native/util/regular_file.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileIdentity.h"
#include "platform/foundation/FileReplacement.h"

namespace {

using dobrelant::foundation::FileDescriptor;

constexpr const char* kProbePrefix = "_i_m_a_g_e_h_l_p";
constexpr const char* kProbeExtension = ".tst";
constexpr size_t kPathBuffer = 1024;
constexpr size_t kLongestProbedFolder = 1001;
constexpr size_t kLongestClearedFolder = 1022;
constexpr size_t kCopyChunk = 32768;

class DirectoryStream {
 public:
  explicit DirectoryStream(const char* path) : dir_(opendir(path)) {}
  ~DirectoryStream() {
    if (dir_ != nullptr) closedir(dir_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Builds that share a working folder probe it at the same time; each probe needs a name no other
// thread or process uses, or one build's removal deletes another's probe.
std::string uniqueProbePath(const char* folder) {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  char unique[64];
  snprintf(unique, sizeof unique, ".%d-%x-%u", static_cast<int>(getpid()), salt, counter++);
  return std::string(folder) + "/" + kProbePrefix + unique + kProbeExtension;
}

bool isDotEntry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

// A write may take fewer bytes than it was given (a signal, a pipe); the rest follows it.
bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Whether everything up to the source's end reached the destination. Memory that is short is a
// failed copy, as any other, never an exception through the C interface.
bool copyAll(int from, int to) {
  const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyChunk]);
  if (!buffer) return false;
  for (;;) {
    const ssize_t n = ::read(from, buffer.get(), kCopyChunk);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || !writeAll(to, buffer.get(), static_cast<size_t>(n))) return false;
  }
}

// The old file keeps its contents until the copy is whole: a full disk or a failed read must not
// leave it emptied or cut short. A destination that is not a regular file (a FIFO, whose open would
// wait for a reader) is refused.
int copyReplacing(int from, const char* destination) {
  dobrelant::foundation::ReplacementFile copy(destination);
  if (copy.openError() || !copyAll(from, copy.fd())) return 0;
  return copy.commit() ? 0 : 1;
}

}  // namespace

extern "C" {

FILE* file_open(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return fopen(path, mode);
}

int file_close(FILE* stream) { return stream == nullptr ? 0 : fclose(stream); }

long file_read_into_buffer(FILE* stream, void* buffer, size_t length) {
  const size_t n = fread(buffer, 1, length, stream);
  if (n == 0 && length > 0) return feof(stream) ? 0 : -1;
  return static_cast<long>(n);
}

long file_write_from_buffer(FILE* stream, const void* data, size_t length) {
  return fwrite(data, 1, length, stream) == length ? static_cast<long>(length) : -1;
}

long long file_copy_data(FILE* source, FILE* destination) {
  char buffer[4096];
  long long copied = 0;
  for (;;) {
    const long n = file_read_into_buffer(source, buffer, sizeof buffer);
    if (n == 0) return copied;
    if (n < 0) return -1;
    if (file_write_from_buffer(destination, buffer, static_cast<size_t>(n)) < 0) return -1;
    copied += n;
  }
}

int file_seek(FILE* stream, long offset, int whence) { return fseek(stream, offset, whence); }

long file_tell_position(FILE* stream) { return ftell(stream); }

int is_valid_directory(const char* path) {
  struct stat info;
  return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

int directory_can_rwd(const char* folder) {
  if (folder == nullptr || strlen(folder) > kLongestProbedFolder) return 0;
  const std::string probe = uniqueProbePath(folder);

  // O_EXCL: the probe is a new file of this call alone, never another build's probe and never a
  // planted link or file (O_EXCL does not follow links).
  FileDescriptor writer(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!writer.valid()) return 0;
  if (!writeAll(writer.get(), probe.data(), probe.size())) {
    writer.close();
    unlink(probe.c_str());
    return 0;
  }
  const bool synced = fsync(writer.get()) == 0;
  if (!writer.close() || !synced) {
    unlink(probe.c_str());
    return 0;
  }

  FileDescriptor reader(::open(probe.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  const bool removed = unlink(probe.c_str()) == 0;
  if (!reader.valid() || !removed) return 0;
  std::string back(probe.size() + 1, '\0');
  size_t total = 0;
  while (total < back.size()) {
    const ssize_t n = ::read(reader.get(), back.data() + total, back.size() - total);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return total == probe.size() && back.compare(0, total, probe) == 0 ? 1 : 0;
}

int directory_is_empty(const char* folder) {
  if (folder == nullptr) return 0;
  DirectoryStream dir(folder);
  if (dir.get() == nullptr) return 0;
  while (const dirent* entry = readdir(dir.get())) {
    if (!isDotEntry(entry->d_name)) return 0;
  }
  return 1;
}

int rename_folder(const char* old_path, const char* new_path) {
  if (old_path == nullptr || new_path == nullptr) return 0;
  return rename(old_path, new_path) == 0 ? 1 : 0;
}

int create_directory(const char* path) {
  if (path == nullptr) return 0;
  return mkdir(path, 0777) == 0 ? 1 : 0;
}

int rename_file(const char* old_path, const char* new_path) {
  if (old_path == nullptr || new_path == nullptr) return 0;
  return rename(old_path, new_path) == 0 ? 1 : 0;
}

char* join_pathname(const char* first, const char* second, char separator) {
  if (first == nullptr || second == nullptr) return nullptr;
  const size_t expected = strlen(first) + 1 + strlen(second);
  auto* joined = static_cast<char*>(malloc(expected + 1));
  if (joined == nullptr) return nullptr;
  const int length = snprintf(joined, expected + 1, "%s%c%s", first, separator, second);
  if (length < 0 || static_cast<size_t>(length) != expected) {
    free(joined);
    return nullptr;
  }
  return joined;
}

char* join_pathname_two(const char* first, const char* second, const char* third, char separator) {
  if (first == nullptr || second == nullptr || third == nullptr) return nullptr;
  const size_t expected = strlen(first) + 1 + strlen(second) + 1 + strlen(third);
  auto* joined = static_cast<char*>(malloc(expected + 1));
  if (joined == nullptr) return nullptr;
  const int length =
      snprintf(joined, expected + 1, "%s%c%s%c%s", first, separator, second, separator, third);
  if (length < 0 || static_cast<size_t>(length) != expected) {
    free(joined);
    return nullptr;
  }
  return joined;
}

int copy_file(const char* source, const char* destination, int overwrite) {
  if (source == nullptr || destination == nullptr) return 0;
  // Only a regular file is copied: a folder would read as nothing and leave an empty copy behind,
  // and a FIFO would hold the caller until some other process wrote to it.
  FileDescriptor in(dobrelant::native::openRegularFile(source));
  if (!in.valid()) return 0;
  const auto original = dobrelant::foundation::fileIdentity(in.get());
  // A file copied onto itself (by another name, or through a hard or symbolic link) is refused.
  if (!original || dobrelant::foundation::fileIdentity(destination) == original) return 0;
  if (overwrite) return copyReplacing(in.get(), destination);
  // O_EXCL never opens an existing entry, so a FIFO there cannot make the open wait either.
  FileDescriptor out(::open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out.valid()) return 0;
  // A failed close of the copy can mean its last blocks never reached the disk.
  return copyAll(in.get(), out.get()) && out.close() ? 1 : 0;
}

int delete_file(const char* path) { return path != nullptr && unlink(path) == 0 ? 1 : 0; }

long long get_disk_file_size(const char* path) {
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

int remove_files_in_directory(const char* folder) {
  if (folder == nullptr || strlen(folder) >= kLongestClearedFolder) return 0;
  DirectoryStream dir(folder);
  if (dir.get() == nullptr) return -1;
  char path[kPathBuffer];
  while (const dirent* entry = readdir(dir.get())) {
    if (isDotEntry(entry->d_name)) continue;
    const int length = snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    if (length < 0 || static_cast<size_t>(length) > kLongestClearedFolder) return 0;
    if (!delete_file(path)) return 0;
  }
  return 1;
}

int remove_directory(const char* folder) { return folder != nullptr && rmdir(folder) == 0 ? 1 : 0; }

char* get_filename_from_pathname(const char* path) {
  if (path == nullptr) return nullptr;
  char* copy = strdup(path);
  if (copy == nullptr) return nullptr;
  char* name = strdup(basename(copy));
  free(copy);
  return name;
}

}  // extern "C"
