// Where the command line's text goes, and Ctrl+C. Only the main thread
// writes; jobs on other threads hand their lines over.
#pragma once
#include <string>

namespace pelmora::cli {

enum class Stream { Out, Err };

// UTF-16 to the console as it is, to a pipe or file as UTF-8.
void Write(Stream stream, const std::u16string& text);
bool ErrIsTerminal();

// Box texts break lines with a bare carriage return; a terminal wants "\n".
std::u16string AsLines(std::u16string text);

// One line on standard error that is rewritten in place. Plain blanks wipe
// it: older Windows consoles show terminal escape codes as they are.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  void Show(const std::u16string& text);
  void Clear();

 private:
  bool enabled_;
  size_t width_ = 0;  // characters on screen, 0 when none
};

// Ctrl+C (and Ctrl+Break, and closing the console on Windows) asks the
// jobs to stop instead of ending the process at once, so the entry being
// written leaves no temporary file.
void CatchInterrupt();
bool InterruptRequested();
// Lets a console being closed wait for the jobs to finish stopping.
void MarkFinished();

}  // namespace pelmora::cli
