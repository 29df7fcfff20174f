// commands: the sub-commands of the korvane command-line tool, one function each, so that the
// tool's main only picks the function by the first argument and hands it the rest.
//
//   QTextStream out(stdout), err(stderr);
//   return RunIconlibCommand(args.mid(2), out, err);   // korvane iconlib FILE …
#pragma once

#include <QStringList>
#include <QTextStream>

namespace korvane {

//! `korvane iconlib FILE|--builtin [--extract DIR]`; args are the arguments after "iconlib".
//!
//! Lists the library: its name, then one line per icon with position, name, data size,
//! transparent colour, transparency flag and width x height. With --extract, also writes each
//! icon's BMP bytes unchanged to DIR/NAME.bmp (DIR is created when missing); names that would
//! leave DIR, and names already written, are refused and reported.
//!
//! Answers 0 on success, 1 when the library cannot be read or an icon was refused or could not
//! be written, 2 for wrong arguments.
int RunIconlibCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace korvane
