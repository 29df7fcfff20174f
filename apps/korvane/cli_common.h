// cli_common: what the map commands of the korvane tool share: telling a text map file from
// a binary one, reading either into a map, option parsing and the one-line error report.
//
//   TKorvane map;
//   if (!ReadMapFileInto(map, path, err))   // "korvane: PATH: reason" already reported
//     return 1;
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <exception>
#include <optional>

namespace korvane {

class TKorvane;

//! Whether the file's first non-blank line is "[HEADER+]" (the text interchange format).
//! A file that cannot be read answers false; reading it as a binary map then reports why.
[[nodiscard]] bool IsTextMapFile(const QString& path);

//! Reads the map file into map as text or binary. On failure reports one line on err and
//! answers false; the map is then as it was.
[[nodiscard]] bool ReadMapFileInto(TKorvane& map, const QString& path, QTextStream& err);

//! Reports "korvane: FILE: reason" on one line. The reason is the exception's message without
//! the file name the readers put in front of it, a byte offset after the sentence.
void ReportFileError(QTextStream& err, const QString& file, const std::exception& e);
void ReportFileError(QTextStream& err, const QString& file, const QString& reason);

//! A whole decimal number in [min, max], or none.
[[nodiscard]] std::optional<long long> ParseInteger(const QString& text, long long min, long long max);

//! Command-line words taken one by one: options with values and positional arguments.
class ArgReader {
 public:
  explicit ArgReader(QStringList args) : args_(std::move(args)) {}
  [[nodiscard]] bool atEnd() const { return at_ >= args_.size(); }
  //! The next word.
  [[nodiscard]] QString next() { return args_.at(at_++); }
  //! The value after an option; none when the words ran out.
  [[nodiscard]] std::optional<QString> value()
  {
    if (atEnd())
      return std::nullopt;
    return next();
  }

 private:
  QStringList args_;
  qsizetype at_ = 0;
};

}  // namespace korvane
