#include "convert/console_report.h"

#include "output/rendered_line.h"
#include "base/failure.h"

namespace glyphray {

namespace {

constexpr float kVersion = 1.0f;

struct ReportTemplates {
  PreparedTemplate title{"GLYPHRAY v##.## "};
  PreparedTemplate sizeLine{" is ####, bytes long, ### characters, starting  @ ###"};
  PreparedTemplate geometryLine{"                     X-size=### , Y-size=### , ### bytes/char"};
};

const ReportTemplates& templates() {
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
  writeRendered(console_, scratch_, templates().sizeLine, header.sizeValues(), location::kReportTemplate);
  console_.endLine();
  writeRendered(console_, scratch_, templates().geometryLine, header.geometryValues(), location::kReportTemplate);
  console_.endLine();
}

}  // namespace glyphray
