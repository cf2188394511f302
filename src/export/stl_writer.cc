/*
 * Gathers each triangle as a 50-byte record in a buffer that drain() passes on, either to the
 * output or to a scratch file when the output cannot be changed afterwards. finish() drains the
 * last records and supplies the count: written into the existing header in the first case, in a
 * new header ahead of the copied records in the second. No add() may follow it.
 */
#include "export/stl_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/tool_error.h"
#include "export/scratch_file.h"

namespace glyphray {
namespace {

static_assert(std::endian::native == std::endian::little, "STL is little-endian");

constexpr std::size_t kHeader = 80;
constexpr std::size_t kDrainAt = 1 << 20;

void putFloat(std::string& out, double value) {
  const float f = static_cast<float>(value);
  char bytes[4];
  std::memcpy(bytes, &f, 4);
  out.append(bytes, 4);
}

}  // namespace

namespace {

// 80 bytes of title filled up with zeros, then the count: 84 bytes. The title must not start with
// "solid", which marks the text form of STL.
std::string headerOf(std::uint32_t count) {
  std::string header(kHeader + 4, '\0');
  const char title[] = "binary STL made by glyphscene, millimetres";
  std::memcpy(header.data(), title, sizeof title - 1);
  std::memcpy(header.data() + kHeader, &count, 4);
  return header;
}

}  // namespace

StlWriter::StlWriter(ReplacingFile& file) : file_(file) {
  // A device or a pipe cannot have the count put back into its header: the
  // triangles wait in a scratch file until the count is known.
  if (file_.writesDirectly()) {
    scratch_ = ScratchFile::inTemporaryFolder(file_.path());
  } else {
    file_.write(headerOf(0));
  }
  // The record that crosses the limit is 50 bytes, so it fits the extra 64.
  buffer_.reserve(kDrainAt + 64);
}

void StlWriter::add(Part, const MeshPiece& piece) {
  for (const auto& t : piece.triangles) {
    const Point3& a = piece.vertices[t[0]];
    const Point3& b = piece.vertices[t[1]];
    const Point3& c = piece.vertices[t[2]];
    const Point3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Point3 v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The cross product points to the side from which a, b, c run counter-clockwise: (0,0,0),
    // (1,0,0), (0,1,0) give (0,0,1).
    Point3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area gets a zero normal instead of a division by zero.
    for (double x : n) putFloat(buffer_, length > 0 ? x / length : 0);
    for (const Point3* p : {&a, &b, &c}) {
      for (double x : *p) putFloat(buffer_, x);
    }
    buffer_.append(2, '\0');
    ++triangles_;
    if (buffer_.size() >= kDrainAt) drain();
  }
}

void StlWriter::drain() {
  if (scratch_) {
    scratch_->append(buffer_);
  } else {
    file_.write(buffer_);
  }
  buffer_.clear();
}

void StlWriter::finish() {
  // Checked before the casts to 32 bits below, which would cut the count.
  if (triangles_ > 0xFFFFFFFFu) {
    throw ToolError(file_.path() + ": more triangles than binary STL can count");
  }
  drain();
  if (scratch_) {
    file_.write(headerOf(static_cast<std::uint32_t>(triangles_)));
    scratch_->copyTo(file_);
    return;
  }
  file_.flush();
  // The count goes into the header already written, through a descriptor
  // of our own: the ReplacingFile only appends.
  const std::string& path = file_.temporaryPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError(describeFileError(file_.path(), errno));
  const auto count = static_cast<std::uint32_t>(triangles_);
  char bytes[4];
  std::memcpy(bytes, &count, 4);
  const ssize_t written = ::pwrite(fd, bytes, 4, static_cast<off_t>(kHeader));
  // Kept before close() can change errno; a short write sets no errno and counts as EIO.
  const int error = written == 4 ? 0 : written < 0 ? errno : EIO;
  if (::close(fd) != 0 && error == 0) throw ToolError(describeFileError(file_.path(), errno));
  if (error != 0) throw ToolError(describeFileError(file_.path(), error));
}

}  // namespace glyphray
