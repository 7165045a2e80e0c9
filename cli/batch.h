// A run over many documents: up to N jobs at a time on threads of their
// own, each document's lines printed together and in the order given.
#pragma once
#include "documents.h"
#include "options.h"

namespace pelmora::cli {

enum ExitStatus { kExitOk = 0, kExitRefused = 1, kExitError = 2 };

// Runs every document and returns the worst exit status.
int RunBatch(const Options& options, const DocumentList& list);

}  // namespace pelmora::cli
