/*
 * Builds the help text from a fixed list of lines, and the version line from the title and the
 * running executable's own version block; both come back without a final line feed, which
 * PrintText adds.
 */
#include "cli/Help.h"

#include <vector>

#include "cli/Versioninfo.h"
#include "platform/Path.h"

namespace cli {

std::u16string HelpText() {
  // The parentheses choose the constructor that takes a count and a character; braces would be
  // read as a list of characters.
  const auto blanks = [](std::size_t count) { return std::u16string(count, u' '); };
  const std::vector<std::u16string> lines = {
      blanks(1) + u"Command Line Options",
      u"",
      blanks(1) + u"TarnivoxBackup <SourceFolder> <DestinationFolder> [/Maxage:xxx]  [/Log:LogFileName]",
      blanks(9) + u"Where: xx is the number of days to backup (default 10)",
      blanks(22) + u"LogFileName is the path and name of the log file. (optional)",
      blanks(9) + u"Also: /Background      run at the lowest priority, yielding to the recorder",
      blanks(20) + u"/CatchUp      also back up the days missed since the last full backup",
      blanks(20) + u"/List              only list what a backup would copy",
      blanks(20) + u"/ExitCode      exit status: 0 done, 1 errors, 2 not run, 3 stopped",
      blanks(20) + u"/Report:file   write a report of each channel's days (JSON; .html a page)",
      blanks(20) + u"/Metrics:file   write the outcome for monitoring (Prometheus)",
      blanks(20) + u"/NoCreate      never create the destination folder: it must exist",
      blanks(20) + u"/Verify          read each copy back and check it against its source",
      // One blank line before the notice, not two, so that the switches and
      // the notice fit the help window's box.
      u"",
      blanks(16) + u"Copyright (C) 2026 Velqor, Inc.",
  };
  std::u16string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line feed goes before each line but the first, so none trails; an empty entry becomes a
    // blank line.
    if (i > 0) text += u'\n';
    text += lines[i];
  }
  return text;
}

std::u16string VersionText() {
  return std::u16string(kProgramTitle) + u" v" + GetShortFileVersion(platform::ExecutablePath());
}

}  // namespace cli
