// xgl::pdf_print_target: prints a job into a PDF file through cairo's PDF
// surface, one PDF page per printed page, each the size of the target's
// physical page (its device-independent size at 72 points to 96 pixels).
// The page painter draws in printer pixels: the graphics is scaled onto
// the page for each page and its transform put back after it, so every
// page is drawn at the same scale.
#pragma once

#include "engine/gool/gool_print_target.h"

namespace xgl {

class pdf_print_target : public gool::print_target {
 public:
  // Writes to the file at `path`, or at `output_file` while that is set
  // (a job replaces what is there).
  explicit pdf_print_target(const tool::string& path) : _path(path) {}

  // False without a resolution or a page size, when the file cannot be
  // written, or when cairo reports a failure once the job is finished.
  bool print(const tool::ustring& job_name, const gool::page_painter& painter) override;

 private:
  tool::string _path;
};

// A printer's target: each job is written as a PDF into a spool file of
// the temporary folder ($TMPDIR, else /tmp) that has no name there, and
// handed to the printer (platform::print_pdf_file) under the job's name;
// the file goes once the printer has it, and a process killed during the
// job leaves none. While `output_file` is set the job is that file's
// alone (pdf_print_target) and no printer is asked. False when the PDF
// cannot be made or the printer does not take it.
class printer_print_target : public gool::print_target {
 public:
  bool print(const tool::ustring& job_name, const gool::page_painter& painter) override;
};

}  // namespace xgl
