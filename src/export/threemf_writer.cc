/*
 * Writes the model as a 3MF package. add() checks each piece and turns it into vertex and triangle
 * XML in two scratch files per part; finish() lines those up with the XML around them in a
 * ModelSource and lets libzip compress it into the output's temporary through an ArchiveSink.
 * libzip reads the one and writes the other during zip_close(), so both must live until then. What
 * goes wrong in a callback is kept in its source object, from which finish() throws it. All pieces
 * must be added before finish().
 */
#include "export/threemf_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "base/tool_error.h"
#include "export/decimal_text.h"

namespace glyphray {
namespace {

// A 3MF package is a zip archive laid out by the Open Packaging
// Conventions, here with three entries:
//   [Content_Types].xml  the media type of the other entries, by extension;
//   _rels/.rels          the package's relationships: the one to its model;
//   3D/3dmodel.model     the model, in millimetres: in <resources> one
//                        <basematerials> group with a <base> colour per
//                        part, then an <object> per part with its <mesh>:
//                        <vertices> (x, y, z) and <triangles> (v1, v2, v3,
//                        0-based indices into the object's own vertices,
//                        counter-clockwise seen from outside); the object's
//                        pid and pindex name its colour. Then <build>, an
//                        <item> per object.
// Indices and ids are XML integers below 2^31.
constexpr char kContentTypesName[] = "[Content_Types].xml";
constexpr std::string_view kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    " <Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    " <Default Extension=\"model\" "
    "ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";
constexpr char kRelationshipsName[] = "_rels/.rels";
constexpr std::string_view kRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    " <Relationship Id=\"rel0\" Target=\"/3D/3dmodel.model\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";
constexpr char kModelName[] = "3D/3dmodel.model";
constexpr std::string_view kModelStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<model unit=\"millimeter\" xml:lang=\"en-US\" "
    "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
    " <resources>\n";
// The highest index, so an object can have one vertex more than this.
constexpr std::uint64_t kMaxIndex = 2147483647;
constexpr zip_uint32_t kDeflateLevel = 6;
// Resources in a 3MF model share one set of ids: the colour group takes 1, so the objects count
// from 2.
constexpr std::string_view kMaterialsId = "1";
constexpr std::size_t kFirstObjectId = 2;

// Both arrays and objects_ go by the same index: add() finds an object by the value of its Part,
// finish() by the position here. The order must therefore be that of Part's values.
constexpr std::array<Part, 2> kParts = {Part::kText, Part::kPlate};
constexpr std::array<const char*, 2> kPartNames = {"Text", "Plate"};

void appendInteger(std::string& out, std::uint64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// How a callback source records a failure for libzip, which asks for it
// (ZIP_SOURCE_ERROR) after a command returned -1, and for the caller of
// zip_close.
class CallbackSource {
 public:
  // libzip is given the object's address, so it can be neither copied nor moved.
  CallbackSource() { zip_error_init(&error_); }
  ~CallbackSource() { zip_error_fini(&error_); }
  CallbackSource(const CallbackSource&) = delete;
  CallbackSource& operator=(const CallbackSource&) = delete;

  // The exception a command caught, for the caller of zip_close to rethrow:
  // it must not cross libzip's C frames.
  std::exception_ptr failure;
  // The system error of the last failed command, 0 when none.
  int systemError = 0;

 protected:
  // Returns the -1 by which a callback tells libzip of a failure, so that a command can end with
  // `return fail(...)`.
  zip_int64_t fail(int zipError, int systemErrorNumber) {
    zip_error_set(&error_, zipError, systemErrorNumber);
    systemError = systemErrorNumber;
    return -1;
  }
  // Answers ZIP_SOURCE_ERROR: copies libzip's code and the system's into `data` and returns how
  // many bytes that took.
  zip_int64_t errorInto(void* data, zip_uint64_t length) {
    return zip_error_to_data(&error_, data, length);
  }

  zip_error_t error_;
};

// The model entry's bytes as libzip compresses them: text and scratch files
// in turn, so that the XML is never whole in memory.
class ModelSource : public CallbackSource {
 public:
  void addText(std::string text) { segments_.push_back({std::move(text), nullptr}); }
  // Only the address is kept: the ScratchFile must outlive the archive and take no more bytes, or
  // the size given by ZIP_SOURCE_STAT would no longer match.
  void addFile(ScratchFile& file) { segments_.push_back({{}, &file}); }

  // libzip takes a plain function and a pointer; `self` is the ModelSource that was registered
  // with it.
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<ModelSource*>(self)->command(data, length, cmd);
  }

 private:
  struct Segment {
    std::string text;
    ScratchFile* file;  // when not null, the segment's bytes instead of text
    std::uint64_t size() const { return file != nullptr ? file->size() : text.size(); }
  };

  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        // Opening goes back to the first byte, so the source can be read more than once.
        segment_ = 0;
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
      // Nothing to release: the object belongs to finish(), not to libzip.
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        // The size up front lets libzip leave out the Zip64 fields an entry
        // of unknown size would need.
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = 0;
        for (const Segment& segment : segments_) stat->size += segment.size();
        stat->valid |= ZIP_STAT_SIZE;
        // libzip expects the size of the filled structure as the sign of success.
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return errorInto(data, length);
      case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the list of arguments.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        return fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  zip_int64_t read(char* out, zip_uint64_t length) {
    try {
      zip_uint64_t done = 0;
      // Fills the request across segments: with segments of 10 and 30 bytes, a request for 16
      // takes 10 from the first and 6 from the second. Fewer bytes than asked for come only at the
      // end, and 0 tells libzip that there are no more.
      while (done < length && segment_ < segments_.size()) {
        Segment& segment = segments_[segment_];
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(length - done, segment.size() - offset_));
        if (segment.file != nullptr) {
          // `wanted` never goes past the file's size, so read() delivers all of it or throws, and
          // its result needs no check.
          segment.file->read(offset_, out + done, wanted);
        } else {
          std::memcpy(out + done, segment.text.data() + offset_, wanted);
        }
        done += wanted;
        offset_ += wanted;
        // An empty segment gets here with nothing copied and is stepped over, so the loop cannot
        // stall on it.
        if (offset_ == segment.size()) {
          ++segment_;
          offset_ = 0;
        }
      }
      return static_cast<zip_int64_t>(done);
    } catch (...) {
      failure = std::current_exception();
      return fail(ZIP_ER_READ, errno);
    }
  }

  std::vector<Segment> segments_;
  std::size_t segment_ = 0;
  std::uint64_t offset_ = 0;  // within segments_[segment_]
};

// The archive as libzip writes it, straight into the output's temporary
// through a descriptor of its own. libzip seeks back to complete each
// entry's header, which ReplacingFile::write cannot; this way the package
// is neither held in memory nor copied once more, and the temporary stays
// ReplacingFile's to rename or to remove.
class ArchiveSink : public CallbackSource {
 public:
  // Opens a file that must exist already, as there is no O_CREAT. Messages name `shownName`, the
  // output, rather than the temporary.
  ArchiveSink(const std::string& temporaryPath, const std::string& shownName)
      : fd_(::open(temporaryPath.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0) throw ToolError(describeFileError(shownName, errno));
  }
  ~ArchiveSink() { ::close(fd_); }

  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<ArchiveSink*>(self)->command(data, length, cmd);
  }

 private:
  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_SUPPORTS:
        // Seeking and the write commands are needed on top of reading, since libzip builds the
        // archive through this source.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT: {
        struct stat status = {};
        if (::fstat(fd_, &status) != 0) return fail(ZIP_ER_READ, errno);
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = static_cast<zip_uint64_t>(status.st_size);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_OPEN:
        readOffset_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // libzip keeps a reading and a writing position apart, so each has an offset of its own
        // and the descriptor's position is not used.
        ssize_t got = ::pread(fd_, data, length, static_cast<off_t>(readOffset_));
        if (got < 0) return fail(ZIP_ER_READ, errno);
        readOffset_ += static_cast<zip_uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_SEEK:
        return seek(readOffset_, end(), data, length);
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(readOffset_);
      case ZIP_SOURCE_BEGIN_WRITE:
        // Empties the file so that no earlier bytes can remain behind the new archive.
        if (::ftruncate(fd_, 0) != 0) return fail(ZIP_ER_WRITE, errno);
        writeOffset_ = 0;
        written_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        return write(static_cast<const char*>(data), length);
      case ZIP_SOURCE_SEEK_WRITE:
        return seek(writeOffset_, written_, data, length);
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(writeOffset_);
      case ZIP_SOURCE_REMOVE:
        // Only empties the file: its name is ReplacingFile's to remove.
        if (::ftruncate(fd_, 0) != 0) return fail(ZIP_ER_REMOVE, errno);
        return 0;
      // Nothing to do on commit, as the bytes are already in place. A rollback leaves them there;
      // zip_close() has then failed and finish() throws.
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_ERROR:
        return errorInto(data, length);
      default:
        return fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  zip_uint64_t end() const {
    struct stat status = {};
    return ::fstat(fd_, &status) == 0 ? static_cast<zip_uint64_t>(status.st_size) : 0;
  }

  // Moves `offset` as the request in `data` says, counted from the start, from `offset` or from
  // `size`: from 100, a step of -20 relative to the current position gives 80. On failure libzip's
  // helper has set error_ and `offset` stays as it was.
  zip_int64_t seek(zip_uint64_t& offset, zip_uint64_t size, void* data, zip_uint64_t length) {
    zip_int64_t to = zip_source_seek_compute_offset(offset, size, data, length, &error_);
    if (to < 0) return -1;
    offset = static_cast<zip_uint64_t>(to);
    return 0;
  }

  zip_int64_t write(const char* data, zip_uint64_t length) {
    zip_uint64_t done = 0;
    while (done < length) {
      // pwrite may take fewer bytes than offered, so the loop goes on from writeOffset_ + done;
      // writeOffset_ itself moves only when all are written.
      ssize_t put =
          ::pwrite(fd_, data + done, length - done, static_cast<off_t>(writeOffset_ + done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return fail(ZIP_ER_WRITE, errno);
      done += static_cast<zip_uint64_t>(put);
    }
    writeOffset_ += length;
    // Going back must not lower the end: after 1000 bytes, 12 written at offset 14 leave
    // writeOffset_ at 26 and written_ at 1000.
    written_ = std::max(written_, writeOffset_);
    return static_cast<zip_int64_t>(length);
  }

  int fd_;
  zip_uint64_t readOffset_ = 0;
  zip_uint64_t writeOffset_ = 0;
  zip_uint64_t written_ = 0;  // the end of what this writing put there
};

}  // namespace

ThreeMfWriter::ThreeMfWriter(ReplacingFile& file, PartColours colours, bool shareVertices)
    : path_(file.path()), colours_(colours), out_(file), shareVertices_(shareVertices) {
  // Refused at the start, before any piece has been turned into text.
  if (out_.writesDirectly()) {
    throw ToolError(path_ +
                    ": a 3MF package is a zip archive finished by going back in the file; it "
                    "cannot be written to a device or a pipe");
  }
}

// All checks come before the first change, so a piece they refuse leaves its object as it was. The
// vertices then go to one scratch file and the triangles to another, because the XML wants all
// vertices of an object ahead of its triangles.
void ThreeMfWriter::add(Part part, const MeshPiece& piece) {
  const std::size_t count = piece.vertices.size();
  for (const Point3& vertex : piece.vertices) {
    for (double coordinate : vertex) {
      if (!std::isfinite(coordinate)) {
        throw ToolError(path_ + ": a vertex has a coordinate that is not a finite number");
      }
    }
  }
  for (const auto& triangle : piece.triangles) {
    for (std::uint32_t index : triangle) {
      if (index >= count) {
        throw ToolError(path_ + ": a triangle names vertex " + std::to_string(index) +
                        " of a piece of " + std::to_string(count));
      }
    }
    // 3MF wants three different indices in a triangle. Only the numbers are compared, not the
    // positions behind them.
    if (triangle[0] == triangle[1] || triangle[1] == triangle[2] || triangle[0] == triangle[2]) {
      throw ToolError(path_ + ": a triangle names one vertex twice");
    }
  }
  Object& object = objects_[static_cast<std::size_t>(part)];
  // Counts every vertex of the piece as new, though shared ones may not be. An object of
  // 2147483640 vertices can take 8 more, for a highest index of 2147483647, but not 9.
  if (object.vertexCount + count > kMaxIndex + 1) {
    throw ToolError(path_ + ": more vertices than a 3MF object can number");
  }
  // Such a piece has no triangles either: any index would have failed the check against a count of
  // 0.
  if (count == 0) return;
  // Made at the part's first piece, all three together, so a part that never comes takes no files
  // and one test covers them.
  if (!object.vertices) {
    object.vertices = std::make_unique<ScratchFile>(path_);
    object.triangles = std::make_unique<ScratchFile>(path_);
    object.numbering = std::make_unique<VertexNumbering>(shareVertices_);
  }

  std::vector<Point3> fresh;
  // numbers[i] is the index within the object of the piece's vertex i; `fresh` receives the
  // vertices still to be written. They must be written in that order, since a 3MF vertex is known
  // only by its place in the list.
  const std::vector<std::uint64_t> numbers = object.numbering->number(piece, fresh);
  std::string text;
  for (const Point3& vertex : fresh) {
    text += "<vertex x=\"";
    appendDecimal(text, vertex[0]);
    text += "\" y=\"";
    appendDecimal(text, vertex[1]);
    text += "\" z=\"";
    appendDecimal(text, vertex[2]);
    text += "\"/>\n";
  }
  object.vertices->append(text);

  text.clear();
  for (const auto& triangle : piece.triangles) {
    text += "<triangle v1=\"";
    appendInteger(text, numbers[triangle[0]]);
    text += "\" v2=\"";
    appendInteger(text, numbers[triangle[1]]);
    text += "\" v3=\"";
    appendInteger(text, numbers[triangle[2]]);
    text += "\"/>\n";
  }
  object.triangles->append(text);
  // Taken from the numbering instead of adding `count`, because shared vertices make it grow by
  // less.
  object.vertexCount = object.numbering->count();
  object.triangleCount += piece.triangles.size();
}

// First lines up the model's XML as segments, then has libzip make the archive: opening it and
// adding entries only sets things up, and zip_close() does the reading, compressing and writing.
void ThreeMfWriter::finish() {
  // Parts with at least one triangle. Ids and colours go by position in this list: with only a
  // plate it is {1}, and the plate gets object id 2 and pindex 0.
  std::vector<std::size_t> present;
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    if (objects_[i].triangleCount > 0) present.push_back(i);
  }

  ModelSource model;
  std::string text(kModelStart);
  if (!present.empty()) {
    text += "  <basematerials id=\"";
    text += kMaterialsId;
    text += "\">\n";
    for (std::size_t i : present) {
      text += "   <base name=\"";
      text += kPartNames[i];
      text += "\" displaycolor=\"";
      text += hexColour(colours_.of(kParts[i]));
      text += "\"/>\n";
    }
    text += "  </basematerials>\n";
  }
  // Grows alongside the objects but is kept apart, since the items may only follow when all
  // resources are closed.
  std::string build = " </resources>\n <build>\n";
  for (std::size_t n = 0; n < present.size(); ++n) {
    const std::size_t i = present[n];
    const std::string id = std::to_string(kFirstObjectId + n);
    text += "  <object id=\"";
    text += id;
    text += "\" type=\"model\" name=\"";
    text += kPartNames[i];
    text += "\" pid=\"";
    text += kMaterialsId;
    text += "\" pindex=\"";
    text += std::to_string(n);  // its base in the group
    text += "\">\n   <mesh>\n    <vertices>\n";
    // `text` is assigned anew below before it is used again; it then carries this object's closing
    // tags into the next segment.
    model.addText(std::move(text));
    model.addFile(*objects_[i].vertices);
    model.addText("    </vertices>\n    <triangles>\n");
    model.addFile(*objects_[i].triangles);
    text = "    </triangles>\n   </mesh>\n  </object>\n";
    build += "  <item objectid=\"";
    build += id;
    build += "\"/>\n";
  }
  text += build;
  text += " </build>\n</model>\n";
  model.addText(std::move(text));

  // Declared, like `model`, outside the archive's handling so that both are still there whenever
  // libzip calls back, also from zip_discard().
  ArchiveSink sink(out_.temporaryPath(), path_);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* archiveSource = zip_source_function_create(ArchiveSink::callback, &sink, &error);
  zip_t* archive = archiveSource != nullptr
                       ? zip_open_from_source(archiveSource, ZIP_TRUNCATE, &error)
                       : nullptr;
  if (archive == nullptr) {
    // zip_open_from_source takes over the source only when it succeeds, so after a failure it is
    // freed here.
    if (archiveSource != nullptr) zip_source_free(archiveSource);
    // Copied into a string before zip_error_fini(), which may free the text.
    std::string message = path_ + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ToolError(message);
  }
  zip_error_fini(&error);

  // Gives up the archive and always throws, choosing the closest cause: an exception caught while
  // reading the model, then a system error from writing, then libzip's own message. `cause` is a
  // string made before the call, because zip_discard() frees the archive that zip_strerror()'s
  // text belongs to.
  auto fail = [&](const std::string& cause) {
    zip_discard(archive);
    if (model.failure) std::rethrow_exception(model.failure);
    if (sink.systemError != 0) throw ToolError(describeFileError(path_, sink.systemError));
    throw ToolError(path_ + ": " + cause);
  };
  // Adds one entry. A null `source` means that creating it failed, with the reason in the archive.
  auto addEntry = [&](const char* name, zip_source_t* source) {
    const zip_int64_t index = source != nullptr ? zip_file_add(archive, name, source, 0) : -1;
    if (index < 0) {
      // zip_file_add takes over the source only on success; before that it is still ours to free.
      if (source != nullptr) zip_source_free(source);
      fail(zip_strerror(archive));
    }
    // zlib's own default level: libzip's (the highest) takes five times as
    // long on a model's XML for 4% fewer bytes.
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 kDeflateLevel) != 0) {
      fail(zip_strerror(archive));
    }
  };
  // The last argument, 0, tells libzip not to free the bytes, which are constants.
  addEntry(kContentTypesName,
           zip_source_buffer(archive, kContentTypes.data(), kContentTypes.size(), 0));
  addEntry(kRelationshipsName,
           zip_source_buffer(archive, kRelationships.data(), kRelationships.size(), 0));
  addEntry(kModelName, zip_source_function(archive, ModelSource::callback, &model));
  // On success this frees the archive; on failure the archive stays open, and fail() discards it.
  if (zip_close(archive) != 0) fail(zip_strerror(archive));
}

}  // namespace glyphray
