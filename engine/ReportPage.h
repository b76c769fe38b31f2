#pragma once
// A run's report as a page a person reads at a glance, and one page over the
// reports of many recorders. Each page is a single HTML file that fetches
// nothing (it must open from a USB stick on a machine without a network) and
// needs no script: the grid of channels by days shows each day's state by
// colour and by symbol, with its counts on hover and in a table below.

#include <string>
#include <string_view>
#include <vector>

#include "engine/RunReport.h"

namespace engine {

// Whether a report name asks for the page rather than the JSON: it ends in
// ".html" or ".htm", in any letter case.
bool IsReportPageName(std::u16string_view name);

// The page of one run, made from the same matter as its JSON.
std::string ReportPage(const TRunFacts& facts);

// One report given to the overview: the name it was given by, and its bytes
// (a report's JSON), or why it could not be read.
struct TReportSource {
  std::u16string Name;
  std::string Content;
  std::u16string ReadError;  // empty when Content holds the file
};

struct TOverview {
  std::string Page;
  // "<name>: <why>" for each report that is shown as unreadable.
  std::vector<std::u16string> Unreadable;
};

// One block per report, the recorders that need a look first: the reports
// that could not be read, then the runs that did not run, had errors or were
// cancelled, then those with missing or small days, then the rest, each kind
// in the order given.
TOverview OverviewPage(const std::vector<TReportSource>& reports);

}  // namespace engine
