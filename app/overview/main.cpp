// tarnivox-report-overview: the reports of many recorders (their JSON, for
// example gathered on the shared backup disk) as one page, the recorders that
// need a look first. A command of its own rather than a switch of the
// backup's: it runs no backup, takes no source, destination, lock or log, and
// runs where the reports are, which need not be where a recorder is backed up.
//
// Exit status: 0 the page is written and every report was read; 1 the page is
// written, but it shows reports that could not be read (each is named on the
// standard error); 2 no page was written.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ReportPage.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace {

// A year's report of 64 channels is a few megabytes; what is far larger is
// not a report.
constexpr std::size_t kReportLimit = 256u << 20;

constexpr const char* kUsage =
    "Usage: tarnivox-report-overview PAGE.html REPORT.json...\n"
    "Writes one page over the reports that Tarnivox Backup's /Report:<file>.json writes,\n"
    "the recorders with problems first.\n";

void Print(std::FILE* stream, const std::u16string& text) {
  std::fputs((platform::ToNative(text) + '\n').c_str(), stream);
}

bool EndsWithJson(const std::u16string& name) {
  return name.size() > 5 && platform::SameTextAscii(name.substr(name.size() - 5), u".json");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::FromNative(argv[i]));
  if (arguments.size() == 1 && (arguments[0] == u"--help" || arguments[0] == u"-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.size() < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::u16string& page = arguments[0];
  // The names the other way round would replace a report with the page.
  if (EndsWithJson(page)) {
    Print(stderr,
          u"tarnivox-report-overview: " + page +
              u" would be replaced by the page, and it is named like a report: the page's name comes first");
    return 2;
  }

  std::vector<engine::TReportSource> reports;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    engine::TReportSource report{arguments[i], {}, {}};
    if (!platform::ReadSmallFile(report.Name, kReportLimit, report.Content))
      report.ReadError = u"cannot read it (" + platform::TSystemError::Last().Text() + u")";
    reports.push_back(std::move(report));
  }
  const engine::TOverview overview = engine::OverviewPage(reports);
  if (!platform::ReplaceSmallFile(page, overview.Page)) {
    Print(stderr, u"tarnivox-report-overview: cannot write " + page + u" (" +
                      platform::TSystemError::Last().Text() + u")");
    return 2;
  }
  for (const std::u16string& problem : overview.Unreadable)
    Print(stderr, u"tarnivox-report-overview: " + problem);
  return overview.Unreadable.empty() ? 0 : 1;
}
