#pragma once
// File access of the command-line front end: whole reads and replace-by-rename writes.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zeilomat::cli {

// A failure with its German message for the user (UTF-8).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole file (or standard input for "-") as bytes.
std::string ReadAll(const std::string& path);

// Writes data to a temporary file beside path and renames it over path, so a failure leaves an
// existing file as it was.
void WriteFileReplacing(const std::string& path, std::string_view data);

// Writes all of data to standard output.
void WriteStdout(std::string_view data);

}  // namespace zeilomat::cli
