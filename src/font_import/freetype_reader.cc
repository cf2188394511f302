#include "font_import/freetype_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cstdint>
#include <new>

#include "base/tool_error.h"
#include "font_import/font_header.h"

namespace glyphray {
namespace {

// FreeType's own texts for its error codes (its error-string option is off
// in common builds), made from the list in its errors header.
struct FreetypeErrorText {
  int code;
  const char* text;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
constexpr FreetypeErrorText kFreetypeErrors[] =
#include FT_ERRORS_H

std::string freetypeError(FT_Error error) {
  for (const FreetypeErrorText& entry : kFreetypeErrors) {
    if (entry.text != nullptr && entry.code == error) return entry.text;
  }
  return "FreeType error " + std::to_string(error);
}
// clang-format on

class Library {
 public:
  Library() {
    if (FT_Init_FreeType(&library_) != 0) throw std::bad_alloc();
  }
  ~Library() { FT_Done_FreeType(library_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

class Face {
 public:
  Face() = default;
  ~Face() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  // Opens face 0 of `bytes`, which must outlive the face; gives FreeType's
  // error (and no face) when it cannot.
  FT_Error open(const Library& library, std::string_view bytes) {
    const FT_Error error =
        FT_New_Memory_Face(library.get(), reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face_);
    if (error != 0) face_ = nullptr;
    return error;
  }
  FT_Face operator->() const { return face_; }
  FT_Face get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

// Whole pixels of a 26.6 value.
long pixelsUp(FT_Pos value) {
  return static_cast<long>((value + 63) >> 6);
}
long pixelsDown(FT_Pos value) {
  return static_cast<long>(value >> 6);
}
long pixelsRounded(FT_Pos value) {
  return static_cast<long>((value + 32) >> 6);
}

// How many of its first inked characters a font must not render all blank.
constexpr int kInkProbes = 32;

// Characters drawn without ink in any font: blanks, controls, format marks.
bool blankByNature(FT_ULong character) {
  return character <= 0x20 || (character >= 0x7F && character <= 0xA0) || character == 0xAD ||
         character == 0x1680 || (character >= 0x2000 && character <= 0x200F) ||
         (character >= 0x2028 && character <= 0x202F) ||
         (character >= 0x205F && character <= 0x206F) || character == 0x3000 || character == 0xFEFF;
}

bool pitchHoldsWidth(const FT_Bitmap& bitmap) {
  const unsigned long pitch =
      static_cast<unsigned long>(bitmap.pitch < 0 ? -long{bitmap.pitch} : long{bitmap.pitch});
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return pitch >= (bitmap.width + 7ul) / 8;
    case FT_PIXEL_MODE_GRAY:
      return pitch >= bitmap.width;
    case FT_PIXEL_MODE_BGRA:
      return pitch >= 4ul * bitmap.width;
    default:
      return true;  // read as no pixels
  }
}

// A pixel of a glyph bitmap, top row 0.
bool bitmapPixel(const FT_Bitmap& bitmap, unsigned x, unsigned y) {
  const unsigned pitch = static_cast<unsigned>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
  const unsigned row = bitmap.pitch < 0 ? bitmap.rows - 1 - y : y;
  const unsigned char* line = bitmap.buffer + std::size_t{row} * pitch;
  switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
      return (line[x / 8] & (0x80u >> (x % 8))) != 0;
    case FT_PIXEL_MODE_GRAY:
      return line[x] >= 128;
    case FT_PIXEL_MODE_BGRA:
      return line[std::size_t{x} * 4 + 3] >= 128;
    default:
      return false;
  }
}

class FreetypeFont : public UnicodeFontBase {
 public:
  FreetypeFont(std::string bytes, const std::string& name, const UnicodeFontOptions& options)
      : bytes_(std::move(bytes)), name_(name), options_(options) {
    open();
    chooseCharmap();
    chooseSize();
    measure();
    describe();
    requireInk();
  }

  std::optional<GlyphImage> glyph(char32_t character) override {
    const FT_UInt index = indexOf(character);
    if (index == 0) return std::nullopt;
    return render(index, character);
  }

 private:
  [[noreturn]] void fail(const std::string& cause) const { throw ToolError(name_ + ": " + cause); }

  std::string format() const {
    const char* format = FT_Get_Font_Format(face_.get());
    return format != nullptr ? format : "FreeType";
  }

  void open() {
    const std::optional<std::string> claimed = claimedFormat(bytes_);
    // FreeType reads many cut fonts without a word (a TrueType font whose
    // glyph table is cut off opens with every glyph blank): the header is
    // checked first.
    if (claimed) {
      if (const std::optional<std::string> problem = cutShortProblem(bytes_)) {
        fail(*claimed + " font cut short: " + *problem);
      }
    }
    const FT_Error error = face_.open(library_, bytes_);
    if (error == 0) return;
    const bool readPastEnd = error == FT_Err_Invalid_Stream_Operation ||
                             error == FT_Err_Invalid_Stream_Read ||
                             error == FT_Err_Invalid_Stream_Seek;
    if (claimed) {
      // Past its end: a part the header does not locate was cut off, or a
      // damaged offset points outside the file. A header that claims more
      // than the file holds, with the slack the check above allows, tells
      // a cut in the last part.
      fail((readPastEnd || claimsPastItsEnd(bytes_) ? *claimed + " font cut short or damaged"
                                                    : "damaged " + *claimed + " font") +
           " (FreeType error: " + freetypeError(error) + ")");
    }
    // Without a known magic, a driver's complaint about a file too short
    // for its header says no more than that the format is not one of them.
    if (error == FT_Err_Unknown_File_Format || readPastEnd)
      fail("not a font (format not recognised)");
    fail("not a font FreeType can read (FreeType error: " + freetypeError(error) + ")");
  }

  void chooseCharmap() {
    if (FT_Select_Charmap(face_.get(), FT_ENCODING_UNICODE) == 0) return;
    unicodeMapped_ = false;
    if (face_->num_charmaps > 0) FT_Set_Charmap(face_.get(), face_->charmaps[0]);
  }

  void chooseSize() {
    const std::optional<unsigned>& size = options_.size;
    if (FT_IS_SCALABLE(face_.get())) {
      scalable_ = true;
      if (!size) fail("an outline font (" + format() + "): give its pixel size with --size PX");
      const FT_Error error = FT_Set_Pixel_Sizes(face_.get(), 0, *size);
      if (error != 0) {
        fail("cannot be set to " + std::to_string(*size) + " px (" + freetypeError(error) + ")");
      }
      sizeText_ = std::to_string(*size) + " px";
      return;
    }
    if (face_->num_fixed_sizes <= 0) fail("damaged " + format() + " font (no size)");
    std::string sizes;
    for (int i = 0; i < face_->num_fixed_sizes; ++i) {
      sizes += (i == 0 ? "" : ", ") + std::to_string(face_->available_sizes[i].height);
    }
    // A strike is named by its pixel height; its nominal pixel size (which
    // the font's name usually carries) is taken where no height matches.
    std::optional<int> strike;
    for (int pass = 0; pass < 2 && !strike; ++pass) {
      for (int i = 0; i < face_->num_fixed_sizes && !strike; ++i) {
        const FT_Bitmap_Size& available = face_->available_sizes[i];
        const long pixels = pass == 0 ? long{available.height} : pixelsRounded(available.y_ppem);
        if (!size || pixels == long{*size}) strike = i;
      }
    }
    if (!strike) fail("no " + std::to_string(*size) + " px strike (the font has " + sizes + " px)");
    const FT_Error error = FT_Select_Size(face_.get(), *strike);
    if (error != 0) {
      fail("damaged " + format() + " font (strike " + std::to_string(*strike) +
           ": FreeType error: " + freetypeError(error) + ")");
    }
    sizeText_ = std::to_string(face_->available_sizes[*strike].height) + " px strike";
    if (face_->num_fixed_sizes > 1) sizeText_ += " of " + sizes;
  }

  void measure() {
    const FT_Size_Metrics& size = face_->size->metrics;
    metrics_.ascender = static_cast<int>(pixelsUp(size.ascender));
    // A descender above the baseline (a damaged or odd font) leaves none
    // below it.
    metrics_.descender = static_cast<int>(std::max(0l, -pixelsDown(size.descender)));
    if (metrics_.ascender + metrics_.descender <= 0) {
      fail("damaged " + format() + " font (ascender and descender give no height)");
    }
    metrics_.monospaced = FT_IS_FIXED_WIDTH(face_.get());
    metrics_.cellWidth = static_cast<int>(std::max(0l, pixelsRounded(size.max_advance)));
    if (!metrics_.monospaced) return;
    // A fixed-width font's advance is that of its glyphs, hinted as glyphs
    // are (the stated maximum may be rounded otherwise); a control or
    // combining character mapped first may advance by nothing.
    constexpr int kTries = 16;
    FT_UInt index = 0;
    FT_ULong character = FT_Get_First_Char(face_.get(), &index);
    for (int tried = 0; index != 0 && tried < kTries; ++tried) {
      if (FT_Load_Glyph(face_.get(), index, FT_LOAD_TARGET_MONO) == 0 &&
          face_->glyph->advance.x > 0) {
        metrics_.cellWidth = static_cast<int>(pixelsRounded(face_->glyph->advance.x));
        return;
      }
      character = FT_Get_Next_Char(face_.get(), character, &index);
    }
  }

  void describe() {
    std::string family = face_->family_name != nullptr ? face_->family_name : "";
    if (face_->style_name != nullptr && std::string_view(face_->style_name) != "Regular") {
      family += std::string(family.empty() ? "" : " ") + face_->style_name;
    }
    // The name comes from the file: it must not break a message's one line
    // or send control codes to the terminal.
    constexpr std::size_t kLongestName = 80;
    if (family.size() > kLongestName) family = family.substr(0, kLongestName) + "...";
    for (char& c : family) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    description_ = format() + " font" + (family.empty() ? "" : " \"" + family + "\"") + ", " +
                   sizeText_ + (unicodeMapped_ ? "" : ", no Unicode map");
  }

  // A damaged font can open and give every glyph without a pixel (a loca
  // table pointing nowhere, flipped bits in a header): the first characters
  // that are never blank are drawn, and one of them must show ink.
  void requireInk() {
    int tried = 0;
    const auto inked = [&](FT_UInt index, char32_t character) {
      ++tried;
      const GlyphImage image = render(index, character);
      return std::any_of(image.lit.begin(), image.lit.end(), [](std::uint8_t p) { return p != 0; });
    };
    if (face_->charmap != nullptr) {
      FT_UInt index = 0;
      for (FT_ULong character = FT_Get_First_Char(face_.get(), &index);
           index != 0 && tried < kInkProbes;
           character = FT_Get_Next_Char(face_.get(), character, &index)) {
        if (blankByNature(character)) continue;
        if (inked(index, unicodeMapped_ ? static_cast<char32_t>(character) : 0)) return;
      }
    } else {
      for (FT_Long index = 1; index < face_->num_glyphs && tried < kInkProbes; ++index) {
        if (inked(static_cast<FT_UInt>(index), 0)) return;
      }
    }
    if (tried > 0) {
      fail("damaged " + format() + " font: its first " + std::to_string(tried) +
           " glyphs render without a lit pixel");
    }
  }

  FT_UInt indexOf(char32_t character) const {
    if (unicodeMapped_) return FT_Get_Char_Index(face_.get(), character);
    const std::optional<std::uint8_t> code = codeOf(options_.charset, character);
    if (!code) return 0;
    if (face_->charmap != nullptr) {
      FT_UInt index = FT_Get_Char_Index(face_.get(), *code);
      // Symbol fonts put their 256 codes at F000-F0FF.
      if (index == 0 && face_->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
        index = FT_Get_Char_Index(face_.get(), 0xF000u + *code);
      }
      return index;
    }
    return *code < face_->num_glyphs ? *code : 0;
  }

  [[noreturn]] void glyphFails(char32_t character, FT_UInt index, const std::string& what) const {
    const std::string glyph = character != 0 ? "the glyph of " + codePointText(character)
                                             : "glyph " + std::to_string(index);
    fail("damaged " + format() + " font: " + glyph + " " + what);
  }

  GlyphImage render(FT_UInt index, char32_t character) {
    FT_Error error = FT_Load_Glyph(face_.get(), index, FT_LOAD_TARGET_MONO);
    if (error != 0) {
      glyphFails(character, index,
                 "cannot be loaded (FreeType error: " + freetypeError(error) + ")");
    }
    const FT_GlyphSlot slot = face_->glyph;
    error = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
    if (error != 0) {
      glyphFails(character, index,
                 "cannot be rendered (FreeType error: " + freetypeError(error) + ")");
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (std::uint64_t{bitmap.width} * bitmap.rows > kMaxGlyphPixels) {
      glyphFails(character, index,
                 "would be " + std::to_string(bitmap.width) + "x" + std::to_string(bitmap.rows) +
                     " pixels, over the limit of " + std::to_string(kMaxGlyphPixels));
    }
    GlyphImage image;
    image.advance = static_cast<int>(pixelsRounded(slot->advance.x));
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    if (bitmap.width == 0 || bitmap.rows == 0) return image;
    if (bitmap.buffer == nullptr || !pitchHoldsWidth(bitmap)) {
      glyphFails(character, index, "has a bitmap without room for its pixels");
    }
    image.width = static_cast<int>(bitmap.width);
    image.height = static_cast<int>(bitmap.rows);
    image.lit.resize(std::size_t{bitmap.width} * bitmap.rows);
    std::size_t at = 0;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
      for (unsigned x = 0; x < bitmap.width; ++x)
        image.lit[at++] = bitmapPixel(bitmap, x, y) ? 1 : 0;
    }
    return image;
  }

  std::string bytes_;
  std::string name_;
  UnicodeFontOptions options_;
  Library library_;
  Face face_;
  std::string sizeText_;
};

}  // namespace

std::unique_ptr<UnicodeFontBase> openWithFreetype(std::string bytes, const std::string& name,
                                                  const UnicodeFontOptions& options) {
  return std::make_unique<FreetypeFont>(std::move(bytes), name, options);
}

}  // namespace glyphray
