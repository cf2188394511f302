#include "convert/run_driver.h"

#include <string>
#include <vector>

#include "convert/command_line.h"
#include "convert/console_report.h"
#include "convert/failure_locations.h"
#include "convert/font_reader.h"
#include "convert/glyph_walker.h"
#include "convert/preview_writer.h"
#include "convert/scene_writer.h"
#include "convert/termination.h"

namespace glyphray {

void RunDriver::run(std::string_view rawTail) {
  ConsoleReport report(console_);
  report.writeTitle();

  // The two requests a user on this platform types first open no file:
  // read as a tail, "--help" would name the font "ELP" and create it.
  const TailRequest request = tailRequestOf(rawTail);
  if (request == TailRequest::kVersion) return;
  const ParsedTail parsed = request == TailRequest::kHelp
                                ? ParsedTail{}
                                : parseCommandTail(normaliseCommandTail(rawTail));
  if (parsed.fileName.empty()) {
    for (std::string_view line : kUsageText) {
      console_.writeItem(line);
      console_.endLine();
    }
    return;
  }
  const PixelMode mode = pixelModeOf(parsed.mode);
  console_.writeItem(generatingLine(mode));
  console_.endLine();

  const SplitName names = splitFileName(parsed.fileName);
  const std::string fontFileName = names.baseName + names.extension;
  const FileHandle font = files_.openFont(fontFileName, location::kOpenFontFile);
  TextChannel& scene = files_.openOutput(names.baseName + ".dat", location::kOpenSceneFile);
  TextChannel& preview = files_.openOutput(names.baseName + ".deb", location::kOpenPreviewFile);

  FontReader reader(files_.fileSystem(), font);
  const FontHeader header = reader.readHeader();
  report.writeReport(names.baseName, names.extension, header);

  SceneWriter sceneWriter(scene);
  sceneWriter.writeHeader(fontFileName, header);
  const std::int16_t rowLength = FontReader::rowLength(header);
  const std::vector<std::uint8_t> zeroRow = FontReader::zeroRow(rowLength);

  PreviewWriter previewWriter(preview);
  GlyphWalker walker(mode, header.xSize, header.ySize, rowLength, zeroRow, reader, scene,
                     previewWriter);
  // At most 255 + 256 - 1 = 510: the codes run past 255 only to be named
  // by their last two hex digits (or to fail on their comment text).
  const std::int16_t lastCode = static_cast<std::int16_t>(header.firstCode + header.charCount - 1);
  for (std::int16_t code = header.firstCode; code <= lastCode; ++code) {
    // One key per character at most, so keys typed ahead delay an ESC.
    const KeyPoll key = keyboard_.poll();
    if (key == KeyPoll::kEscape || key == KeyPoll::kEndOfInput) return;
    const std::string comment = sceneWriter.openCharacterBlock(code);
    previewWriter.startGlyph(comment);
    walker.walkGlyph();
    sceneWriter.closeCharacterBlock();
  }
}

int runProgram(std::string_view rawTail, FileSystem& files, ConsoleDevice& console,
               Keyboard& keyboard) {
  OpenFiles openFiles(files);
  TextChannel consoleChannel(console);
  return runToEnd(openFiles, console, keyboard,
                  [&] { RunDriver(openFiles, consoleChannel, keyboard).run(rawTail); });
}

}  // namespace glyphray
