/*
 * Sends the title and the font report to one console channel, rendering numbers through a scratch
 * string that both methods reuse.
 */
#include "convert/console_report.h"

#include "convert/failure_locations.h"
#include "convert/header_lines.h"
#include "output/rendered_line.h"

namespace glyphray {

namespace {

constexpr float kVersion = 1.0f;

struct ReportTemplates {
  PreparedTemplate title{"GLYPHRAY v##.## "};
};

const ReportTemplates& templates() {
  // Built on the first call and then shared by every ConsoleReport, so the template is prepared
  // once.
  static const ReportTemplates kTemplates;
  return kTemplates;
}

}  // namespace

void ConsoleReport::writeTitle() {
  const TemplateValue version[] = {TemplateValue::single(kVersion)};
  writeRendered(console_, scratch_, templates().title, version, location::kReportTemplate);
  console_.endLine();
}

void ConsoleReport::writeReport(std::string_view baseName, std::string_view extension,
                                const FontHeader& header) {
  console_.writeItem("'");
  console_.writeItem(baseName);
  console_.writeItem(extension);
  console_.writeItem("'");
  // No line end is written after the closing quote, so the header's first line continues the line
  // the name stands on.
  writeHeaderLines(console_, scratch_, header, "", "", location::kReportTemplate);
}

}  // namespace glyphray
